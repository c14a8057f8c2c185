// qxlaser-setup's per-user work against a temporary HOME: the progress actions, the shortcut
// cases of its dialog, and the shipped files the build stages.
#include "dqk_laser.h"
#include "drawing.h"
#include "file_association.h"
#include "file_io.h"
#include "settings.h"
#include "shipped_defaults.h"
#include "test_paths.h"
#include "tool_runner.h"
#include "user_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace qx::setup {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives an empty string, just as an empty file does. Compare the result
// with text that is not empty, or check separately that the file exists.
std::string Text(const fs::path& p)
{
    const auto bytes = ReadWholeFile(p);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
}

// Creates missing parent folders and replaces any earlier content. The stream is a temporary, so
// the file is closed before the next statement reads it.
void Put(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Records the tools setup would run.
struct RecordingRunner : ToolRunner {
    std::vector<std::string> calls;
    bool Run(const std::string& tool, const std::vector<std::string>& args) override
    {
        // Tool and arguments are joined by single spaces, so the tests can compare a whole call as
        // one string.
        std::string call = tool;
        for (const std::string& a : args) call += " " + a;
        calls.push_back(call);
        return true;
    }
};

// A temporary HOME (XDG variables unset) beside an install: bin/QXLASER and share/ with the
// shipped settings files, read-only as a system install leaves them, and the icons.
class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept apart from an empty one, so that TearDown can unset it
            // again.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        fs::create_directories(dir / "home");
        Put(dir / "install" / "bin" / "QXLASER", "#!/bin/sh\n");
        // A freshly written file is not executable, and setup counts the program as present only
        // with this bit.
        fs::permissions(dir / "install" / "bin" / "QXLASER", fs::perms::owner_exec, fs::perm_options::add);
        const fs::path defaults = ShippedDefaultsDir(dir / "install" / "share");
        fs::create_directories(defaults);
        // The defaults are written by the program's own writers, which answer with an empty string
        // on success. A failure here is fatal, and the test body is then not run.
        ASSERT_EQ(SaveSettings(defaults, ShippedMachineSettings()), "");
        ASSERT_EQ(WriteLayerFile(defaults, DefaultLayerParams()), "");
        for (const char* name : ShippedSettingsFiles)
            fs::permissions(defaults / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        Put(dir / "install" / "share" / "icons" / "hicolor" / "48x48" / "apps" / "qxlaser.png", "png");
        Put(dir / "install" / "share" / "icons" / "hicolor" / "scalable" / "mimetypes" / "application-x-kelmora-qxl.svg",
            "<svg/>");
        // An icon of another program in the same theme folder, to show that setup copies only its
        // own.
        Put(dir / "install" / "share" / "icons" / "hicolor" / "48x48" / "apps" / "other.png", "not ours");
        // This must come after the environment is changed, since the home paths are taken from
        // those variables. The share folder is found beside the given bin folder.
        paths = PathsFromEnvironment(dir / "install" / "bin");
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so the real environment comes
    // back for the tests that follow.
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

    test::TempDir dir;
    SetupPaths paths;
    RecordingRunner tools;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SetupFixture, PathsComeFromTheTemporaryHome)
{
    const fs::path home = dir / "home";
    EXPECT_EQ(paths.dataDir, home / ".local" / "share" / "Kelmora" / "QXLASER");
    EXPECT_EQ(paths.dataHome, home / ".local" / "share");
    EXPECT_EQ(paths.desktopDir, home / "Desktop");
    EXPECT_EQ(paths.shareDir, dir / "install" / "share");
    // A localised desktop folder named in user-dirs.dirs.
    Put(home / ".config" / "user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    // The file is read at each call, and $HOME in its value is replaced by the home folder.
    EXPECT_EQ(DesktopFolder(home, home / ".config"), home / "桌面");
    Put(home / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME\"\n");
    // An entry that names the home folder itself does not count as a desktop folder, so the
    // default name is used.
    EXPECT_EQ(DesktopFolder(home, home / ".config"), home / "Desktop");
}

TEST_F(SetupFixture, ProgressActionsSeedTheDataFolderAndRegisterTheFileType)
{
    // The user already has layer settings of his own: they are kept.
    Put(paths.dataDir / LayerFileName, "mine");
    const std::vector<SetupAction> actions = ProgressActions(paths, tools);
    EXPECT_EQ(actions.size(), 5u); // one bar step each
    // The actions run directly, in the order the progress window would use.
    for (const SetupAction& a : actions) a.run();

    EXPECT_EQ(Text(paths.dataDir / LayerFileName), "mine");
    const fs::perms perms = fs::status(paths.dataDir / SettingsFileName).permissions();
    // The shipped file is read-only, and a plain copy would keep that and stop the user from
    // saving settings.
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none); // copied read-only, made writable
    MachineSettings m;
    Drawing d;
    dqkLaser lib;
    LoadSettings(paths.dataDir, d, m, lib);
    EXPECT_EQ(m.System.TableWidth, ShippedTableWidth);
    EXPECT_EQ(m.System.TableHeight, ShippedTableHeight);

    EXPECT_EQ(Text(paths.dataHome / "mime" / "packages" / MimePackageName), MimeInfoText());
    EXPECT_TRUE(fs::exists(paths.dataHome / "icons" / "hicolor" / "48x48" / "apps" / "qxlaser.png"));
    EXPECT_TRUE(fs::exists(paths.dataHome / "icons" / "hicolor" / "scalable" / "mimetypes" /
                           "application-x-kelmora-qxl.svg"));
    EXPECT_FALSE(fs::exists(paths.dataHome / "icons" / "hicolor" / "48x48" / "apps" / "other.png"));
    // The whole list is compared, so this is the only tool run by the actions.
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"update-mime-database " + (paths.dataHome / "mime").string()}));
}

// Each row starts from a fresh home and compares the result, the files written and the tools
// called.
TEST_F(SetupFixture, ShortcutCases)
{
    struct Row {
        const char* name;
        ShortcutChoice choice;
        bool programPresent;
        bool desktopReadOnly;
        ShortcutResult result;
        bool menuEntry;   // the menu entry is written
        bool hidden;      // … with NoDisplay=true
        bool launcher;    // the desktop launcher is written
    };
    // The menu entry depends on the program, not on the ticks: with no box ticked it is still
    // written, but hidden. A missing program is a failure only if something was asked for. In the
    // last row the menu entry stays although the desktop launcher fails, so the menu entry is not
    // undone.
    const Row rows[] = {
        {"all boxes", {true, true, true}, true, false, ShortcutResult::Created, true, false, true},
        {"start menu only", {false, false, true}, true, false, ShortcutResult::Created, true, false, false},
        {"desktop only", {true, false, false}, true, false, ShortcutResult::Created, true, true, true},
        {"none ticked", {false, false, false}, true, false, ShortcutResult::Created, true, true, false},
        {"none ticked, QXLASER missing", {false, false, false}, false, false, ShortcutResult::NothingAsked, false, false,
         false},
        {"QXLASER missing", {true, true, true}, false, false, ShortcutResult::Failed, false, false, false},
        {"read-only desktop folder", {true, true, true}, true, true, ShortcutResult::Failed, true, false, false},
    };
    const fs::path program = dir / "install" / "bin" / "QXLASER";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ec;
        // Files left by the row before would otherwise pass for files written by this one.
        fs::remove_all(dir / "home", ec);
        fs::create_directories(paths.desktopDir);
        // The program file stays in place; taking away its execute bit is enough to make it count
        // as missing.
        fs::permissions(program, fs::perms::owner_exec,
                        row.programPresent ? fs::perm_options::add : fs::perm_options::remove);
        // A copy for each row, because the desktop folder may be redirected below.
        SetupPaths p = paths;
        if (row.desktopReadOnly) {
            fs::permissions(p.desktopDir, fs::perms::owner_read | fs::perms::owner_exec);
            // Root writes into a read-only folder anyway; procfs folders refuse even root.
            if (::access(p.desktopDir.c_str(), W_OK) == 0) p.desktopDir = "/proc/self/task";
        }
        tools.calls.clear();

        const ShortcutOutcome out = CreateShortcuts(p, row.choice, tools);
        // The fixture's folder is made writable again whichever folder the row used, so that the
        // next row can remove it. The error code keeps a failure here from throwing.
        fs::permissions(paths.desktopDir, fs::perms::owner_all, ec);
        EXPECT_EQ(out.result, row.result);
        const fs::path entry = paths.dataHome / "applications" / DesktopEntryName;
        // Built from the row's own paths, since the desktop folder may have been redirected.
        const fs::path launcher = p.desktopDir / DesktopEntryName;
        EXPECT_EQ(fs::exists(entry), row.menuEntry);
        if (row.menuEntry) {
            EXPECT_EQ(Text(entry), DesktopEntryText(program.string(), row.hidden));
            // The comparison above uses the same generator as setup, so the flag is also looked
            // for in the text itself.
            EXPECT_EQ(Text(entry).find("NoDisplay=true") != std::string::npos, row.hidden);
        }
        EXPECT_EQ(fs::exists(launcher), row.launcher);
        if (row.launcher) {
            EXPECT_NE(fs::status(launcher).permissions() & fs::perms::owner_exec, fs::perms::none);
            // The launcher stays visible even in the row where the menu entry is hidden.
            EXPECT_EQ(Text(launcher).find("NoDisplay"), std::string::npos);
            // Marking the launcher as trusted is the first call, and the menu database update
            // below is the last.
            EXPECT_EQ(tools.calls.front(), "gio set " + launcher.string() + " metadata::trusted true");
        }
        if (row.menuEntry) {
            EXPECT_EQ(tools.calls.back(), "update-desktop-database " + (paths.dataHome / "applications").string());
        } else {
            EXPECT_TRUE(tools.calls.empty());
        }
    }
}

// The entries setup writes (absolute program path with a space and a '%') and the one the
// build stages for the install pass desktop-file-validate.
TEST(DesktopEntries, GeneratedAndShippedEntriesValidate)
{
    const char* path = std::getenv("PATH");
    ProcessRunner runner(path ? path : "", 30000);
    // The shell answers with a status other than 0 when the tool is not found, and the test is
    // then skipped, not failed.
    if (std::system("command -v desktop-file-validate >/dev/null") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    test::TempDir dir;
    // In the Exec line of a desktop entry a space needs quotes, and a single % starts a field
    // code, so it has to be doubled. The program need not exist for this check.
    const fs::path odd = dir / "opt" / "qx 50%" / "QXLASER";
    Put(dir / "menu.desktop", DesktopEntryText(odd.string()));
    Put(dir / "hidden.desktop", DesktopEntryText("/usr/bin/QXLASER", true));
    for (const fs::path& entry : {dir / "menu.desktop", dir / "hidden.desktop",
                                  fs::path(QX_SHARE_STAGE) / "applications" / DesktopEntryName}) {
        SCOPED_TRACE(entry.string());
        EXPECT_TRUE(runner.Run("desktop-file-validate", {entry.string()}));
    }
}

// An installed entry that starts this very program stops the program from writing its own.
TEST(DesktopEntries, InstalledEntryIsFoundForTheSameProgramOnly)
{
    test::TempDir dir;
    const fs::path bin = dir / "bin";
    Put(bin / "QXLASER", "#!/bin/sh\n");
    Put(dir / "other" / "QXLASER", "#!/bin/sh\n");
    const fs::path system = dir / "system";
    // This entry gives a bare program name, so which program it starts depends on the search path
    // passed as the last argument.
    Put(system / "applications" / DesktopEntryName, DesktopEntryText("QXLASER"));
    EXPECT_TRUE(InstalledEntryRuns(bin / "QXLASER", dir / "home", {system}, bin.string()));
    // The same entry now resolves to the program in the other folder, which is not the one asked
    // about.
    EXPECT_FALSE(InstalledEntryRuns(bin / "QXLASER", dir / "home", {system}, (dir / "other").string()));
    // The user's own entry comes first on the search path, here with a quoted full path.
    const fs::path odd = dir / "my bin" / "QXLASER";
    Put(odd, "#!/bin/sh\n");
    Put(dir / "home" / "applications" / DesktopEntryName, DesktopEntryText(odd.string()));
    EXPECT_TRUE(InstalledEntryRuns(odd, dir / "home", {system}, bin.string()));
    // The system entry would match here, but the user's entry of the same name hides it and starts
    // another program.
    EXPECT_FALSE(InstalledEntryRuns(bin / "QXLASER", dir / "home", {system}, bin.string()));
    // With no entry in any folder the answer is false.
    EXPECT_FALSE(InstalledEntryRuns(bin / "QXLASER", dir / "nowhere", {}, bin.string()));
}

TEST(ProcessRunner, MissingFailingAndSlowToolsAnswerFalse)
{
    // The arguments are the folders to search and the time limit in milliseconds. 300 is far below
    // the 30 seconds the last tool would sleep, so the test stays quick.
    ProcessRunner runner("/usr/bin:/bin", 300);
    EXPECT_TRUE(runner.Run("true", {}));
    // This tool is found and runs, but its exit status is not 0, which counts the same as a
    // missing tool.
    EXPECT_FALSE(runner.Run("false", {}));
    EXPECT_FALSE(runner.Run("qxlaser-no-such-tool", {}));
    EXPECT_FALSE(runner.Run("sleep", {"30"})); // stopped at the time limit
}

} // namespace
} // namespace qx::setup
