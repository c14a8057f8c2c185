// Fuzz target: the native drawing reader, into an empty drawing and as an import.
#include "native_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
    qx::Drawing d;
    qx::ReadDrawing(d, bytes);
    qx::ReadDrawing(d, bytes); // again, as an import into a drawing that has shapes
    qx::RebuildLayerOrder(d);
    qx::EncodeDrawing(d);
    return 0;
}
