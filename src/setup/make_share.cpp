// Build step: writes the files the install ships under share/ into a staging folder — the
// default settings files, the desktop entry and the MIME package — from the same code that
// reads and registers them, so the shipped copies cannot drift from the program.
#include "file_association.h"
#include "file_io.h"
#include "settings.h"
#include "shipped_defaults.h"

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool Write(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const std::string problem = qx::WriteFileAtomically(path, std::as_bytes(std::span(text.data(), text.size())));
    if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
    return problem.empty();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SHARE-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path share = argv[1];
    const fs::path defaults = qx::ShippedDefaultsDir(share);
    std::error_code ec;
    fs::create_directories(defaults, ec);
    bool ok = qx::SaveSettings(defaults, qx::ShippedMachineSettings()).empty();
    ok = qx::WriteLayerFile(defaults, qx::DefaultLayerParams()).empty() && ok;
    ok = Write(share / "applications" / qx::DesktopEntryName, qx::DesktopEntryText("QXLASER")) && ok;
    ok = Write(share / "mime" / "packages" / qx::MimePackageName, qx::MimeInfoText()) && ok;
    if (!ok) std::fprintf(stderr, "could not write the shipped files under %s\n", share.c_str());
    return ok ? 0 : 1;
}
