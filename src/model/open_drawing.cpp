// Opening and saving the current drawing by file kind.
#include "open_drawing.h"

#include "native_file.h"
#include "open_foreign.h"
#include "text_util.h"
#include "wxz_file.h"

namespace qx {

DrawingKind KindOfPath(const std::string& path)
{
    if (HasNativeExtension(path)) return DrawingKind::Native;
    if (EndsWithNoCase(path, ".wxz")) return DrawingKind::Wxz;
    return DrawingKind::Other;
}

ReadResult OpenDrawing(Drawing& d, MachineSettings& m, const dqkLaser& lib, const std::filesystem::path& path)
{
    ReadResult result;
    const DrawingKind kind = KindOfPath(path.string());
    if (kind == DrawingKind::Other && ForeignKindOfPath(path.string()) == ForeignKind::Unknown) {
        result.Stop(ReadStatus::NotThisFormat, "not a drawing file: " + path.string());
        return result;
    }
    ResetDrawing(d);
    if (kind == DrawingKind::Other) {
        result = OpenForeign(d, m, lib, path);
    } else {
        result = kind == DrawingKind::Native ? ReadDrawing(d, path) : ReadWxz(d, m, lib, path);
    }
    RebuildLayerOrder(d);
    return result;
}

std::string SaveDrawingAs(Drawing& d, const MachineSettings& m, const std::filesystem::path& path)
{
    if (HasNativeExtension(path.string())) return WriteDrawing(d, path);
    return WriteWxz(d, m, path);
}

} // namespace qx
