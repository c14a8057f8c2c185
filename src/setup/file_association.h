// Registration of .qxl drawings with the desktop: the shared-MIME-info type, the desktop entry
// that opens them, and the lookup of an entry that is already installed. The same texts are
// shipped with the install, written by qxlaser-setup and, for a program that was not installed,
// by the program itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qx {

inline constexpr const char* QxlMimeType = "application/x-kelmora-qxl";
inline constexpr const char* DesktopEntryName = "qxlaser.desktop";
inline constexpr const char* MimePackageName = "kelmora-qxl.xml";
inline constexpr const char* AppIconName = "qxlaser";
inline constexpr const char* QxlIconName = "application-x-kelmora-qxl";

// The user's XDG data folder: $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path XdgDataHome();
// The shared XDG data folders: $XDG_DATA_DIRS, or /usr/local/share and /usr/share.
std::vector<std::filesystem::path> XdgDataDirs();

// The shared-MIME-info package for .qxl files: glob, the "SLXQ" magic, comments and icon.
std::string MimeInfoText();

// The desktop entry that starts program (a bare name found on PATH, or a full path, quoted as
// the Exec key needs) with one drawing. noDisplay keeps it out of the menus while it still
// carries the .qxl association.
std::string DesktopEntryText(const std::string& program, bool noDisplay = false);

// True when the first qxlaser.desktop on the XDG search path (dataHome, then dataDirs) opens
// .qxl files with program itself: its Exec names program's path, or a bare name that PATH
// (pathVariable) resolves to program.
bool InstalledEntryRuns(const std::filesystem::path& program, const std::filesystem::path& dataHome,
                        const std::vector<std::filesystem::path>& dataDirs, const std::string& pathVariable);

// Writes the MIME type and the desktop entry that opens .qxl files with program. Returns true
// when a file was written (the caller then refreshes the desktop's caches), false when both were
// already up to date or could not be written.
bool RegisterFileType(const std::filesystem::path& dataHome, const std::filesystem::path& program);

} // namespace qx
