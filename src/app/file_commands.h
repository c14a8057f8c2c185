// Plain rules behind the File menu: recent files, the save-as proposal and the command line.
#pragma once

#include "read_result.h"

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

// What an open leaves behind, by how its read went.
enum class OpenOutcome {
    Bound,     // read whole: the file names the drawing and a plain Save may write back to it
    Unbound,   // read in part: the file names the drawing, but Save asks for a new name so that
               // the part that could not be read is never written over
    Unchanged, // nothing read: drawing, caption, recent list and current file stay as they were
};
OpenOutcome OutcomeOfRead(ReadStatus status);

// True when Save writes straight to the current file: the drawing is bound to it, it is recent
// entry 0 and it ends in "QXL" (any case); otherwise Save runs Save As.
bool SavesInPlace(const std::string& currentFile, const std::string& recentTop, bool bound);

// The save-as proposal for a drawing that is not bound to its file: a name that differs from the
// damaged file's, so that accepting it cannot replace that file.
std::string UnboundSaveAsProposal(const std::string& currentName);

} // namespace qx
