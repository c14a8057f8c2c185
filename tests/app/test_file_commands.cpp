// File menu rules: recent files, the save-as proposal, the command line and the caption.
#include "file_commands.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Each call returns a new list with the given path in front, so the result must be assigned back
// for the next call to build on it.
TEST(RecentFiles, ReopenedFileMovesToTheTopAndAnEighthDropsTheOldest)
{
    std::vector<std::string> recent;
    for (const char* p : {"a.qxl", "b.qxl", "c.qxl"}) recent = UpdateRecentFiles(recent, p);
    EXPECT_EQ(recent, (std::vector<std::string>{"c.qxl", "b.qxl", "a.qxl"}));
    // A path already listed is moved, not added again, so the length stays at three.
    recent = UpdateRecentFiles(recent, "a.qxl");
    EXPECT_EQ(recent, (std::vector<std::string>{"a.qxl", "c.qxl", "b.qxl"}));
    // Five more names make eight with the three already there. The limit is seven, so b.qxl, last
    // after the reordering above, falls off the end.
    for (const char* p : {"d", "e", "f", "g", "h"}) recent = UpdateRecentFiles(recent, p);
    EXPECT_EQ(recent, (std::vector<std::string>{"h", "g", "f", "e", "d", "a.qxl", "c.qxl"}));
    // Blank entries are dropped from the old list as well, so they take up none of the seven
    // places.
    EXPECT_EQ(UpdateRecentFiles({"", "x", ""}, "y"), (std::vector<std::string>{"y", "x"}));
}

TEST(SaveAsProposal, CutsAtTheFirstDotOfTheLastComponent)
{
    EXPECT_EQ(SaveAsProposal("/home/op/jobs/part.v2.qxl"), "part.qxl");
    // A backslash separates folders too, whatever platform the test runs on.
    EXPECT_EQ(SaveAsProposal("C:\\jobs\\panel.dxf"), "panel.qxl");
    EXPECT_EQ(SaveAsProposal(""), "newQXL.qxl");
    EXPECT_EQ(SaveAsProposal("/x/README"), "newQXL.qxl");
    // Nothing stands before the first dot, so there is no base name to keep and the default is
    // used, as for a name with no dot at all.
    EXPECT_EQ(SaveAsProposal("/x/.hidden"), "newQXL.qxl");
}

TEST(CommandLineDrawing, StripsQuotesAndTakesOnlyNativeFiles)
{
    // The extension is matched without regard to case, but the path comes back in its own
    // spelling.
    EXPECT_EQ(CommandLineDrawing("\"/home/op/my job.QXL\""), "/home/op/my job.QXL");
    EXPECT_EQ(CommandLineDrawing("/home/op/a.qxl"), "/home/op/a.qxl");
    EXPECT_EQ(CommandLineDrawing("/home/op/a.dxf"), "");
    // The ending must be a real extension: the bare letters without a dot do not count.
    EXPECT_EQ(CommandLineDrawing("qxl"), "");
}

// A damaged drawing opened as "partly read" was written back over its file by the next Save.
TEST(OpenOutcome, OnlyACompleteReadBindsTheDrawingToItsFile)
{
    struct Row {
        const char* name;
        ReadStatus status;
        OpenOutcome outcome;
    };
    // Unbound keeps a partly read drawing from being saved in place. Unchanged applies where
    // nothing could be read, so the drawing already open keeps its own file.
    for (const Row& row : {Row{"complete", ReadStatus::Complete, OpenOutcome::Bound},
                           Row{"partial", ReadStatus::Partial, OpenOutcome::Unbound},
                           Row{"cannot open", ReadStatus::CannotOpen, OpenOutcome::Unchanged},
                           Row{"not this format", ReadStatus::NotThisFormat, OpenOutcome::Unchanged}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OutcomeOfRead(row.status), row.outcome);
    }
}

TEST(SavesInPlace, NeedsABoundNativeFileThatIsTheTopRecentEntry)
{
    EXPECT_TRUE(SavesInPlace("/d/a.qxl", "/d/a.qxl", true));
    EXPECT_TRUE(SavesInPlace("/d/a.QXL", "/d/a.QXL", true));
    EXPECT_FALSE(SavesInPlace("/d/a.qxl", "/d/a.qxl", false)); // partly read
    EXPECT_FALSE(SavesInPlace("/d/b.qxl", "/d/a.qxl", true));  // saved as another name
    EXPECT_FALSE(SavesInPlace("/d/a.dxf", "/d/a.dxf", true));
    // The two paths are equal and the flag is set, yet an empty path has no native extension, so
    // there is nothing to save over.
    EXPECT_FALSE(SavesInPlace("", "", true));
}

TEST(UnboundSaveAsProposal, NeverProposesTheDamagedFilesName)
{
    // The suffix matters for simple names: from part.qxl the plain proposal would be part.qxl
    // again, the damaged file itself.
    EXPECT_EQ(UnboundSaveAsProposal("/home/op/part.v2.qxl"), "part-recovered.qxl");
    EXPECT_EQ(UnboundSaveAsProposal("/home/op/panel.dxf"), "panel-recovered.qxl");
    EXPECT_EQ(UnboundSaveAsProposal(""), "newQXL-recovered.qxl");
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
    // The program path contains a space on purpose: the Exec line must quote it, with %f left
    // outside the quotes so that the desktop replaces it with the file.
    EXPECT_TRUE(RegisterFileType(dir.Path(), "/opt/qx laser/QXLASER"));
    const auto entry = ReadWholeFile(dir / "applications" / "qxlaser.desktop");
    ASSERT_TRUE(entry);
    const std::string text(reinterpret_cast<const char*>(entry->data()), entry->size());
    EXPECT_NE(text.find("Exec=\"/opt/qx laser/QXLASER\" %f"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "mime" / "packages" / "kelmora-qxl.xml"));
    EXPECT_FALSE(RegisterFileType(dir.Path(), "/opt/qx laser/QXLASER"));
    // Another program path changes the Exec line, so the entry is written again and the call
    // reports true.
    EXPECT_TRUE(RegisterFileType(dir.Path(), "/usr/bin/QXLASER"));
}

} // namespace
} // namespace qx

#include "hand_over.h"

#include <sys/stat.h>

namespace qx {
namespace {

TEST(HandOver, MessagesRoundTripAndBadOnesAreRefused)
{
    EXPECT_EQ(DecodeHandOver(EncodeHandOver("/home/op/my job.qxl")), "/home/op/my job.qxl");
    // An empty path is a valid message and differs from a refusal, which yields no value at all.
    EXPECT_EQ(DecodeHandOver(EncodeHandOver("")), ""); // only come to the front
    struct Row {
        const char* name;
        std::string message;
    };
    // Each row breaks one rule of the message form. The NUL row passes its length, 15, because a
    // plain C string would end at the NUL and the row would only repeat the missing line end. The
    // last row exceeds the limit by its path alone.
    const Row refused[] = {
        {"relative path", "OPEN\tjob.qxl\n"},
        {"not a drawing", "OPEN\t/bin/sh\n"},
        {"no line end", "OPEN\t/a.qxl"},
        {"two lines", "OPEN\t/a.qxl\nOPEN\t/b.qxl\n"},
        {"NUL inside", std::string("OPEN\t/a\0/b.qxl\n", 15)},
        {"wrong lead-in", "EXEC\t/a.qxl\n"},
        {"over-long", "OPEN\t/" + std::string(MaxHandOverBytes, 'a') + ".qxl\n"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(DecodeHandOver(row.message));
    }
}

TEST(HandOver, PathIsMadeAbsoluteAgainstTheSecondStartsFolder)
{
    // The relative path is joined to the given folder and then simplified, so "jobs/.." cancels
    // out. An empty path stays empty instead of turning into the folder.
    EXPECT_EQ(HandOverPath("jobs/../a.qxl", "/home/op"), "/home/op/a.qxl");
    EXPECT_EQ(HandOverPath("/srv/b.QXL", "/home/op"), "/srv/b.QXL");
    EXPECT_EQ(HandOverPath("", "/home/op"), "");
}

TEST(HandOver, OnlyAFolderClosedToOthersIsPrivate)
{
    test::TempDir dir; // made with mode 0700
    EXPECT_TRUE(IsPrivateFolder(dir.Path()));
    ::chmod(dir.Path().c_str(), 0755);
    // Mode 0755 lets group and others read and enter the folder, which is enough to lose the
    // private status.
    EXPECT_FALSE(IsPrivateFolder(dir.Path()));
    EXPECT_FALSE(IsPrivateFolder(dir / "missing"));
}

} // namespace
} // namespace qx
