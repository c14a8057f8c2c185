// Opening and saving the current drawing by file kind.
#include "open_drawing.h"

#include "extents.h"
#include "native_file.h"
#include "open_foreign.h"
#include "text_util.h"
#include "wxz_file.h"

namespace qx {

// Sends a path to the native, WXZ or foreign reader by its ending, and a save to the native or WXZ
// writer. Opening empties the drawing before reading; importing keeps the contents and treats
// polylines numbered from the old count plus one as the new ones. After either kind of read, the
// layer order is rebuilt from the lists.
DrawingKind KindOfPath(const std::string& path)
{
    if (HasNativeExtension(path)) return DrawingKind::Native;
    if (EndsWithNoCase(path, ".wxz")) return DrawingKind::Wxz;
    return DrawingKind::Other;
}

ReadResult OpenDrawing(Drawing& d, MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path,
                       const ForeignHooks& hooks)
{
    ReadResult result;
    const DrawingKind kind = KindOfPath(path.string());
    // Tested before the reset, so a wrong file name does not cost the user the current drawing.
    if (kind == DrawingKind::Other && ForeignKindOfPath(path.string()) == ForeignKind::Unknown) {
        result.Stop(ReadStatus::NotThisFormat, "not a drawing file: " + path.string());
        return result;
    }
    ResetDrawing(d);
    if (kind == DrawingKind::Other) {
        result = OpenForeign(d, m, lib, path, hooks);
    } else {
        result = kind == DrawingKind::Native ? ReadDrawing(d, path) : ReadWxz(d, m, lib, path);
    }
    RebuildLayerOrder(d);
    return result;
}

ReadResult ImportDrawing(Drawing& d, MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path,
                         const ForeignHooks& hooks, zSize& selectionExtents)
{
    const DrawingKind kind = KindOfPath(path.string());
    // Must be taken before reading: it is the only thing that tells new polylines from old.
    const int32_t first = d.PolyCount + 1;
    ClearSelection(d);
    ReadResult result;
    switch (kind) {
    case DrawingKind::Native: result = ReadDrawing(d, path); break;
    case DrawingKind::Wxz: result = ReadWxz(d, m, lib, path); break;
    case DrawingKind::Other: result = ReadForeign(d, lib, path, hooks.Progress); break;
    }
    // A bitmap adds no polylines, so there is nothing to select or normalise, yet its entry on
    // layer 8 still calls for a new layer order.
    if (d.PolyCount < first) {
        RebuildLayerOrder(d);
        return result;
    }
    for (int32_t n = first; n <= d.PolyCount; ++n) {
        if (IsLivePoly(d, n)) SelectPolyLine(d, n);
    }
    NormalizePolyLines(d, first, selectionExtents);
    if (kind == DrawingKind::Other) {
        if (m.System.OpenOrder == 1 && hooks.OptimiseOrder) {
            hooks.OptimiseOrder(d);
        } else {
            // New entries go behind the existing ones: a layer with 5 old and 3 added polylines
            // keeps its 5 in front.
            for (int layer = 0; layer < LayerCount; ++layer) {
                const LayerList& added = d.NewLayerIndex[static_cast<size_t>(layer)];
                for (int32_t i = 1; i <= added[0]; ++i) AddToLayer(d, layer, added[static_cast<size_t>(i)]);
            }
        }
    }
    // Cleared on every path that gets here, so a later import does not add these numbers again.
    d.NewLayerIndex = Drawing::EmptyLists();
    WidenDrawSize(d, selectionExtents);
    RebuildLayerOrder(d);
    return result;
}

std::string SaveDrawingAs(Drawing& d, const MachineSettings& m, const std::filesystem::path& path)
{
    if (HasNativeExtension(path.string())) return WriteDrawing(d, path);
    return WriteWxz(d, m, path);
}

} // namespace qx
