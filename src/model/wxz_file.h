// The WXZ text exchange file: machine and layer parameters followed by line and polyline
// records. Every shape read lands in the mixed layer and keeps its cut layer in Layer.
#pragma once

#include "drawing.h"
#include "read_result.h"
#include "settings.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

class dqkLaser;

std::string EncodeWxz(const Drawing& d, const MachineSettings& m);
// Writes the drawing to path through a temporary file; returns "" or what went wrong.
std::string WriteWxz(const Drawing& d, const MachineSettings& m, const std::filesystem::path& path);

// Appends the file's shapes to the drawing and takes its header into the layer parameters,
// extents, closure compensation and home position. A line that is not a number ends the read
// with status Partial; shapes read before it stay. The new shapes are normalised.
ReadResult ReadWxzText(Drawing& d, MachineSettings& m, const dqkLaser& lib, std::string_view text);
ReadResult ReadWxz(Drawing& d, MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path);

} // namespace qx
