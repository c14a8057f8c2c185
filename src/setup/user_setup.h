// What qxlaser-setup does for one user, without any widget: the progress actions (data folder
// and settings files, MIME type, icons, desktop caches) and, when its dialog closes, the menu
// entry and the desktop launcher. Nothing here needs root; nothing outside the user's folders
// is written.
#pragma once

#include "tool_runner.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qx::setup {

inline constexpr const char* MainProgramName = "QXLASER";

// Where setup reads and writes.
struct SetupPaths {
    std::filesystem::path programDir; // holds QXLASER (and qxlaser-setup)
    std::filesystem::path shareDir;   // the install's share folder: icons, qxlaser/defaults
    std::filesystem::path dataDir;    // the user's data folder with the settings files
    std::filesystem::path dataHome;   // the user's XDG data folder
    std::filesystem::path desktopDir; // the user's desktop folder
};

// The user's desktop folder: XDG_DESKTOP_DIR from <configHome>/user-dirs.dirs ("$HOME/…" or an
// absolute path), else <home>/Desktop.
std::filesystem::path DesktopFolder(const std::filesystem::path& home, const std::filesystem::path& configHome);

// The paths for a setup program in programDir, from HOME and the XDG variables.
SetupPaths PathsFromEnvironment(const std::filesystem::path& programDir);

// One step of the progress bar. Each runs past its own failures.
struct SetupAction {
    std::string name;
    std::function<void()> run;
};

// In order: the data folder with the shipped settings files (made writable), the MIME type,
// the icons, the MIME database, the icon cache.
std::vector<SetupAction> ProgressActions(const SetupPaths& paths, ToolRunner& tools);

// The three boxes of the dialog, all ticked at first.
struct ShortcutChoice {
    bool desktop = true;
    bool programGroup = true;
    bool startMenu = true;
};

enum class ShortcutResult {
    Created,    // everything asked for was written
    NothingAsked, // no box ticked and no program to register: nothing written, nothing shown
    Failed,     // QXLASER is missing or a launcher could not be written: "快捷方式创建失败"
};

struct ShortcutOutcome {
    ShortcutResult result = ShortcutResult::Created;
    std::vector<std::filesystem::path> written;
};

// Program group and start menu are both the one menu entry; with both unticked it is still
// written, hidden from the menus (NoDisplay), because the .qxl association needs it. The
// desktop box writes an executable launcher to the desktop folder, marked trusted when the
// desktop's tool is there.
ShortcutOutcome CreateShortcuts(const SetupPaths& paths, const ShortcutChoice& choice, ToolRunner& tools);

} // namespace qx::setup
