// The native drawing file (.qxl): layer parameters, extents, layer order, live polylines in
// their cutting order, mixed-layer membership and vector engraving objects.
#pragma once

#include "drawing.h"
#include "read_result.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qx {

inline constexpr int NativeHeaderBytes = 499;     // object records start here
inline constexpr int16_t NativeStartPosition = 500; // 1-based position written in the header
inline constexpr uint32_t NativeEndMarker = 0x454E4400; // 0, "D", "N", "E"

class ByteWriter;

// Encodes the drawing. Clears the selection first so no selection state is stored.
void EncodeDrawing(Drawing& d, ByteWriter& w);
std::vector<std::byte> EncodeDrawing(Drawing& d);

// Writes the drawing to path through a temporary file; returns "" or what went wrong.
std::string WriteDrawing(Drawing& d, const std::filesystem::path& path);

// Appends the file's contents to the drawing. Layer parameters, extents and layer order are taken
// only when the drawing is empty. Records cut off by the end of the data are dropped.
ReadResult ReadDrawing(Drawing& d, std::span<const std::byte> bytes);
ReadResult ReadDrawing(Drawing& d, const std::filesystem::path& path);

// A path names a native drawing when its last three letters are "QXL" in any case.
bool HasNativeExtension(const std::string& path);

} // namespace qx
