// .qxl file association through XDG files.
#include "file_association.h"

#include "file_io.h"

#include <cstdlib>
#include <sstream>

namespace qx {

namespace {

namespace fs = std::filesystem;

// Writes text to path unless the file already holds exactly that; true when written.
bool WriteIfChanged(const fs::path& path, const std::string& text)
{
    // The comparison covers the whole file byte for byte, so any change to the generated text,
    // even a space, makes the next registration rewrite the file. A file that can't be read counts
    // as different and goes on to the write.
    if (const auto old = ReadWholeFile(path);
        old && std::string(reinterpret_cast<const char*>(old->data()), old->size()) == text)
        return false;
    // The error code is not looked at: if the folder could not be made, the write below fails too
    // and returns a problem text, which turns into false. Callers therefore get false both for
    // "already up to date" and for "failed".
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return WriteFileAtomically(path, std::as_bytes(std::span(text.data(), text.size()))).empty();
}

// The Exec key's program: a bare name stays as it is, a path is quoted with the characters that
// a quoted argument escapes; '%' is doubled so it is not taken for a field code.
std::string ExecProgram(const std::string& program)
{
    // '%' and '=' are in the set too, so a name holding one of them is quoted although it has no
    // space.
    const bool plain = program.find_first_of(" \t\"'`$\\%;&|<>()*?#~=") == std::string::npos;
    if (plain) return program;
    std::string out = "\"";
    for (char c : program) {
        // Two layers of escaping are undone by the reader, so '$' needs two backslashes in the
        // file: /opt/a$b becomes "/opt/a\\$b", the string rule reduces that to \$, and the quoting
        // rule to $.
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        // With the character itself added below, one backslash becomes four: four, then two, then
        // one on reading.
        if (c == '\\') out += "\\\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// The first argument of an Exec value: the string escapes undone first, then the quoting of
// the argument, then the doubled '%'.
std::string ExecFirstArgument(const std::string& exec)
{
    std::string value;
    for (size_t i = 0; i < exec.size(); ++i) {
        // This pass must come before the quote handling, since it halves the backslashes
        // ExecProgram doubled for it. A backslash at the very end has nothing to escape and is
        // kept.
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char c = exec[++i];
            value += c == 's' ? ' ' : c == 't' ? '\t' : c;
        } else {
            value += exec[i];
        }
    }
    std::string arg;
    if (!value.empty() && value.front() == '"') {
        for (size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            arg += value[i];
        }
    } else {
        // Without a space, find gives npos and substr takes the whole value.
        arg = value.substr(0, value.find(' '));
    }
    std::string out;
    for (size_t i = 0; i < arg.size(); ++i) {
        out += arg[i];
        // Skipping the second sign turns "%%" into "%"; a single '%' stays as it is.
        if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%') ++i;
    }
    return out;
}

// The value of key in the [Desktop Entry] group of an entry's text.
std::string EntryValue(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        // Any other group header switches matching off again, so an Exec in a later action group
        // is not mistaken for the main one.
        if (!line.empty() && line.front() == '[') inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    return {};
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // Compares the files themselves rather than the path texts, so a symbolic link to the program
    // matches. A path that can't be resolved gives false instead of an exception.
    return fs::equivalent(a, b, ec);
}

} // namespace

fs::path XdgDataHome()
{
    // A relative value is ignored and HOME is tried next. With neither usable the result is empty,
    // which RegisterFileType refuses and InstalledEntryRuns skips.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share";
    return {};
}

std::vector<fs::path> XdgDataDirs()
{
    std::vector<fs::path> dirs;
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::istringstream in(value && *value ? value : "/usr/local/share:/usr/share");
    // Empty and relative parts are dropped, and the order is kept because earlier folders take
    // precedence in InstalledEntryRuns.
    for (std::string dir; std::getline(in, dir, ':');)
        if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
    return dirs;
}

std::string MimeInfoText()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"") +
           QxlMimeType +
           "\">\n"
           "    <comment>Qxlfiles</comment>\n"
           "    <comment xml:lang=\"zh_CN\">Tavrin激光切割雕刻系统图形文件</comment>\n"
           "    <icon name=\"" +
           QxlIconName +
           "\"/>\n"
           "    <magic priority=\"60\">\n"
           "      <match type=\"string\" offset=\"0\" value=\"SLXQ\"/>\n"
           "    </magic>\n"
           "    <glob pattern=\"*.qxl\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string DesktopEntryText(const std::string& program, bool noDisplay)
{
    // The " %f" is appended after ExecProgram has run; passed through it, the '%' would be doubled
    // and no longer stand for the opened file.
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.4\n"
                       "Name=" QX_PRODUCT_NAME "\n"
                       "Name[zh_CN]=" QX_PRODUCT_NAME_ZH "\n"
                       "Exec=" +
                       ExecProgram(program) +
                       " %f\n"
                       "Icon=" +
                       AppIconName +
                       "\n"
                       "Terminal=false\n"
                       "MimeType=" +
                       QxlMimeType +
                       ";\n"
                       "Categories=Graphics;Engineering;\n";
    if (noDisplay) text += "NoDisplay=true\n";
    return text;
}

bool InstalledEntryRuns(const fs::path& program, const fs::path& dataHome, const std::vector<fs::path>& dataDirs,
                        const std::string& pathVariable)
{
    std::vector<fs::path> search{dataHome};
    search.insert(search.end(), dataDirs.begin(), dataDirs.end());
    for (const fs::path& dir : search) {
        // An empty folder would otherwise turn into a path relative to the working directory.
        if (dir.empty()) continue;
        const auto bytes = ReadWholeFile(dir / "applications" / DesktopEntryName);
        if (!bytes) continue;
        // The first entry found is the one the desktop uses; it decides.
        const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (EntryValue(text, "MimeType").find(QxlMimeType) == std::string::npos) return false;
        const std::string first = ExecFirstArgument(EntryValue(text, "Exec"));
        if (first.empty()) return false;
        // A slash means a path, compared directly; only a bare name goes through the PATH search
        // below.
        if (first.find('/') != std::string::npos) return SameFile(first, program);
        std::istringstream in(pathVariable);
        // The first folder on PATH that holds the name decides, even if a later one holds this
        // program.
        for (std::string p; std::getline(in, p, ':');)
            if (!p.empty() && fs::exists(fs::path(p) / first)) return SameFile(fs::path(p) / first, program);
        return false;
    }
    return false;
}

bool RegisterFileType(const fs::path& dataHome, const fs::path& program)
{
    if (dataHome.empty()) return false;
    // Both results are stored before they are combined: with the calls placed directly in the ||,
    // a written MIME package would skip the desktop entry.
    const bool mimeWritten = WriteIfChanged(dataHome / "mime" / "packages" / MimePackageName, MimeInfoText());
    const bool desktopWritten =
        WriteIfChanged(dataHome / "applications" / DesktopEntryName, DesktopEntryText(program.string()));
    return mimeWritten || desktopWritten;
}

} // namespace qx
