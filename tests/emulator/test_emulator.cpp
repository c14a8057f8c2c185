// The controller emulator on its own: store persistence, framing of packets, the run-time walk.
#include "controller_emulator.h"
#include "sim_loop.h"
#include "test_paths.h"

#include <gtest/gtest.h>

namespace qx::test {

namespace {

// Drives the emulator's side of the cable directly, as the host's port would.
class Host : public HostEnd {
public:
    std::vector<uint8_t> in;
    int ctsChanges = 0;
    int dsrChanges = 0;
    void LinesChanged(bool cts, bool dsr) override
    {
        ctsChanges += cts;
        dsrChanges += dsr;
    }
    void BytesArrived(std::span<const uint8_t> bytes) override { in.insert(in.end(), bytes.begin(), bytes.end()); }
};

// One handshake: RTS up, packet, RTS down, wait until CTS falls. Returns the answer.
std::vector<uint8_t> Talk(SimLoop& loop, ControllerEmulator& c, Host& host, std::vector<uint8_t> packet)
{
    host.in.clear();
    c.OnRts(true);
    EXPECT_TRUE(loop.RunUntil([&] { return c.Cts(); }, 100));
    loop.After(static_cast<int64_t>(packet.size()) * c.ByteTimeNs(), [&c, packet] { c.OnBytes(packet); });
    loop.RunFor(static_cast<int64_t>(packet.size()) * c.ByteTimeNs() / 1'000'000 + 1);
    c.OnRts(false);
    EXPECT_TRUE(loop.RunUntil([&] { return !c.Cts(); }, 5000));
    return host.in;
}

} // namespace

TEST(Emulator, StorePersistsAcrossARestart)
{
    TempDir dir;
    EmulatorConfig config;
    config.storeDir = dir.Path();
    SimLoop loop;
    {
        ControllerEmulator c(loop, config);
        c.AddFile("KEEP", std::vector<uint8_t>(600, 7));
        Host host;
        c.Attach(&host);
        std::vector<uint8_t> select{0xFF, 0x11, 1, 0x00};
        EXPECT_EQ(Talk(loop, c, host, select), (std::vector<uint8_t>{0xFF, 0x00}));
    }
    ControllerEmulator again(loop, config);
    ASSERT_EQ(again.Files().size(), 1u);
    EXPECT_EQ(again.Files()[0].Blocks(), 2);
    EXPECT_EQ(again.Files()[0].data[599], 7);
    EXPECT_EQ(again.Files()[0].data[600], 0);
    EXPECT_EQ(again.CurrentNo(), 1);
}

} // namespace qx::test

namespace qx::test {

TEST(Emulator, ShortPacketsAreJudgedWhenRtsFalls)
{
    SimLoop loop;
    ControllerEmulator c(loop);
    Host host;
    c.Attach(&host);
    // A device-parameter write cut short: status "8".
    EXPECT_EQ(Talk(loop, c, host, {0xFF, 0x09, 1, 2, 3}), (std::vector<uint8_t>{0xFF, '8'}));
    // A block cut short during a download: status "2"; a short command instead leaves the download.
    std::vector<uint8_t> header{0xFF, 0x01};
    header.resize(29, 0x41);
    header.push_back(0);
    EXPECT_TRUE(Talk(loop, c, host, header).empty());
    EXPECT_EQ(Talk(loop, c, host, std::vector<uint8_t>(100, 0xAB)), (std::vector<uint8_t>{0xFF, '2'}));
    EXPECT_TRUE(Talk(loop, c, host, {0xFF, 0x02, 0x00}).empty());
    EXPECT_EQ(Talk(loop, c, host, {0xFF, 0x19, 0x00}).size(), 18u);
    // Noise that is no command gets no answer; a command with a bad end byte is refused.
    EXPECT_TRUE(Talk(loop, c, host, {0x12, 0x34}).empty());
    EXPECT_EQ(Talk(loop, c, host, {0xFF, 0x11, 0x01, 0x07}), (std::vector<uint8_t>{0xFF, 'E'}));
}

TEST(Emulator, FormatAnnouncesCapacityAndMarksEveryBlockOnDsr)
{
    SimLoop loop;
    EmulatorConfig config;
    config.capacityBlocks = 300;
    ControllerEmulator c(loop, config);
    c.AddFile("X", {1});
    Host host;
    c.Attach(&host);
    const auto message = Talk(loop, c, host, {0xFF, 0x05, 0x00});
    EXPECT_EQ(message, (std::vector<uint8_t>{0x05, 44, 1, 0}));
    EXPECT_GE(host.dsrChanges, 300);
    EXPECT_FALSE(c.Dsr());
    EXPECT_TRUE(c.Files().empty());
}

TEST(Emulator, RunTimeFollowsTheMotionStream)
{
    std::vector<uint8_t> job(32, 0);
    // Idle header: timer 8000000 / 1 → 1 step per unit; travel top speed 4000 steps/s.
    const uint8_t header[] = {0x87, 10, 0, 10, 0, 0x00, 0x12, 0x7A, 0x00, 0, 0, 0, 0, 10, 0, 10, 0, 0xA0, 0x0F};
    job.insert(job.end(), std::begin(header), std::end(header));
    // Top speed 100 units = 1000 steps/s, then a cut of 2000 steps in X: 2 s.
    const uint8_t cut[] = {0x05, 100, 0, 0x03, 0x19, 0x02, 0xD0, 0x07, 0x83, 0x27};
    job.insert(job.end(), std::begin(cut), std::end(cut));
    EXPECT_NEAR(EstimateRunSeconds(job), 2.0, 1e-9);
    // A travel of 4000 steps at 4000 steps/s adds 1 s.
    job.pop_back();
    const uint8_t travel[] = {0x17, 0x02, 0xA0, 0x0F, 0x27};
    job.insert(job.end(), std::begin(travel), std::end(travel));
    EXPECT_NEAR(EstimateRunSeconds(job), 3.0, 1e-9);
    // Truncated or foreign data never runs away.
    EXPECT_GE(EstimateRunSeconds(std::vector<uint8_t>(10, 0x19)), 0.0);
}

TEST(Emulator, DamagedStoreFileMustBeFormatted)
{
    TempDir dir;
    EmulatorConfig config;
    config.storeDir = dir.Path();
    SimLoop loop;
    {
        ControllerEmulator c(loop, config);
        c.AddFile("A", std::vector<uint8_t>(2000, 1));
    }
    std::filesystem::resize_file(dir / "controller.store", 500);
    ControllerEmulator again(loop, config);
    Host host;
    again.Attach(&host);
    EXPECT_EQ(Talk(loop, again, host, {0xFF, 0x06, 0x00}), (std::vector<uint8_t>{0xFF, '/'}));
}

} // namespace qx::test
