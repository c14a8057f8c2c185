// File menu rules that need no widgets.
#include "file_commands.h"

#include "text_util.h"

namespace qx {

std::vector<std::string> UpdateRecentFiles(const std::vector<std::string>& recent, const std::string& path)
{
    std::vector<std::string> out{path};
    for (const std::string& entry : recent) {
        // The count includes path itself, so a full list loses its oldest entry. With {a, b, c}
        // and path b the result is {b, a, c}.
        if (out.size() == RecentFileSlots) break;
        if (!entry.empty() && entry != path) out.push_back(entry);
    }
    return out;
}

std::string SaveAsProposal(const std::string& currentName)
{
    const size_t slash = currentName.find_last_of("/\\");
    std::string last = slash == std::string::npos ? currentName : currentName.substr(slash + 1);
    const size_t dot = last.find('.');
    // "/d/part.v2.qxl" gives the stem "part" and so "part.qxl". A name without a dot, or one that
    // starts with it, gives "newQXL.qxl".
    std::string stem = (dot == std::string::npos || dot == 0) ? std::string("newQXL") : last.substr(0, dot);
    return stem + ".qxl";
}

std::string CommandLineDrawing(const std::string& commandLine)
{
    // The length is tested before quotes are stripped, so a bare "QXL" opens nothing.
    if (commandLine.size() <= 3) return {};
    std::string path = commandLine;
    if (path.front() == '"') path = path.size() >= 2 ? path.substr(1, path.size() - 2) : std::string();
    return EndsWithNoCase(path, "QXL") ? path : std::string();
}

std::string WindowCaption(const std::string& path)
{
    return path.empty() ? std::string(AppTitle) + "-[newQXL]" : std::string(AppTitle) + "-[" + path + "]";
}

OpenOutcome OutcomeOfRead(ReadStatus status)
{
    // There is no default label, so both failing states break out to the shared Unchanged result
    // below.
    switch (status) {
    case ReadStatus::Complete: return OpenOutcome::Bound;
    case ReadStatus::Partial: return OpenOutcome::Unbound;
    case ReadStatus::NotThisFormat:
    case ReadStatus::CannotOpen: break;
    }
    return OpenOutcome::Unchanged;
}

bool SavesInPlace(const std::string& currentFile, const std::string& recentTop, bool bound)
{
    // The empty test is needed because a new drawing with an empty recent list would otherwise
    // compare equal.
    return bound && !currentFile.empty() && currentFile == recentTop && EndsWithNoCase(currentFile, "QXL");
}

std::string UnboundSaveAsProposal(const std::string& currentName)
{
    const std::string proposal = SaveAsProposal(currentName);
    // SaveAsProposal ends its result in ".qxl", so cutting four characters cannot underflow:
    // "part.qxl" becomes "part-recovered.qxl".
    return proposal.substr(0, proposal.size() - 4) + "-recovered.qxl";
}

} // namespace qx
