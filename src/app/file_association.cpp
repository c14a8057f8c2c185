// .qxl file association through XDG files.
#include "file_association.h"

#include "file_io.h"

#include <cstdlib>

namespace qx {

namespace {

// Writes text to path unless the file already holds exactly that; true when written.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& text)
{
    // The comparison is byte for byte. A file that cannot be read yields no old contents, counts
    // as different and goes on to the write.
    if (const auto old = ReadWholeFile(path);
        old && std::string(reinterpret_cast<const char*>(old->data()), old->size()) == text)
        return false;
    // The error code keeps create_directories from throwing. A folder that could not be made is
    // left to show up in the write, whose empty result is taken as success.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return WriteFileAtomically(path, std::as_bytes(std::span(text.data(), text.size()))).empty();
}

// Quotes a path for a desktop entry's Exec key.
std::string ExecQuoted(const std::string& path)
{
    std::string out = "\"";
    for (char c : path) {
        // These four characters keep a special meaning inside double quotes, so each gets a
        // backslash: /opt/a$b becomes "/opt/a\$b". Spaces need none, as the quotes cover them.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::filesystem::path XdgDataHome()
{
    // A relative value is passed over as if unset, because the XDG rules accept absolute paths
    // only. With HOME unset or empty too, the result is an empty path, which RegisterFileType
    // refuses.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
    return {};
}

bool RegisterFileType(const std::filesystem::path& dataHome, const std::filesystem::path& program)
{
    // Joined to an empty path, the targets below would be relative and land in the current working
    // folder.
    if (dataHome.empty()) return false;
    const std::string mime = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                         "  <mime-type type=\"") +
                             QxlMimeType +
                             "\">\n"
                             "    <comment>Qxlfiles</comment>\n"
                             "    <glob pattern=\"*.qxl\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n";
    // The %f stands outside the quoted program, since field codes are not to be used inside
    // quotes. The MimeType value must match the type declared in the XML above, so both come from
    // QxlMimeType.
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=QXLASER\n"
                                "Name[zh_CN]=Tavrin激光切割雕刻系统\n"
                                "Exec=" +
                                ExecQuoted(program.string()) +
                                " %f\n"
                                "MimeType=" +
                                QxlMimeType +
                                ";\n"
                                "Categories=Graphics;Engineering;\n"
                                "Terminal=false\n";
    // Both calls are made before the results are combined. Written as one || expression, a fresh
    // MIME file would skip the desktop entry.
    const bool mimeWritten = WriteIfChanged(dataHome / "mime" / "packages" / "kelmora-qxl.xml", mime);
    const bool desktopWritten = WriteIfChanged(dataHome / "applications" / "qxlaser.desktop", desktop);
    return mimeWritten || desktopWritten;
}

} // namespace qx
