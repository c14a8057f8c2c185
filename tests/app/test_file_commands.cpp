// File menu rules: recent files, the save-as proposal, the command line and the caption.
#include "file_commands.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(RecentFiles, ReopenedFileMovesToTheTopAndAnEighthDropsTheOldest)
{
    std::vector<std::string> recent;
    for (const char* p : {"a.qxl", "b.qxl", "c.qxl"}) recent = UpdateRecentFiles(recent, p);
    EXPECT_EQ(recent, (std::vector<std::string>{"c.qxl", "b.qxl", "a.qxl"}));
    recent = UpdateRecentFiles(recent, "a.qxl");
    EXPECT_EQ(recent, (std::vector<std::string>{"a.qxl", "c.qxl", "b.qxl"}));
    for (const char* p : {"d", "e", "f", "g", "h"}) recent = UpdateRecentFiles(recent, p);
    EXPECT_EQ(recent, (std::vector<std::string>{"h", "g", "f", "e", "d", "a.qxl", "c.qxl"}));
    EXPECT_EQ(UpdateRecentFiles({"", "x", ""}, "y"), (std::vector<std::string>{"y", "x"}));
}

TEST(SaveAsProposal, CutsAtTheFirstDotOfTheLastComponent)
{
    EXPECT_EQ(SaveAsProposal("/home/op/jobs/part.v2.qxl"), "part.qxl");
    EXPECT_EQ(SaveAsProposal("C:\\jobs\\panel.dxf"), "panel.qxl");
    EXPECT_EQ(SaveAsProposal(""), "newQXL.qxl");
    EXPECT_EQ(SaveAsProposal("/x/README"), "newQXL.qxl");
    EXPECT_EQ(SaveAsProposal("/x/.hidden"), "newQXL.qxl");
}

TEST(CommandLineDrawing, StripsQuotesAndTakesOnlyNativeFiles)
{
    EXPECT_EQ(CommandLineDrawing("\"/home/op/my job.QXL\""), "/home/op/my job.QXL");
    EXPECT_EQ(CommandLineDrawing("/home/op/a.qxl"), "/home/op/a.qxl");
    EXPECT_EQ(CommandLineDrawing("/home/op/a.dxf"), "");
    EXPECT_EQ(CommandLineDrawing("qxl"), "");
}

TEST(WindowCaption, NewDrawingAndOpenedFile)
{
    EXPECT_EQ(WindowCaption(""), "Tavrin激光切割雕刻系统-[newQXL]");
    EXPECT_EQ(WindowCaption("/a/b.qxl"), "Tavrin激光切割雕刻系统-[/a/b.qxl]");
}

} // namespace
} // namespace qx

#include "file_association.h"
#include "file_io.h"
#include "test_paths.h"

namespace qx {
namespace {

TEST(RegisterFileType, WritesMimeTypeAndDesktopEntryOnlyWhenChanged)
{
    test::TempDir dir;
    EXPECT_TRUE(RegisterFileType(dir.Path(), "/opt/qx laser/QXLASER"));
    const auto entry = ReadWholeFile(dir / "applications" / "qxlaser.desktop");
    ASSERT_TRUE(entry);
    const std::string text(reinterpret_cast<const char*>(entry->data()), entry->size());
    EXPECT_NE(text.find("Exec=\"/opt/qx laser/QXLASER\" %f"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "mime" / "packages" / "kelmora-qxl.xml"));
    EXPECT_FALSE(RegisterFileType(dir.Path(), "/opt/qx laser/QXLASER"));
    EXPECT_TRUE(RegisterFileType(dir.Path(), "/usr/bin/QXLASER"));
}

} // namespace
} // namespace qx
