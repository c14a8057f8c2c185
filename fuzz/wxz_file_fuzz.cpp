// Fuzz target: the WXZ text reader.
#include "dqk_laser.h"
#include "wxz_file.h"

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as WXZ text into a new drawing with default settings, then encodes
// whatever the reader left in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qx::Drawing d;
    qx::MachineSettings m;
    qx::ApplySettingDefaults(m);
    qx::dqkLaser lib;
    lib.minLine = 0.0064f;
    qx::ReadWxzText(d, m, lib, std::string_view(reinterpret_cast<const char*>(data), size));
    qx::EncodeWxz(d, m);
    return 0;
}
