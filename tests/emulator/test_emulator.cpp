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
        std::vector<uint8_t> rename{0xFF, 0x11, 1, 0x00};
        EXPECT_EQ(Talk(loop, c, host, rename), (std::vector<uint8_t>{0xFF, 0x00}));
    }
    ControllerEmulator again(loop, config);
    ASSERT_EQ(again.Files().size(), 1u);
    EXPECT_EQ(again.Files()[0].Blocks(), 2);
    EXPECT_EQ(again.Files()[0].data[599], 7);
    EXPECT_EQ(again.Files()[0].data[600], 0);
    EXPECT_EQ(again.CurrentNo(), 1);
}

} // namespace qx::test
