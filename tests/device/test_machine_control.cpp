// Machine control commands, press-and-hold with a release during the press, and the status poll.
#include "link_fixture.h"

#include "file_store.h"
#include "machine_control.h"

namespace qx::test {

class ControlTest : public LinkTest {
protected:
    MachineControl control{link};
};

TEST_F(ControlTest, ReleaseDuringThePressStillStopsTheJog)
{
    ControllerEmulator& c = OpenController();
    // The release comes 0.1 ms after the press began, while its exchange still waits.
    loop.After(100'000, [&] { control.JogRelease(JogButton::Right); });
    control.JogPress(JogButton::Right);
    ASSERT_EQ(c.packets.size(), 2u);
    EXPECT_EQ(c.packets[0], (std::vector<uint8_t>{0xFF, 0x0A, 0x01, 0x22, 0x00}));
    EXPECT_EQ(c.packets[1], (std::vector<uint8_t>{0xFF, 0x0A, 0x03, 0x26, 0x00}));
    EXPECT_EQ(control.ReleaseResult, xr::Ok);
}

TEST_F(ControlTest, LaserReleaseDuringThePressTurnsTheLaserOff)
{
    ControllerEmulator& c = OpenController();
    loop.After(100'000, [&] { control.LaserRelease(); });
    control.LaserPress();
    EXPECT_FALSE(c.LaserOn());
    ASSERT_EQ(c.packets.size(), 2u);
    EXPECT_EQ(c.packets[1], (std::vector<uint8_t>{0xFF, 0x0E, 0x83, 0x00}));
}

TEST_F(ControlTest, PacketsOfTheButtons)
{
    ControllerEmulator& c = OpenController();
    struct Case {
        std::function<void()> act;
        std::vector<std::vector<uint8_t>> sent;
    };
    const std::vector<Case> cases{
        {[&] { control.Start(); }, {{0xFF, 0x87, 0x00}}},
        {[&] { control.Pause(); }, {{0xFF, 0x47, 0x00}}},
        {[&] { control.Stop(); }, {{0xFF, 0x27, 0x00}}},
        {[&] { control.Origin(); }, {{0xFF, 0x17, 0x00}}},
        {[&] { control.Frame(); }, {{0xFF, 0x0D, 0x00}}},
        {[&] {
             control.JogPress(JogButton::Left);
             control.JogRelease(JogButton::Left);
         },
         {{0xFF, 0x0A, 0x01, 0x23, 0x00}, {0xFF, 0x0A, 0x03, 0x26, 0x00}}},
        {[&] {
             control.JogPress(JogButton::Up);
             control.JogRelease(JogButton::Up);
         },
         {{0xFF, 0x0A, 0x02, 0x22, 0x00}, {0xFF, 0x0A, 0x03, 0x26, 0x00}}},
        {[&] {
             control.StepMode = true;
             control.JogPress(JogButton::Down);
             control.JogRelease(JogButton::Down);
             control.JogPress(JogButton::Right);
             control.StepMode = false;
         },
         {{0xFF, 0x0F, 0x02, 0x21, 0x00}, {0xFF, 0x0F, 0x01, 0x20, 0x00}}},
        {[&] {
             control.LaserPress();
             control.LaserRelease();
         },
         {{0xFF, 0x0E, 0x03, 0x00}, {0xFF, 0x0E, 0x83, 0x00}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        c.packets.clear();
        cases[i].act();
        EXPECT_EQ(c.packets, cases[i].sent);
    }
}

TEST_F(ControlTest, StepJogMovesTheHeadByTheJogStep)
{
    ControllerEmulator& c = OpenController();
    control.StepMode = true;
    control.JogPress(JogButton::Right);
    control.JogPress(JogButton::Down);
    EXPECT_EQ(c.HeadX(), 267);
    EXPECT_EQ(c.HeadY(), -267);
}

TEST_F(ControlTest, JobTimeFormat)
{
    EXPECT_EQ(MachineControl::FormatJobTime(1, 2, 5.3f), "01：02：05.3");
    EXPECT_EQ(MachineControl::FormatJobTime(0, 0, 0), "00：00：00.0");
}

TEST_F(ControlTest, PollConnectsShowsRunningAndTimesTheJob)
{
    EmulatorConfig config;
    config.runTimeScale = 0; // jobs end only when stopped
    ControllerEmulator& c = OpenController(1, config);
    c.AddFile("JOB", {0x87});
    link.PollEnabled = true;
    auto timer = loop.Every(StatusPollPeriodMs, [&] { control.PollTick(); });
    loop.RunFor(400);
    EXPECT_TRUE(link.DevOnline);
    EXPECT_EQ(control.StatusLine, "设备就绪！");
    EXPECT_EQ(control.Panel1, "设备就绪");

    // A run of about 3725.3 s (the poll sees it at its own 350 ms resolution).
    Send({0xFF, 0x11, 0x01, 0x00});
    ASSERT_EQ(control.Start(), xr::Ok);
    ASSERT_TRUE(c.Running());
    *timer = false;
    // Drive the poll with exact times so the expected text is known.
    control.PollTick();
    EXPECT_EQ(control.Panel4, "当前加工时间：00：00：00.0");
    EXPECT_EQ(control.StatusLine, "设备正在运行！");
    EXPECT_FALSE(control.DataOutEnabled);
    for (int i = 0; i < 37253; ++i) {
        loop.RunFor(100);
        control.PollTick();
    }
    EXPECT_EQ(control.Panel4, "当前加工时间：01：02：05.3");

    // Stop, then the next job: the previous time moves to panel 5 and the count restarts.
    control.Stop();
    control.PollTick();
    EXPECT_TRUE(control.DataOutEnabled);
    control.Start();
    control.PollTick();
    EXPECT_EQ(control.Panel5, "上次加工时间：01：02：05.3");
    EXPECT_EQ(control.Panel4, "当前加工时间：00：00：00.0");
}

TEST_F(ControlTest, PausedJobKeepsDsrAndResumes)
{
    ControllerEmulator& c = OpenController();
    c.AddFile("JOB", {0x87});
    Send({0xFF, 0x11, 0x01, 0x00});
    control.Start();
    ASSERT_TRUE(port.Dsr());
    control.Pause();
    loop.RunFor(1000);
    EXPECT_TRUE(port.Dsr());
    EXPECT_TRUE(c.Paused());
    control.Start();
    EXPECT_FALSE(c.Paused());
    loop.RunFor(1000);
    EXPECT_FALSE(port.Dsr());
}

TEST_F(ControlTest, PollIsSilentWhileSwitchedOff)
{
    OpenController();
    link.PollEnabled = false;
    control.PollTick();
    EXPECT_FALSE(link.DevOnline);
    EXPECT_TRUE(control.StatusLine.empty());
}

} // namespace qx::test
