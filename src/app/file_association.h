// Registration of .qxl drawings with the desktop: a shared-MIME-info type and a desktop entry
// in the user's XDG data folder, rewritten only when they changed.
#pragma once

#include <filesystem>
#include <string>

namespace qx {

inline constexpr const char* QxlMimeType = "application/x-kelmora-qxl";

// The user's XDG data folder: $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path XdgDataHome();

// Writes the MIME type and the desktop entry that opens .qxl files with program. Returns true
// when a file was written (the caller then refreshes the desktop's caches), false when both were
// already up to date or could not be written.
bool RegisterFileType(const std::filesystem::path& dataHome, const std::filesystem::path& program);

} // namespace qx
