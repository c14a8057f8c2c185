// qxlaser-setup's per-user work.
#include "user_setup.h"

#include "data_dir.h"
#include "file_association.h"
#include "file_io.h"
#include "shipped_defaults.h"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace qx::setup {

namespace fs = std::filesystem;

namespace {

// Sets up one user's data folder, MIME type, icons and shortcuts. PathsFromEnvironment gathers the
// folders that ProgressActions and CreateShortcuts work on. The progress actions hold a copy of
// the paths but only a reference to the tool runner, which must outlive them. Their order counts:
// the MIME package and the icons are in place before the tools that index them run. Failures in
// the progress steps are dropped, while CreateShortcuts reports a failed write in its outcome.
fs::path EnvPath(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v == '/' ? fs::path(v) : fs::path();
}

// True when WriteFileAtomically returns an empty result. An error from creating the folder is not
// looked at, since the write into a missing folder then fails and reports it.
bool WriteText(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return WriteFileAtomically(path, std::as_bytes(std::span(text.data(), text.size()))).empty();
}

// Copies the shipped icons (application and MIME type, every size) into the user's icon theme.
void CopyIcons(const fs::path& shareDir, const fs::path& dataHome)
{
    const fs::path from = shareDir / "icons" / "hicolor";
    std::error_code ec;
    // A missing icon folder sets ec at construction, so the loop body never runs.
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path stem = it->path().stem();
        if (!it->is_regular_file(ec) || (stem != AppIconName && stem != QxlIconName)) continue;
        // Keeps the path below hicolor, so 48x48/apps/x.png lands in the same subfolder of the
        // user's theme.
        const fs::path to = dataHome / "icons" / "hicolor" / fs::relative(it->path(), from, ec);
        std::error_code cec;
        fs::create_directories(to.parent_path(), cec);
        fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, cec);
    }
}

} // namespace

fs::path DesktopFolder(const fs::path& home, const fs::path& configHome)
{
    std::ifstream in(configHome / "user-dirs.dirs");
    for (std::string line; std::getline(in, line);) {
        // The prefix with its opening quote is 17 characters, so 18 is the shortest line with a
        // closing quote too. Without the length test the opening quote could pass as the closing
        // one.
        if (!line.starts_with("XDG_DESKTOP_DIR=\"") || line.size() < 18 || line.back() != '"') continue;
        // Drops the 17 leading characters and the final quote: a line of 30 characters leaves a
        // value of 12.
        std::string value = line.substr(17, line.size() - 18);
        // "$HOME/" is 6 characters, so "$HOME/Desk" gives <home>/Desk. A value that is neither
        // this form nor absolute is passed over and the search goes on.
        if (value.starts_with("$HOME/")) return home / value.substr(6);
        if (value == "$HOME") break; // the home folder itself is no desktop
        if (!value.empty() && value.front() == '/') return value;
    }
    return home / "Desktop";
}

SetupPaths PathsFromEnvironment(const fs::path& programDir)
{
    SetupPaths p;
    p.programDir = programDir;
    p.shareDir = ShareDirBeside(programDir);
    p.dataDir = DefaultDataDir();
    p.dataHome = XdgDataHome();
    const fs::path home = EnvPath("HOME");
    fs::path config = EnvPath("XDG_CONFIG_HOME");
    // EnvPath gives an empty path for a relative value as well as for an unset one, so both end at
    // ~/.config.
    if (config.empty()) config = home / ".config";
    p.desktopDir = DesktopFolder(home, config);
    return p;
}

std::vector<SetupAction> ProgressActions(const SetupPaths& paths, ToolRunner& tools)
{
    return {
        {"data folder", [paths] { SeedDataFolder(paths.dataDir, ShippedDefaultsDir(paths.shareDir)); }},
        {"MIME type",
         [paths] { WriteText(paths.dataHome / "mime" / "packages" / MimePackageName, MimeInfoText()); }},
        {"icons", [paths] { CopyIcons(paths.shareDir, paths.dataHome); }},
        {"MIME database", [paths, &tools] { tools.Run("update-mime-database", {(paths.dataHome / "mime").string()}); }},
        // Only a cache that is already there needs refreshing; without one the icons are found.
        {"icon cache",
         [paths, &tools] {
             const fs::path theme = paths.dataHome / "icons" / "hicolor";
             std::error_code ec;
             if (fs::exists(theme / "icon-theme.cache", ec))
                 tools.Run("gtk-update-icon-cache", {"-q", "-t", "-f", theme.string()});
         }},
    };
}

ShortcutOutcome CreateShortcuts(const SetupPaths& paths, const ShortcutChoice& choice, ToolRunner& tools)
{
    ShortcutOutcome out;
    const bool any = choice.desktop || choice.programGroup || choice.startMenu;
    const fs::path program = paths.programDir / MainProgramName;
    std::error_code ec;
    // Checked before anything is written, so no entry can point at a program that is missing or
    // not executable.
    if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) {
        out.result = any ? ShortcutResult::Failed : ShortcutResult::NothingAsked;
        return out;
    }
    const bool inMenu = choice.programGroup || choice.startMenu;
    const fs::path entry = paths.dataHome / "applications" / DesktopEntryName;
    // The second argument hides the entry: with only the desktop box ticked, this one is hidden
    // and the launcher below is written without that argument.
    if (WriteText(entry, DesktopEntryText(program.string(), !inMenu))) out.written.push_back(entry);
    else out.result = ShortcutResult::Failed;

    if (choice.desktop) {
        const fs::path launcher = paths.desktopDir / DesktopEntryName;
        if (WriteText(launcher, DesktopEntryText(program.string()))) {
            // Adds the execute bits to whatever mode the new file has. An error here does not
            // change the result.
            fs::permissions(launcher, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ec);
            out.written.push_back(launcher);
            // File managers start a desktop launcher only once it is trusted.
            tools.Run("gio", {"set", launcher.string(), "metadata::trusted", "true"});
        } else {
            // A failure in either write sticks, but the other is still tried, so written can hold
            // a path even when the result is Failed.
            out.result = ShortcutResult::Failed;
        }
    }
    tools.Run("update-desktop-database", {(paths.dataHome / "applications").string()});
    return out;
}

} // namespace qx::setup
