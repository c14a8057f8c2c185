// Reading DXF, plot, stitch and bitmap files into a drawing that has just been reset, and
// preparing the shapes read as Open does.
#pragma once

#include "dqk_laser.h"
#include "drawing.h"
#include "read_result.h"
#include "settings.h"

#include <filesystem>
#include <functional>

namespace qx {

// What the layers above the model add to opening a foreign file. Every member may be empty.
struct ForeignHooks {
    // The cut-order optimiser: fills LayerIndex from the new polylines when OpenOrder is 1.
    // Without it the source order is kept.
    std::function<void(Drawing&)> OptimiseOrder;
    // Smoothing of every polyline, run after a DST file when DST auto-smoothing is on.
    std::function<void(Drawing&)> SmoothAll;
    // Re-reads LayerPara from the layer parameter file.
    std::function<void(LayerParams&)> ReloadLayerPara;
    // Hears the running polyline count while a file is read.
    ReaderProgress* Progress = nullptr;
};

// The library reports in its own ImportResult (it knows nothing of the program); this is the one
// translation into the program's ReadResult: Refused becomes NotThisFormat, and the operator
// text, when there is one, becomes the first message.
ReadResult FromImport(const ImportResult& r);

// The reader for a path, by its last three letters in any case.
enum class ForeignKind { Dxf, Plt, Dst, Bmp, Unknown };
ForeignKind ForeignKindOfPath(const std::string& path);

// Appends the shapes (or the bitmap) of a DXF, plot, stitch or bitmap file to d without any
// preparation: the readers' dispatch shared by opening and importing.
ReadResult ReadForeign(Drawing& d, const dqkLaser& lib, const std::filesystem::path& path, ReaderProgress* progress);

// Reads path into d (already reset): shapes go through NormalizePolyLines into the layer lists
// in source order (or the optimiser's); a bitmap becomes BmpList slot 1 on engraving layer 8 with
// its lower-left corner at the drawing's lower-left corner. A file of another kind adds nothing
// (NotThisFormat). The library's text for the operator, when there is one, is the first message.
ReadResult OpenForeign(Drawing& d, const MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path,
                       const ForeignHooks& hooks = {});

} // namespace qx
