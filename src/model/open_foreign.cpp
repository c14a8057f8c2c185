// Opening foreign files: dispatch to the library's readers by the path's last three letters,
// then normalisation and layer lists as for any opened drawing.
#include "open_foreign.h"

#include "extents.h"
#include "file_io.h"
#include "text_util.h"

namespace qx {

// Reads DXF, PLT, DST and BMP files through the library and fits the outcome into the drawing.
// ReadForeign loads the file, picks the library call by the path's ending and converts the
// library's result, placing the operator message ahead of the others. OpenForeign builds on it
// with the steps an opened drawing needs: optional DST smoothing, normalising, reloading layer
// parameters, then either optimising the order or taking over the new layer lists.
ReadResult FromImport(const ImportResult& r)
{
    ReadResult out;
    switch (r.status) {
    case ImportStatus::Complete: out.status = ReadStatus::Complete; break;
    case ImportStatus::Partial: out.status = ReadStatus::Partial; break;
    case ImportStatus::Refused: out.status = ReadStatus::NotThisFormat; break;
    case ImportStatus::CannotOpen: out.status = ReadStatus::CannotOpen; break;
    }
    if (!r.operatorMessage.empty()) out.messages.push_back(r.operatorMessage);
    out.messages.insert(out.messages.end(), r.messages.begin(), r.messages.end());
    return out;
}

namespace {

// Adds the bitmap of bytes as the next bitmap object, on engraving layer 8.
ReadResult OpenBitmap(Drawing& d, const dqkLaser& lib, std::span<const std::byte> bytes)
{
    // Slot 0 serves as scratch space, so a bitmap turned down after its header is read leaves the
    // count and the lists unchanged.
    bmpEngraving& scratch = d.BmpList[0];
    const ImportResult info = lib.GetBitmapInfo(bytes, scratch);
    if (scratch.PSW != 0) return FromImport(info);

    d.BmpCount += 1;
    // One more than the count because of the scratch slot: the first bitmap sits at index 1.
    d.BmpList.resize(static_cast<size_t>(d.BmpCount) + 1);
    bmpEngraving& b = d.BmpList[static_cast<size_t>(d.BmpCount)];
    // Copied by index rather than through scratch, because the resize may have moved the elements
    // and left that reference dangling.
    b = d.BmpList[0];
    b.Layer = FirstEngravingLayer;
    b.Color = FirstEngravingLayer;
    // Places the bitmap at the minimum corner of the drawing's extents.
    b.spX = d.DrawSize.minx;
    b.spY = d.DrawSize.miny;
    d.SelEngList[0] = d.BmpCount;
    // Bitmaps share the engraving lists with vector objects and are told apart by sign: bitmap 2
    // is entered as -2, vector object 2 as 2.
    AddToLayer(d, FirstEngravingLayer, -d.BmpCount);
    return FromImport(lib.LoadBmp(bytes, b));
}

} // namespace

ForeignKind ForeignKindOfPath(const std::string& path)
{
    // The endings are compared without a dot.
    if (EndsWithNoCase(path, "dxf")) return ForeignKind::Dxf;
    if (EndsWithNoCase(path, "plt")) return ForeignKind::Plt;
    if (EndsWithNoCase(path, "dst")) return ForeignKind::Dst;
    if (EndsWithNoCase(path, "bmp")) return ForeignKind::Bmp;
    return ForeignKind::Unknown;
}

ReadResult ReadForeign(Drawing& d, const dqkLaser& lib, const std::filesystem::path& path, ReaderProgress* progress)
{
    ReadResult result;
    const ForeignKind kind = ForeignKindOfPath(path.string());
    if (kind == ForeignKind::Unknown) {
        result.Stop(ReadStatus::NotThisFormat, "not a file kind this program reads: " + path.string());
        return result;
    }
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        result.Stop(ReadStatus::CannotOpen, "cannot read " + path.string());
        return result;
    }
    switch (kind) {
    case ForeignKind::Dxf: return FromImport(lib.opendxf(*bytes, d.PolyLines, d.PolyCount, progress));
    case ForeignKind::Plt: return FromImport(lib.Openplt(*bytes, d.PolyLines, d.PolyCount, progress));
    case ForeignKind::Dst: return FromImport(lib.openDST(*bytes, d.PolyLines, d.PolyCount, progress));
    case ForeignKind::Bmp: return OpenBitmap(d, lib, *bytes);
    case ForeignKind::Unknown: break;
    }
    return result;
}

ReadResult OpenForeign(Drawing& d, const MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path,
                       const ForeignHooks& hooks)
{
    // Polylines numbered above this value came from the file.
    const int32_t before = d.PolyCount;
    ReadResult result = ReadForeign(d, lib, path, hooks.Progress);
    // Comes before normalising, which then works on the smoothed outlines.
    if (ForeignKindOfPath(path.string()) == ForeignKind::Dst && m.System.DstSmooth != 0 && hooks.SmoothAll)
        hooks.SmoothAll(d);
    // Nothing was added, as with a bitmap or a failed read, so the layer parameters and lists stay
    // as they are.
    if (d.PolyCount == before) return result;

    NormalizePolyLines(d, before + 1, d.DrawSize);
    if (hooks.ReloadLayerPara) hooks.ReloadLayerPara(d.LayerPara);
    if (m.System.OpenOrder == 1 && hooks.OptimiseOrder) {
        hooks.OptimiseOrder(d);
    } else {
        // Replaces the lists instead of appending, as an opened file is the whole drawing. The new
        // lists are then emptied so that a later import starts from none.
        d.LayerIndex = d.NewLayerIndex;
        d.NewLayerIndex = Drawing::EmptyLists();
    }
    return result;
}

} // namespace qx
