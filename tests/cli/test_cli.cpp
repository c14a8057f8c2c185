// qxlaser-cli commands: dump and convert, their errors and exit statuses.
#include "cli_commands.h"
#include "parameters.h"
#include "extents.h"
#include "file_io.h"
#include "native_file.h"
#include "test_paths.h"
#include "test_shapes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qx {
namespace {

// Runs the command-line tool in process: arguments go to RunCli, string streams catch what it
// prints, and the exit status and both texts come back in one CliRun. Input drawings are built in
// memory or as plot text, written to a temporary folder and read back through dump, engrave or
// convert, so the file writers and readers are exercised along with the commands. Results are
// mostly checked as exact fragments of the printed text, which ties the tests to key order and
// number formatting. The last tests set a password through an input stream and hold the help text
// against the README.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Uses the RunCli form without an input stream; a command that reads standard input needs the
// four-argument form, as the password test shows.
CliRun Cli(std::vector<std::string> args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

// A drawing with a closed cut shape, a mixed-layer line and an engraving object.
void WriteSample(const std::filesystem::path& path)
{
    Drawing d;
    test::AddShape(d, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1);
    // The last argument marks the line as mixed: it keeps layer 3 but is listed in slot 11 of the
    // layer index, as the dump test expects.
    test::AddShape(d, {{0.125, 1}, {5, 1.5}}, 3, true);
    CalcDrawSize(d);
    EngravingTag t;
    t.Layer = t.Color = 8;
    t.Count = 1;
    // Refers to polyline 1 by its number, which counts from 1. The same shape is also filed under
    // layer 8 below, so it appears in slot 1 for cutting and in slot 8 for engraving.
    t.Index.push_back(1);
    d.EngTags.push_back(t);
    d.EngTagCount = 1;
    AddToLayer(d, 8, 1);
    // Has to follow the layer changes above, since the order is derived from the layers that hold
    // something.
    RebuildLayerOrder(d);
    // A failed ASSERT returns from this helper alone; the calling test carries on and then fails
    // on the file it can't read.
    ASSERT_EQ(WriteDrawing(d, path), "");
}

TEST(CliDump, PrintsPolylinesListsOrderExtentsAndTags)
{
    test::TempDir dir;
    WriteSample(dir / "a.qxl");
    const CliRun r = Cli({"dump", (dir / "a.qxl").string(), "--data-dir", dir.Path().string()});
    ASSERT_EQ(r.status, CliOk) << r.err;
    EXPECT_NE(r.out.find(R"("n":1,"suit":"Polyline","psw":8,"layer":1,"color":1,"points":[[0,0],[10,0],[10,10],[0,0]])"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(R"("n":2,"suit":"Polyline","psw":32,"layer":3,"color":3,"points":[[0.125,1],[5,1.5]])"),
              std::string::npos);
    EXPECT_NE(r.out.find(R"("layer_index":[[],[1],[],[],[],[],[],[],[1],[],[],[2]])"), std::string::npos);
    // The leading 3 counts the layers in use, then come their numbers 1, 8 and 11; the nine places
    // left over hold 255.
    EXPECT_NE(r.out.find(R"("layer_order":[3,1,8,11,255,255,255,255,255,255,255,255,255])"), std::string::npos);
    EXPECT_NE(r.out.find(R"("draw_size":{"maxx":10,"minx":0,"maxy":10,"miny":0})"), std::string::npos);
    EXPECT_NE(r.out.find(R"("eng_tags":[{"layer":8,"psw":0,"miny":0,"maxy":0,"index":[1]}])"), std::string::npos);
    EXPECT_NE(r.out.find(R"("bitmaps":[])"), std::string::npos);
}

TEST(CliConvert, QxlToWxzAndBackKeepsTheShapes)
{
    test::TempDir dir;
    WriteSample(dir / "a.qxl");
    const std::string data = dir.Path().string();
    // The upper-case extension has to be accepted here for writing and in the next call for
    // reading.
    ASSERT_EQ(Cli({"convert", (dir / "a.qxl").string(), (dir / "b.WXZ").string(), "--data-dir", data}).status, CliOk);
    ASSERT_EQ(Cli({"convert", (dir / "b.WXZ").string(), (dir / "c.qxl").string(), "--data-dir", data}).status, CliOk);
    const CliRun r = Cli({"dump", (dir / "c.qxl").string(), "--data-dir", data});
    ASSERT_EQ(r.status, CliOk) << r.err;
    // WXZ puts every shape in the mixed layer; points survive exactly.
    EXPECT_NE(r.out.find(R"("points":[[0,0],[10,0],[10,10],[0,0]])"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("points":[[0.125,1],[5,1.5]])"), std::string::npos);
    // Slots 1 and 8, filled in the original drawing, are now empty: the trip through WXZ keeps
    // neither the layer split nor the engraving entry.
    EXPECT_NE(r.out.find(R"("layer_index":[[],[],[],[],[],[],[],[],[],[],[],[1,2]])"), std::string::npos);
}

TEST(CliErrors, ReportOnStderrWithNonZeroStatus)
{
    test::TempDir dir;
    const std::string data = dir.Path().string();
    WriteSample(dir / "a.qxl");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"no command", {}, CliError},
        {"unknown command", {"explode", "x"}, CliError},
        {"missing file", {"dump", (dir / "none.qxl").string(), "--data-dir", data}, CliError},
        {"not a drawing kind", {"dump", (dir / "a.txt").string(), "--data-dir", data}, CliError},
        {"output kind", {"convert", (dir / "a.qxl").string(), (dir / "a.txt").string(), "--data-dir", data}, CliError},
        {"data dir without folder", {"dump", "a.qxl", "--data-dir"}, CliError},
    };
    // Errors must leave standard output empty, so a caller that pipes the dump never receives a
    // message in place of data. The trace adds the case name to a failure, as the checks are
    // shared by all rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(CliDump, TruncatedFileIsDumpedAsFarAsReadWithStatusPartial)
{
    test::TempDir dir;
    WriteSample(dir / "a.qxl");
    auto bytes = *ReadWholeFile(dir / "a.qxl");
    // Cuts the tail off the file but leaves both polylines whole, which is why shape 2 can still
    // be expected in the output. Cutting much more would reach the shapes and change what the test
    // proves.
    bytes.resize(bytes.size() - 20);
    ASSERT_EQ(WriteFileAtomically(dir / "cut.qxl", bytes), "");
    const CliRun r = Cli({"dump", (dir / "cut.qxl").string(), "--data-dir", dir.Path().string()});
    EXPECT_EQ(r.status, CliPartial);
    EXPECT_NE(r.err.find("cut.qxl"), std::string::npos);
    EXPECT_NE(r.out.find(R"("n":2)"), std::string::npos);
}

} // namespace
} // namespace qx

namespace qx {
namespace {

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    // The span only views the text, so no copy is made; the string outlives the call because the
    // caller holds it.
    ASSERT_EQ(WriteFileAtomically(path, std::as_bytes(std::span(text.data(), text.size()))), "");
}

TEST(CliDump, OptimiseOrdersTheCutAndSmoothDropsCollinearVertices)
{
    test::TempDir dir;
    const std::string data = dir.Path().string();
    // Two separate lines listed far one first, and a straight run of five collinear points.
    WriteText(dir / "a.plt", "IN;SP1;PU40000,40000;PD44000,40000;PU0,0;PD4000,0;"
                             "PU0,8000;PD1000,8000,2000,8000,3000,8000,4000,8000,4000,9000;");
    const CliRun plain = Cli({"dump", (dir / "a.plt").string(), "--data-dir", data});
    ASSERT_EQ(plain.status, CliOk) << plain.err;
    // Pen 1 lands in slot 0, and without options the three polylines keep the order of the file,
    // the far line first.
    EXPECT_NE(plain.out.find(R"("layer_index":[[1,2,3])"), std::string::npos) << plain.out;

    const CliRun optimised = Cli({"dump", "--optimise", (dir / "a.plt").string(), "--data-dir", data});
    ASSERT_EQ(optimised.status, CliOk) << optimised.err;
    EXPECT_EQ(optimised.out.find(R"("layer_index":[[1,2,3])"), std::string::npos) << optimised.out;
    // Matches whatever slot 0 holds. Together with the check above it demands a changed order
    // without fixing which one, so a better optimiser doesn't break the test.
    EXPECT_NE(optimised.out.find(R"("layer_index":[[)"), std::string::npos);

    const CliRun smoothed = Cli({"dump", "--smooth", (dir / "a.plt").string(), "--data-dir", data});
    ASSERT_EQ(smoothed.status, CliOk) << smoothed.err;
    EXPECT_EQ(smoothed.out.find("[25.000000984251976,"), std::string::npos) << smoothed.out; // a collinear middle vertex
    // The same search must succeed on the plain dump, where plot x 1000 is printed as
    // 25.000000984251976. Otherwise a change in number formatting would let the smoothing check
    // above pass for the wrong reason.
    EXPECT_NE(plain.out.find("[25.000000984251976,"), std::string::npos) << plain.out;
}

} // namespace
} // namespace qx

namespace qx {
namespace {

TEST(CliEngrave, PrintsTheScanLinesOfEachEngravingObject)
{
    test::TempDir dir;
    Drawing d;
    zPolyLine square;
    // Points count from 1, so the first element is an unused placeholder. The vector holds six
    // elements while PointCount is 5, the closing point included.
    square.PointXY = {{}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    square.PointCount = 5;
    square.Suit = "Polyline";
    // AppendPolyLine returns the number of the new polyline, which is what the layer lists store.
    AddToLayer(d, 0, AppendPolyLine(d, square));
    zSize box;
    NormalizePolyLines(d, 1, box);
    EngravingTag t;
    t.Layer = t.Color = 8;
    t.Count = 1;
    t.Index.push_back(1);
    d.EngTags.push_back(t);
    d.EngTagCount = 1;
    AddToLayer(d, 8, 1);
    d.LayerPara[8].PauseOrDensity = 800; // 3 mm at 24 mm / 6400 steps
    RebuildLayerOrder(d);
    ASSERT_EQ(WriteDrawing(d, dir / "e.qxl"), "");

    const CliRun r = Cli({"engrave", (dir / "e.qxl").string(), "--data-dir", dir.Path().string()});
    ASSERT_EQ(r.status, CliOk) << r.err;
    EXPECT_NE(r.out.find(R"("tag":1,"layer":8,"spacing":3,"ok":true)"), std::string::npos) << r.out;
    // With 3 mm spacing the lines fall on multiples of 3: y = 3, 6 and 9 cross the 10 mm square,
    // and 12 would lie above it. Each checked line spans the full width, from 0 to 10.
    EXPECT_NE(r.out.find(R"("y":3,"x":[0,10])"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("y":9,"x":[0,10])"), std::string::npos) << r.out;
}

TEST(CliConvert, WritesAPlotFile)
{
    test::TempDir dir;
    WriteSample(dir / "a.qxl");
    const CliRun r = Cli({"convert", (dir / "a.qxl").string(), (dir / "a.plt").string(), "--data-dir",
                          dir.Path().string()});
    ASSERT_EQ(r.status, CliOk) << r.err;
    const CliRun back = Cli({"dump", (dir / "a.plt").string(), "--data-dir", dir.Path().string()});
    ASSERT_EQ(back.status, CliOk) << back.err;
    // Finding polyline 2 shows that both shapes were written and could be read again; coordinates
    // are not compared here.
    EXPECT_NE(back.out.find(R"("n":2)"), std::string::npos) << back.out;
}

// --help once listed only the drawing commands although the README showed the job and device
// commands too: every command of the README's batch-tool block must appear in it.
TEST(CliFactoryPassword, SetsTheLoginPasswordFromStandardInput)
{
    test::TempDir dir;
    const auto run = [&](const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = RunCli({"factory-password", "--data-dir", dir.Path().string()}, in, out, err);
        return CliRun{status, out.str(), err.str()};
    };
    // An empty first line is refused, and the check that follows makes sure the refusal left the
    // stored password alone.
    EXPECT_EQ(run("\n").status, CliError);
    EXPECT_TRUE(CheckFactoryPassword(dir.Path(), "KTB")); // nothing changed
    // Just the first line counts. Its carriage return must be dropped while the inner blank stays,
    // or the check with the bare text below would fail.
    const CliRun r = run("Laser 2026\r\nignored\n");
    EXPECT_EQ(r.status, CliOk) << r.err;
    EXPECT_TRUE(CheckFactoryPassword(dir.Path(), "Laser 2026"));
    EXPECT_FALSE(CheckFactoryPassword(dir.Path(), "KTB"));
}

TEST(CliHelp, ListsEveryCommandTheReadmeShows)
{
    std::ifstream readme(test::Fixture("../../README.md"));
    ASSERT_TRUE(readme) << "README.md not found";
    std::vector<std::string> commands;
    bool inBlock = false;
    for (std::string line; std::getline(readme, line);) {
        // Reading starts at the batch-tool heading and ends at the next heading of the same level,
        // so command lines elsewhere in the README are ignored.
        if (line.rfind("## Batch tool", 0) == 0) inBlock = true;
        else if (inBlock && line.rfind("## ", 0) == 0) break;
        else if (inBlock && line.rfind("qxlaser-cli ", 0) == 0) {
            // Skips the 12 characters of the program name and its blank.
            std::istringstream words(line.substr(12));
            std::string command, sub;
            words >> command;
            if (command == "device") {
                words >> sub;
                // A word such as "files|start|..." yields "device files" and "device start"; the
                // dots are dropped because they name no command.
                std::istringstream alternatives(sub);
                for (std::string word; std::getline(alternatives, word, '|');)
                    if (word != "...") commands.push_back("device " + word);
            } else {
                commands.push_back(command);
            }
        }
    }
    // Guards against an empty pass: if the heading or the line format in the README changed, the
    // list would be short and the loop below would check little or nothing.
    ASSERT_GE(commands.size(), 7u);
    const CliRun r = Cli({"--help"});
    ASSERT_EQ(r.status, CliOk);
    // Device subcommands are looked up in these lines alone, since a short word like "list" could
    // also occur in the prose of the help text.
    std::string deviceLines;
    std::istringstream help(r.out);
    for (std::string line; std::getline(help, line);)
        if (line.find("qxlaser-cli device ") != std::string::npos) deviceLines += line + "\n";
    for (const std::string& c : commands) {
        // substr(7) removes the "device " prefix. For other commands the trailing blank in the
        // search keeps a name from matching the start of a longer one.
        if (c.rfind("device ", 0) == 0) EXPECT_NE(deviceLines.find(c.substr(7)), std::string::npos) << c << "\n" << r.out;
        else EXPECT_NE(r.out.find("qxlaser-cli " + c + " "), std::string::npos) << c << "\n" << r.out;
    }
}

} // namespace
} // namespace qx
