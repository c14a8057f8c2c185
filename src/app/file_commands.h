// Plain rules behind the File menu: recent files, the save-as proposal and the command line.
#pragma once

#include <string>
#include <vector>

namespace qx {

inline constexpr size_t RecentFileSlots = 7;
inline constexpr const char* AppTitle = "Tavrin激光切割雕刻系统";

// Puts path first, then the earlier entries in order without empty ones and those equal to path;
// keeps the first seven.
std::vector<std::string> UpdateRecentFiles(const std::vector<std::string>& recent, const std::string& path);

// The proposed save-as name: the current file's last component cut before its first dot (when
// that dot is not its first character), "newQXL" when there is none, then ".qxl".
std::string SaveAsProposal(const std::string& currentName);

// The drawing to open from the command line: quotes stripped; empty unless it ends in "QXL".
std::string CommandLineDrawing(const std::string& commandLine);

// Window caption for a new drawing (empty path) or an opened file.
std::string WindowCaption(const std::string& path);

} // namespace qx
