// Parameter packets, their exchange with the emulator, the head position and the factory settings.
#include "link_fixture.h"

#include "byte_io.h"
#include "parameters.h"
#include "file_io.h"
#include "test_paths.h"

#include <limits>

namespace qx::test {

TEST(DeviceSpeed, MultiplesOf8001AreSentAsOne)
{
    const double ppx = 10.0; // wire = value
    EXPECT_EQ(DevSpeedToWire(0, 1, ppx), 1);
    EXPECT_EQ(DevSpeedToWire(8001 * 10 / ppx * 1, 1, ppx), 1);
    EXPECT_EQ(DevSpeedToWire(8000, 1, ppx), 8000);
    EXPECT_EQ(DevSpeedToWire(8002, 1, ppx), 8002);
    EXPECT_EQ(DevSpeedToWire(16002, 1, ppx), 1);
    EXPECT_EQ(DevSpeedToWire(150, 1.5, ppx), 100);
    EXPECT_DOUBLE_EQ(DevSpeedFromWire(100, 1.5, ppx), 150);
    EXPECT_DOUBLE_EQ(DevSpeedFromWire(1, 1, 3.0), 3.33);
}

// 3000 mm/s at 266.67 steps/mm is 80000 on the wire; it used to wrap round to 14464.
TEST(DeviceSpeed, WireValuesAreHeldWithinSixteenBits)
{
    const double ppx = 6400.0 / 24.0;
    EXPECT_EQ(DevSpeedToWire(3000, 1, ppx), 65535);
    EXPECT_EQ(DevSpeedToWire(1e12, 1, ppx), 65535);
    EXPECT_EQ(DevSpeedToWire(-5, 1, ppx), 1);
    EXPECT_EQ(DevSpeedToWire(std::numeric_limits<double>::quiet_NaN(), 1, ppx), 1);
    EXPECT_EQ(DevSpeedToWire(50, 1, ppx), 1333);
}

TEST(DeviceSpeed, GapsAreClampedToTheirRange)
{
    EXPECT_FLOAT_EQ(ClampGap(2), 1.27f);
    EXPECT_FLOAT_EQ(ClampGap(-3), -1.27f);
    EXPECT_FLOAT_EQ(ClampGap(0.5), 0.5f);
}

TEST(ParameterPackets, LayoutsOfTheWrites)
{
    SystemSettings s;
    s.TravelPerRev = 24;
    s.StepsPerRevX = 6400;
    s.StepsPerRevY = 3200;
    s.TableWidth = 1300;
    s.TableHeight = 900;
    s.GapX = 1.27f;
    s.GapY = -0.5f;
    s.CompRangeX = 2;
    s.ReverseOffsetY = -1;
    const auto p = SysParamPacket(s);
    ASSERT_EQ(p.size(), 31u);
    EXPECT_EQ((std::vector<uint8_t>(p.begin(), p.begin() + 3)), (std::vector<uint8_t>{0xFF, 0x1C, 0x55}));
    EXPECT_EQ(p[11] | (p[12] << 8), 6400);
    EXPECT_EQ(p[13] | (p[14] << 8), 3200);
    EXPECT_EQ(p[19], 127);
    EXPECT_EQ(static_cast<int8_t>(p[20]), -50);
    EXPECT_EQ(p[21] | (p[22] << 8), 50);
    EXPECT_EQ(static_cast<int16_t>(p[27] | (p[28] << 8)), -25);
    EXPECT_EQ(p[29], 0xAA);
    EXPECT_EQ(p[30], 0x00);

    zDevParam d;
    d.JogStep = 0x01020304;
    d.ResetX = -2;
    d.LaserPower = 200;
    d.LightMode = 255;
    const auto q = DevParamPacket(d, 1.0, 266.6666);
    ASSERT_EQ(q.size(), 36u);
    EXPECT_EQ(q[1], 0x09);
    EXPECT_EQ(q[2] | (q[3] << 8), 1); // speed 0 is sent as 1
    EXPECT_EQ(q[8], 255);
    EXPECT_EQ(q[9] | (q[10] << 8) | (q[11] << 16), 68267);
    EXPECT_EQ((std::vector<uint8_t>(q.begin() + 12, q.begin() + 20)),
              (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(q[20], 200);
    EXPECT_EQ((std::vector<uint8_t>(q.begin() + 21, q.begin() + 25)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(q[35], 0x00);
}

TEST_F(LinkTest, SystemParametersRoundTripThroughTheController)
{
    OpenController();
    machine.System.TravelPerRev = 20;
    machine.System.StepsPerRevX = 4000;
    machine.System.GapX = ClampGap(2);
    machine.System.CompRangeY = 3.2f;
    EXPECT_EQ(PutSysParam(link, true), xr::Ok);
    machine.System.TravelPerRev = 1;
    EXPECT_EQ(GetSysParam(link, true), xr::Ok);
    EXPECT_FLOAT_EQ(machine.System.TravelPerRev, 20);
    EXPECT_EQ(machine.System.StepsPerRevX, 4000);
    EXPECT_FLOAT_EQ(machine.System.GapX, 1.27f);
    EXPECT_FLOAT_EQ(machine.System.CompRangeY, 3.2f);
    EXPECT_DOUBLE_EQ(machine.PulsePerMmX(), 200.0);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"提交系统参数成功", "提取系统参数成功"}));
}

TEST_F(LinkTest, SystemAnswersOfWrongLengthOrZeroTravelAreRefused)
{
    ControllerEmulator& c = OpenController();
    const SystemSettings before = machine.System;
    c.faults.nextAnswers.push_back({EmulatorFaults::Answer::CutShort, 1});
    EXPECT_EQ(GetSysParam(link, false), xr::Failed);
    c.faults.nextAnswers.push_back({EmulatorFaults::Answer::Oversized, 1});
    EXPECT_EQ(GetSysParam(link, false), xr::Failed);
    c.SysParams()[0] = c.SysParams()[1] = c.SysParams()[2] = c.SysParams()[3] = 0;
    EXPECT_EQ(GetSysParam(link, true), xr::Failed);
    EXPECT_EQ(ui.messages.back(), "提取系统参数失败，错误号：0");
    EXPECT_EQ(machine.System, before);
}

// A travel of NaN, infinity, below zero or zero steps once reached every mm-to-steps conversion
// (a NaN was converted to an integer when a file was renamed); such answers are refused whole.
TEST_F(LinkTest, SystemAnswersWithUnusableMechanicsAreRefused)
{
    ControllerEmulator& c = OpenController();
    const SystemSettings before = machine.System;
    struct Row {
        const char* name;
        float travel;
        uint16_t stepsX, stepsY;
    };
    const Row rows[] = {
        {"NaN travel", std::numeric_limits<float>::quiet_NaN(), 6400, 6400},
        {"infinite travel", std::numeric_limits<float>::infinity(), 6400, 6400},
        {"negative travel", -24.0f, 6400, 6400},
        {"no X steps", 24.0f, 0, 6400},
        {"no Y steps", 24.0f, 6400, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> image;
        PutF32(image, row.travel);
        PutF32(image, 0.0f);
        PutU16(image, row.stepsX);
        PutU16(image, row.stepsY);
        std::copy(image.begin(), image.end(), c.SysParams().begin());
        EXPECT_EQ(GetSysParam(link, false), xr::Failed);
        EXPECT_EQ(machine.System, before);
    }
}

TEST_F(LinkTest, DeviceParametersRoundTripAndTheModelScalesSpeeds)
{
    EmulatorConfig config;
    config.model = 2;
    OpenController(1, config);
    zDevParam p;
    p.JogStep = 533;
    p.DevStartSpeed = 30;
    p.DevAccel = 900;
    p.DevTopSpeed = 240;
    p.ResetSpeed = 60;
    p.ResetX = 1000;
    p.ResetY = -5;
    p.LaserPower = 128;
    p.LightMode = 255;
    link.SpeedFactor = 1.5f;
    EXPECT_EQ(PutDevParam(link, p, false), xr::Ok);
    zDevParam back;
    link.SpeedFactor = 1.0f;
    EXPECT_EQ(GetDevParam(link, back, false), xr::Ok);
    EXPECT_FLOAT_EQ(link.SpeedFactor, 1.5f);
    EXPECT_EQ(back.JogStep, 533);
    EXPECT_EQ(back.ResetY, -5);
    EXPECT_NEAR(back.DevTopSpeed, 240, 0.05);
    EXPECT_NEAR(back.ResetSpeed, 60, 0.05);
    EXPECT_EQ(back.LightMode, 255);
}

TEST_F(LinkTest, RejectedDeviceWriteShowsTheSendDelayHint)
{
    ControllerEmulator& c = OpenController();
    c.faults.rejectDevParams = true;
    EXPECT_EQ(PutDevParam(link, machine.DevParam, true), '8');
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].rfind("设备参数验证失败", 0), 0u);
    EXPECT_EQ(ui.messages[1], "提交设备参数失败，错误号：56");
}

TEST_F(LinkTest, MalformedDeviceAnswerKeepsTheRecord)
{
    ControllerEmulator& c = OpenController();
    zDevParam record = machine.DevParam;
    const zDevParam before = record;
    c.faults.nextAnswers.push_back({EmulatorFaults::Answer::Garbage, 34});
    EXPECT_EQ(GetDevParam(link, record, true), xr::Failed);
    EXPECT_EQ(record, before);
    EXPECT_EQ(ui.messages.back(), "提取设备参数失败，错误号：5");
    c.faults.noAnswer = true;
    EXPECT_EQ(GetDevParam(link, record, false), xr::NoDevice);
}

TEST_F(LinkTest, HeadPositionIsReadAsMillimetres)
{
    ControllerEmulator& c = OpenController();
    c.SetHead(-1, 2666);
    const auto pos = ReadHeadPosition(link);
    ASSERT_TRUE(pos);
    EXPECT_DOUBLE_EQ(pos->xMm, 0);
    EXPECT_DOUBLE_EQ(pos->yMm, 10);
    c.faults.nextAnswers.push_back({EmulatorFaults::Answer::CutShort, 1});
    EXPECT_FALSE(ReadHeadPosition(link));
}

TEST(FactoryPassword, DefaultIsKtbExactlyAndIsStoredHashed)
{
    TempDir dir;
    EXPECT_TRUE(CheckFactoryPassword(dir.Path(), "KTB"));
    EXPECT_FALSE(CheckFactoryPassword(dir.Path(), "ktb"));
    EXPECT_FALSE(CheckFactoryPassword(dir.Path(), "KTB "));
    ASSERT_EQ(SetFactoryPassword(dir.Path(), "Secret-9"), "");
    EXPECT_TRUE(CheckFactoryPassword(dir.Path(), "Secret-9"));
    EXPECT_FALSE(CheckFactoryPassword(dir.Path(), "KTB"));
    const auto bytes = ReadWholeFile(dir / FactoryPasswordFileName);
    ASSERT_TRUE(bytes);
    std::string stored;
    for (std::byte b : *bytes) stored.push_back(static_cast<char>(b));
    EXPECT_EQ(stored.find("Secret-9"), std::string::npos);
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(LinkTest, FactorySaveThenRestoreSendsTheSnapshot)
{
    ControllerEmulator& c = OpenController();
    TempDir dir;
    LayerParams layers = DefaultLayerParams();
    layers[2].TopSpeed = 123;
    machine.System.TableWidth = 777;
    SpeedLimits limits;
    limits.CutTopMax = 250;
    EXPECT_TRUE(SaveFactorySettings(link, dir.Path(), layers, limits));
    EXPECT_TRUE(machine.Limits.LimitsOn);
    EXPECT_EQ(ui.messages.back(), "出厂参数设置完成。");
    EXPECT_EQ(std::filesystem::file_size(dir / FactoryFileName), FactorySnapshotBytes);

    machine.System.TableWidth = 1;
    layers[2].TopSpeed = 1;
    c.packets.clear();
    EXPECT_TRUE(RestoreFactory(link, dir.Path(), layers));
    EXPECT_EQ(machine.System.TableWidth, 777);
    EXPECT_FLOAT_EQ(layers[2].TopSpeed, 123);
    ASSERT_EQ(c.packets.size(), 2u);
    EXPECT_EQ(c.packets[0][1], 0x09);
    EXPECT_EQ(c.packets[1][1], 0x1C);
    EXPECT_EQ(ui.messages.back(), "出厂参数已经恢复，请重新启动软件。");
}

// A refused device write used to end with "出厂参数设置完成。" as if all had been sent.
TEST_F(LinkTest, FactorySaveReportsAFailedControllerWrite)
{
    ControllerEmulator& c = OpenController();
    c.faults.rejectDevParams = true;
    TempDir dir;
    SpeedLimits limits;
    limits.EngTopMax = 999;
    EXPECT_FALSE(SaveFactorySettings(link, dir.Path(), DefaultLayerParams(), limits));
    EXPECT_EQ(ui.messages.back(), "出厂参数设置失败。错误号：56\n\r\n提交设备参数失败，错误号：56");
    // The steps after the failed one still ran: limits stored, system parameters sent.
    SpeedLimits stored;
    LoadLimits(dir.Path(), stored);
    EXPECT_TRUE(stored.LimitsOn);
    EXPECT_EQ(stored.EngTopMax, 999);
    EXPECT_EQ(c.packets.back()[1], 0x1C);

    c.faults.rejectDevParams = false;
    c.faults.noAnswer = true;
    EXPECT_FALSE(SaveFactorySettings(link, dir.Path(), DefaultLayerParams(), limits));
    EXPECT_EQ(ui.messages.back().rfind("出厂参数设置失败。错误号：1\n\r\n", 0), 0u);
}

TEST_F(LinkTest, RestoreWithoutSnapshotFailsAndChangesNothing)
{
    ControllerEmulator& c = OpenController();
    TempDir dir;
    LayerParams layers = DefaultLayerParams();
    const MachineSettings before = machine;
    EXPECT_FALSE(RestoreFactory(link, dir.Path(), layers));
    EXPECT_EQ(ui.messages.back(), "出厂参数恢复失败。");
    EXPECT_EQ(machine.System, before.System);
    EXPECT_TRUE(c.packets.empty());
    ui.answers = {false};
    EXPECT_FALSE(RestoreFactory(link, dir.Path(), layers));
}

} // namespace qx::test
