// Opening a drawing file as the current drawing: reset, read by extension, rebuild the layer
// order. Shared by the program and the batch tool.
#pragma once

#include "drawing.h"
#include "open_foreign.h"
#include "read_result.h"
#include "settings.h"

#include <filesystem>
#include <string>

namespace qx {

class dqkLaser;

enum class DrawingKind { Native, Wxz, Other };

// The reader a path goes to, decided by its extension in any case.
DrawingKind KindOfPath(const std::string& path);

// Resets the drawing and reads a .qxl, .wxz or foreign (DXF, PLT, DST, BMP: OpenForeign) file into
// it; the layer order is rebuilt from the lists read. Other kinds are refused with NotThisFormat
// and leave the drawing as it was.
ReadResult OpenDrawing(Drawing& d, MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path,
                       const ForeignHooks& hooks = {});

// Reads a file of any supported kind into the current drawing: the new polylines become the
// selection and are normalised (their extents go to selectionExtents); except for .qxl and
// .wxz files, which enter their own lists, they join the end of their layers' lists (or go
// through the optimiser when OpenOrder is 1). Nothing is added for other kinds.
ReadResult ImportDrawing(Drawing& d, MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path,
                         const ForeignHooks& hooks, zSize& selectionExtents);

// Writes the drawing as .qxl when the name ends in "QXL" (any case), else as WXZ.
std::string SaveDrawingAs(Drawing& d, const MachineSettings& m, const std::filesystem::path& path);

} // namespace qx
