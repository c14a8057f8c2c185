// Engraving objects on the drawing and the bitmap properties.
#include "engraving_objects.h"

#include "dqk_laser.h"
#include "extents.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>

namespace qx {

void LibraryScanLines::CreateEngraving(std::vector<EngravingLine>& lines, int32_t& lineCount, EngravingTag& tag,
                                       std::vector<zPolyLine>& polyLines, double spacingMm)
{
    lib_.CreateEngraving(lines, lineCount, tag, polyLines, spacingMm);
}

double EngravingSpacing(const Drawing& d, const MachineSettings& m, int layer)
{
    return d.LayerPara[static_cast<size_t>(layer)].PauseOrDensity * m.MmPerPulseY();
}

EngravingOutcome CreateEngravingObject(Drawing& d, const MachineSettings& m, int layer, ScanLineMaker& scanLines)
{
    if (d.SelCount <= 0) return EngravingOutcome::NothingSelected;
    const double spacing = EngravingSpacing(d, m, layer);
    // A missing step count makes the spacing infinite or undefined: as good as zero.
    if (!(spacing > 0) || !std::isfinite(spacing)) return EngravingOutcome::ZeroDensity;

    EngravingTag tag;
    tag.Layer = tag.Color = static_cast<uint8_t>(layer);
    tag.PSW = 0;
    tag.Index.assign(d.SelList.begin(), d.SelList.begin() + 1 + d.SelCount);
    tag.Index[0] = 0;
    tag.Count = d.SelCount;
    d.EngTagCount += 1;
    d.EngTags.resize(static_cast<size_t>(d.EngTagCount));
    d.EngTags.push_back(std::move(tag));
    const int32_t number = d.EngTagCount;

    d.EngLineCount = 0; // a maker that finds nothing to do may leave the count alone
    scanLines.CreateEngraving(d.EngLines, d.EngLineCount, d.EngTags[static_cast<size_t>(number)], d.PolyLines, spacing);
    if (d.EngLineCount <= 0) {
        d.EngTags.pop_back();
        d.EngTagCount -= 1;
        ClearSelection(d);
        return EngravingOutcome::NoScanLines;
    }
    // Shield the outlines (they are engraved, not cut), then the selection goes.
    for (int32_t k = 1; k <= d.SelCount; ++k) {
        const int32_t n = d.SelList[static_cast<size_t>(k)];
        if (n >= 1 && n <= d.PolyCount) d.Poly(n).PSW |= psw::Shielded;
    }
    ClearSelection(d);
    AddToLayer(d, layer, number);
    RebuildLayerOrder(d);
    return EngravingOutcome::Created;
}

bool DeleteEngravingObjects(Drawing& d)
{
    if (d.SelEngCount <= 0) return false;
    for (int32_t k = 1; k <= d.SelEngCount && k < static_cast<int32_t>(d.SelEngList.size()); ++k) {
        const int32_t e = d.SelEngList[static_cast<size_t>(k)];
        if (e > 0 && e <= d.EngTagCount) {
            EngravingTag& tag = d.EngTags[static_cast<size_t>(e)];
            for (int32_t i = 1; i <= tag.Count && i < static_cast<int32_t>(tag.Index.size()); ++i) {
                const int32_t n = tag.Index[static_cast<size_t>(i)];
                if (n < 1 || n > d.PolyCount) continue;
                zPolyLine& p = d.Poly(n);
                p.PSW &= static_cast<uint8_t>(~(psw::Outline | psw::Shielded));
                p.Layer &= 15;
                // Drawn with its cut layer's pen again (a selected shape keeps the selection pen).
                if ((p.PSW & psw::Selected) == 0) p.Color = ColorFromLayer(p.Layer);
            }
            tag.PSW |= psw::Deleted;
            tag.Index.assign(1, 0);
            tag.Count = 0;
            if (IsEngravingLayer(tag.Layer)) PackLayerList(d, tag.Layer);
        } else if (e < 0 && -e <= d.BmpCount) {
            bmpEngraving& bmp = d.BmpList[static_cast<size_t>(-e)];
            bmp.PSW |= psw::Deleted;
            if (IsEngravingLayer(bmp.Layer)) PackLayerList(d, bmp.Layer);
        }
    }
    RebuildLayerOrder(d);
    ClearSelection(d);
    return true;
}

std::vector<PreviewSegment> EngravingPreview(const Drawing& d, const EngravingTag& tag, double spacingMm, double viewScale,
                                             double viewOriginX, double viewOriginY)
{
    auto pixel = [](double v) -> int64_t {
        if (!(std::fabs(v) < 1e15)) return 0;
        return static_cast<int64_t>(std::nearbyint(v));
    };
    std::vector<PreviewSegment> out;
    const int32_t last = std::min<int32_t>(d.EngLineCount, static_cast<int32_t>(d.EngLines.size()) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        const EngravingLine& line = d.EngLines[static_cast<size_t>(i)];
        if (line.pCount <= 0) continue;
        const int64_t row = pixel(viewOriginY - std::nearbyint(viewScale * tag.miny) - viewScale * i * spacingMm);
        for (size_t k = 1; k <= static_cast<size_t>(line.pCount) && k < line.pX.size(); k += 2) {
            out.push_back(PreviewSegment{row, pixel(viewOriginX + viewScale * line.pX[k - 1]), pixel(viewOriginX + viewScale * line.pX[k])});
        }
    }
    return out;
}

bool ChooseBitmapForProperties(Drawing& d)
{
    if (d.SelEngCount <= 0) return false;
    if (d.SelEngList.empty()) d.SelEngList.assign(1, 0);
    d.SelEngList[0] = 0;
    for (int32_t k = 1; k <= d.SelEngCount && k < static_cast<int32_t>(d.SelEngList.size()); ++k) {
        if (d.SelEngList[static_cast<size_t>(k)] < 0) {
            d.SelEngList[0] = -d.SelEngList[static_cast<size_t>(k)];
            break;
        }
    }
    return true;
}

namespace {

const bmpEngraving* OpenBitmap(const Drawing& d, int32_t n)
{
    if (n <= 0 || n > d.BmpCount) return nullptr;
    return &d.BmpList[static_cast<size_t>(n)];
}

std::optional<std::string> SizeTyped(const Drawing& d, BitmapProperties& p, bool widthTyped)
{
    const std::optional<double> v = ParseNumber(widthTyped ? p.width : p.height);
    if (!v || !(*v > 0)) return std::string(SizeMustBePositiveText);
    const bmpEngraving* bmp = OpenBitmap(d, p.bitmap);
    if (p.keepRatio && bmp != nullptr) {
        // The ratio of the stored record; the box is off meanwhile so the two boxes do not
        // keep updating each other.
        p.keepRatio = false;
        if (widthTyped && bmp->beWidth != 0) p.height = FormatNumber(*v * bmp->beHeight / bmp->beWidth);
        if (!widthTyped && bmp->beHeight != 0) p.width = FormatNumber(*v * bmp->beWidth / bmp->beHeight);
        p.keepRatio = true;
    }
    return std::nullopt;
}

} // namespace

BitmapProperties LoadBitmapProperties(const Drawing& d)
{
    BitmapProperties p;
    p.bitmap = d.SelEngList.empty() ? 0 : d.SelEngList[0];
    const bmpEngraving* bmp = OpenBitmap(d, p.bitmap);
    if (bmp == nullptr) return p;
    p.width = FormatNumber(bmp->beWidth);
    p.height = FormatNumber(bmp->beHeight);
    p.x = FormatNumber(bmp->spX);
    p.y = FormatNumber(bmp->spY);
    p.engravingLayer = IsEngravingLayer(bmp->Layer) ? bmp->Layer - FirstEngravingLayer : 0;
    p.cutLayer = bmp->CLayer & 7;
    p.frameCut = (bmp->PSW & psw::FrameCut) != 0;
    p.positive = (bmp->PSW & psw::Positive) != 0;
    return p;
}

std::optional<std::string> BitmapWidthTyped(const Drawing& d, BitmapProperties& p) { return SizeTyped(d, p, true); }
std::optional<std::string> BitmapHeightTyped(const Drawing& d, BitmapProperties& p) { return SizeTyped(d, p, false); }

void StoreBitmapProperties(Drawing& d, const BitmapProperties& p)
{
    if (p.bitmap > 0 && p.bitmap <= d.BmpCount) {
        bmpEngraving& bmp = d.BmpList[static_cast<size_t>(p.bitmap)];
        bmp.beHeight = ParseNumber(p.height).value_or(bmp.beHeight);
        bmp.beWidth = ParseNumber(p.width).value_or(bmp.beWidth);
        bmp.Layer = bmp.Color = static_cast<uint8_t>(FirstEngravingLayer + std::clamp(p.engravingLayer, 0, 2));
        bmp.CLayer = static_cast<uint8_t>(std::clamp(p.cutLayer, 0, 7));
        bmp.PSW = static_cast<uint8_t>((bmp.PSW & ~(psw::FrameCut | psw::Positive)) | (p.frameCut ? psw::FrameCut : 0) |
                                       (p.positive ? psw::Positive : 0));
        bmp.spX = ParseNumber(p.x).value_or(bmp.spX);
        bmp.spY = ParseNumber(p.y).value_or(bmp.spY);
        CalcDrawSize(d);
    }
    CloseBitmapProperties(d);
}

void CloseBitmapProperties(Drawing& d)
{
    if (d.SelEngList.empty()) d.SelEngList.assign(1, 0);
    d.SelEngList[0] = 0;
}

} // namespace qx
