// qxlaser-cli job, decode and import-job end to end on a real DXF.
#include "cli_commands.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qx {
namespace {

// Runs the command line in process through RunCli and checks exit codes and printed text.
// RunCommand replaces out and err on each call, so a result must be checked before the next
// command runs. The first test is a chain in which later commands read files that earlier ones
// wrote; the second feeds in bad input and arguments.
int RunCommand(const std::vector<std::string>& args, std::string& out, std::string& err)
{
    std::ostringstream o, e;
    const int rc = RunCli(args, o, e);
    out = o.str();
    err = e.str();
    return rc;
}

TEST(JobCli, DxfToJobDecodeAndBack)
{
    QX_REQUIRE_CORPUS("dxf/npmdxf_lwpolylines.dxf");
    test::TempDir dir;
    const std::string data = (dir / "data").string();
    const std::string job = (dir / "out.job").string();
    std::string out, err;
    ASSERT_EQ(RunCommand({"job", test::Corpus("dxf/npmdxf_lwpolylines.dxf").string(), job, "--optimise", "--data-dir", data}, out,
                  err),
              CliOk)
        << err;
    EXPECT_NE(out.find("\"paths\": 2"), std::string::npos) << out;

    ASSERT_EQ(RunCommand({"decode", job, "--data-dir", data}, out, err), CliOk) << err;
    EXPECT_NE(out.find("\"signature\": 1"), std::string::npos);
    EXPECT_NE(out.find("\"paths\": 2"), std::string::npos) << out;
    EXPECT_NE(out.find("\"time_s\""), std::string::npos);

    const std::string qxl = (dir / "back.qxl").string();
    ASSERT_EQ(RunCommand({"import-job", job, qxl, "--data-dir", data}, out, err), CliOk) << err;
    ASSERT_EQ(RunCommand({"dump", qxl, "--data-dir", data}, out, err), CliOk) << err;
    // dump prints no blank after the colon, unlike job and decode, hence the different search
    // text.
    EXPECT_NE(out.find("\"n\":2"), std::string::npos) << out.substr(0, 300);
}

TEST(JobCli, DecodeRefusesMalformedStreams)
{
    test::TempDir dir;
    const std::string path = (dir / "bad.job").string();
    // The length 3 is needed because the literal contains a zero byte. The temporary stream is
    // destroyed at the end of the statement, which closes the file before decode opens it.
    std::ofstream(path, std::ios::binary) << std::string("\x87\x50\x00", 3);
    std::string out, err;
    EXPECT_EQ(RunCommand({"decode", path, "--data-dir", (dir / "data").string()}, out, err), CliError);
    EXPECT_NE(err.find("malformed job stream"), std::string::npos) << err;
    EXPECT_EQ(RunCommand({"job", "only-one-file"}, out, err), CliError);
    EXPECT_EQ(RunCommand({"import-job", path, (dir / "x.txt").string()}, out, err), CliError);
}

} // namespace
} // namespace qx
