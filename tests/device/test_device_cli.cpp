// qxlaser-cli's device commands against the emulator with its store in a folder.
#include "cli_commands.h"
#include "controller_emulator.h"
#include "file_io.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qx::test {

// Runs the device commands through RunCli against an emulator whose files live in a folder. The
// test first fills that folder through a ControllerEmulator of its own, then lists, exports and
// starts files with separate command runs that share nothing but the store and data folders. Bad
// arguments must end with status 1.
TEST(DeviceCli, FilesExportAndStartUseTheEmulatorStore)
{
    TempDir store;
    TempDir data;
    std::vector<uint8_t> job(1200);
    // The pattern repeats after 251 bytes, which doesn't divide 508: block two starts with 6, not
    // 0, so swapped or repeated blocks are noticed.
    for (size_t i = 0; i < job.size(); ++i) job[i] = static_cast<uint8_t>(i % 251);
    {
        // The scope ends this emulator before the commands open the same folder.
        SimLoop loop;
        EmulatorConfig config;
        config.storeDir = store.Path();
        ControllerEmulator c(loop, config);
        c.AddFile("PANEL", {1, 2, 3});
        c.AddFile("GEAR", job);
    }
    auto run = [&](std::vector<std::string> args, std::string& out, std::string& err) {
        args.insert(args.end(), {"--emulator", store.Path().string(), "--data-dir", data.Path().string()});
        std::ostringstream o, e;
        const int status = RunCli(args, o, e);
        out = o.str();
        err = e.str();
        return status;
    };
    std::string out, err;
    ASSERT_EQ(run({"device", "files"}, out, err), 0) << err;
    EXPECT_NE(out.find("1\tPANEL\t0.5KB"), std::string::npos) << out;
    EXPECT_NE(out.find("2\tGEAR\t1.5KB"), std::string::npos) << out;
    EXPECT_NE(out.find("总容量：8192KB"), std::string::npos);

    const std::string target = (data / "gear.job").string();
    ASSERT_EQ(run({"device", "export", target, "--file", "2"}, out, err), 0) << err;
    const auto bytes = ReadWholeFile(target);
    ASSERT_TRUE(bytes);
    // 1200 bytes need three blocks, so the export is 1524 bytes long and the loop compares just
    // the job's own part.
    ASSERT_EQ(bytes->size(), 3u * 508u);
    for (size_t i = 0; i < job.size(); ++i) ASSERT_EQ(static_cast<uint8_t>((*bytes)[i]), job[i]) << i;

    EXPECT_EQ(run({"device", "start"}, out, err), 0) << err;
    EXPECT_EQ(run({"device", "list"}, out, err), 0);
    EXPECT_EQ(out, "COM1(QX-EMULATOR)\n");
    EXPECT_EQ(run({"device", "export", "x.qxl"}, out, err), 1);
    EXPECT_EQ(run({"device", "bogus"}, out, err), 1);
    EXPECT_EQ(run({"device", "files", "--port", "COM99"}, out, err), 1);
}

} // namespace qx::test
