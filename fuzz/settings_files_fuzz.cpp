// Fuzz target: the settings readers, fed the same bytes as every settings file.
#include "dqk_laser.h"
#include "drawing.h"
#include "file_io.h"
#include "settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A private folder for the settings files, removed when the program ends.
struct FuzzDir {
    std::filesystem::path path;
    FuzzDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~FuzzDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzDir fuzzDir;
    const std::filesystem::path& dir = fuzzDir.path;
    const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
    for (const char* name : {qx::LayerFileName, qx::SettingsFileName, qx::LimitsFileName, qx::FactoryFileName})
        qx::WriteFileAtomically(dir / name, bytes);
    qx::Drawing d;
    qx::MachineSettings m;
    qx::dqkLaser lib;
    qx::ReadLayerFile(dir, d.LayerPara);
    qx::LoadSettings(dir, d, m, lib);
    qx::ReadFactory(dir, d.LayerPara, m);
    return 0;
}
