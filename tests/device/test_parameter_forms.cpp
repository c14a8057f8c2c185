// The boxes of the system, device and factory dialogs: their checks, what they store, and the
// values an operator types making the trip to the controller and back.
#include "link_fixture.h"

#include "parameter_forms.h"
#include "parameters.h"

namespace qx::test {

namespace {

const char* const Positive = "此值必须为大于0的有效数字";

struct CheckRow {
    int box;
    const char* text;
    const char* message; // nullptr: accepted
};

} // namespace

TEST(SystemBoxes, ChecksKeepValuesWithinWhatThePacketCarries)
{
    const CheckRow rows[] = {
        {0, "24", nullptr},          {0, "0", Positive},
        {0, "-1", Positive},         {0, "abc", Positive},
        {1, "6400", nullptr},        {1, "0", "此值必须为介于1到65535之间的有效数字"},
        {2, "65535.4", nullptr},     {2, "65536", "此值必须为介于1到65535之间的有效数字"},
        {3, "0", nullptr},           {4, "70000", "此值必须为介于0到65535之间的有效数字"},
        {5, "2", nullptr},           {6, "x", "此值必须为有效数字"},
        {7, "1310", nullptr},        {10, "-1311", "此值必须为介于-1310到1310之间的有效数字"},
        {11, "", "此值必须为有效数字"},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(std::string(SysBoxes()[static_cast<size_t>(row.box)].label) + row.text);
        const auto message = CheckBoxText(SysBoxes()[static_cast<size_t>(row.box)].check, row.text);
        if (row.message) EXPECT_EQ(message.value_or(""), row.message);
        else EXPECT_FALSE(message);
    }
}

TEST(SystemBoxes, StoreRoundsWholeNumbersAndClampsEachGapFromItsOwnBox)
{
    SystemSettings s;
    StoreSysTexts({"20", "4000.6", "3200", "1000", "800", "2", "-3", "1", "2", "3", "4", "5"}, s);
    EXPECT_FLOAT_EQ(s.TravelPerRev, 20);
    EXPECT_EQ(s.StepsPerRevX, 4001);
    EXPECT_EQ(s.StepsPerRevY, 3200);
    EXPECT_EQ(s.TableWidth, 1000);
    EXPECT_FLOAT_EQ(s.GapX, 1.27f);
    EXPECT_FLOAT_EQ(s.GapY, -1.27f);
    EXPECT_FLOAT_EQ(s.ReverseOffsetY, 4);
    EXPECT_FLOAT_EQ(s.EngraveBuffer, 5);
    EXPECT_EQ(SysTexts(s)[5], "1.27");
}

TEST(DeviceBoxes, SpeedsMustBePositiveAndStepCountsMustFit)
{
    const double ppx = 6400.0 / 24.0; // 266.67 steps per mm
    const CheckRow rows[] = {
        {DevJog, "0", Positive},
        {DevJog, "10", nullptr},
        {DevJog, "9000000", "此值必须为介于0到8053063.67之间的有效数字"},
        {DevTop, "0", Positive},
        {DevStart, "-1", Positive},
        {DevReset, "50", nullptr},
        {DevResetX, "-9000000", "此值必须为介于-8053063.67到8053063.67之间的有效数字"},
        {DevResetY, "-3", nullptr},
        {DevPower, "100.5", "此值必须为介于0到100之间的有效数字"},
        {DevPower, "40", nullptr},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(std::string(DevBoxes()[static_cast<size_t>(row.box)].label) + row.text);
        const auto message = CheckDevBox(row.box, row.text, ppx, ppx);
        if (row.message) EXPECT_EQ(message.value_or(""), row.message);
        else EXPECT_FALSE(message);
    }
}

TEST(FactoryBoxes, LimitsOpenWithTheCurrentValuesInFrameOrder)
{
    SpeedLimits l;
    l.MoveTopMax = 700;
    const auto texts = LimitTexts(l);
    EXPECT_EQ(texts[0], "30");  // cutting start
    EXPECT_EQ(texts[5], "700"); // idle-travel top
    EXPECT_EQ(texts[8], "1500"); // engraving top
    auto changed = texts;
    changed[7] = "160";
    const SpeedLimits stored = StoreLimitTexts(changed, l);
    EXPECT_EQ(stored.EngAccelMax, 160);
    EXPECT_EQ(stored.MoveTopMax, 700);
}

// What the operator types in "系统参数" and "设备参数" reaches the controller and comes back as
// the dialogs then show it (speeds through the wire's step units).
TEST_F(LinkTest, TypedParametersRoundTripThroughTheController)
{
    OpenController();
    auto sys = SysTexts(machine.System);
    sys[3] = "1000";
    sys[5] = "2";
    StoreSysTexts(sys, machine.System);
    ASSERT_EQ(PutSysParam(link, false), xr::Ok);
    machine.System.TableWidth = 0;
    ASSERT_EQ(GetSysParam(link, false), xr::Ok);
    EXPECT_EQ(SysTexts(machine.System)[3], "1000");
    EXPECT_EQ(SysTexts(machine.System)[5], "1.27");

    const double ppx = machine.PulsePerMmX(), ppy = machine.PulsePerMmY();
    DevForm form = DevTexts(machine.DevParam, ppx, ppy);
    form.texts[DevJog] = "10";
    form.texts[DevStart] = "20";
    form.texts[DevAccel] = "500";
    form.texts[DevTop] = "3000";
    form.texts[DevReset] = "50";
    form.texts[DevResetX] = "12.5";
    form.texts[DevPower] = "40";
    form.mode = 1;
    machine.DevParam = StoreDevForm(form, ppx, ppy);
    EXPECT_EQ(machine.DevParam.LaserPower, 102);
    ASSERT_EQ(PutDevParam(link, machine.DevParam, false), xr::Ok);
    zDevParam back;
    ASSERT_EQ(GetDevParam(link, back, false), xr::Ok);
    const DevForm shown = DevTexts(back, ppx, ppy);
    EXPECT_EQ(shown.texts[DevJog], "10");
    EXPECT_EQ(shown.texts[DevReset], "49.99");
    EXPECT_EQ(shown.texts[DevTop], "2457.56"); // the wire's most, not a wrapped crawl
    EXPECT_EQ(shown.texts[DevResetX], "12.5");
    EXPECT_EQ(shown.texts[DevPower], "40");
    EXPECT_EQ(shown.mode, 1);
}

} // namespace qx::test
