// Hand-over message between a second start and the running instance.
#include "hand_over.h"

#include "text_util.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

constexpr std::string_view LeadIn = "OPEN\t";

} // namespace

std::string EncodeHandOver(const std::string& absolutePath) { return std::string(LeadIn) + absolutePath + "\n"; }

std::optional<std::string> DecodeHandOver(std::string_view message)
{
    if (message.size() > MaxHandOverBytes || !message.starts_with(LeadIn) || !message.ends_with('\n'))
        return std::nullopt;
    // The checks above guarantee at least six characters, the five of the lead-in and the line
    // feed, so this length cannot wrap. "OPEN\t/a.qxl\n" has twelve and leaves the six of
    // "/a.qxl".
    const std::string_view path = message.substr(LeadIn.size(), message.size() - LeadIn.size() - 1);
    if (path.find('\n') != std::string_view::npos || path.find('\0') != std::string_view::npos) return std::nullopt;
    if (path.empty()) return std::string();
    if (path.front() != '/' || !EndsWithNoCase(path, "QXL")) return std::nullopt;
    return std::string(path);
}

std::string HandOverPath(const std::string& commandLineDrawing, const std::filesystem::path& workingDir)
{
    if (commandLineDrawing.empty()) return {};
    const std::filesystem::path p(commandLineDrawing);
    // "../b.qxl" started from /work/a becomes "/work/b.qxl". The normalising works on the text
    // alone and does not consult the disk.
    return (p.is_absolute() ? p : workingDir / p).lexically_normal().string();
}

bool IsPrivateFolder(const std::filesystem::path& dir)
{
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link to a folder is refused by the S_ISDIR
    // test. For the mode, 0750 & 077 leaves 050 and is refused too.
    if (::lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace qx
