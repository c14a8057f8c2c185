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

// On these layers PauseOrDensity is used as a step count along Y, so the spacing is steps times mm
// per step: 5 steps of 0.01 mm give 0.05 mm. The result can be zero, infinite or NaN and layer is
// not range-checked, so callers test the spacing and pass a valid layer.
double EngravingSpacing(const Drawing& d, const MachineSettings& m, int layer)
{
    return d.LayerPara[static_cast<size_t>(layer)].PauseOrDensity * m.MmPerPulseY();
}

// Turns the selected shapes into one tag. The tag is stored in EngTags before the scan lines are
// made, and taken off again if none come back. The shapes are shielded and the layer list is
// extended only after success, so a failed attempt changes neither. Apart from the two early
// returns, every path clears the selection.
EngravingOutcome CreateEngravingObject(Drawing& d, const MachineSettings& m, int layer, ScanLineMaker& scanLines)
{
    if (d.SelCount <= 0) return EngravingOutcome::NothingSelected;
    const double spacing = EngravingSpacing(d, m, layer);
    // A missing step count makes the spacing infinite or undefined: as good as zero.
    if (!(spacing > 0) || !std::isfinite(spacing)) return EngravingOutcome::ZeroDensity;

    // A shape that already outlines a live object stays with it: two objects never share one.
    std::vector<bool> owned(static_cast<size_t>(d.PolyCount) + 1, false);
    // Slot 0 is unused in these lists, hence loops from 1. The bound on Index.size() guards
    // against a Count larger than its list.
    for (int32_t t = 1; t <= d.EngTagCount; ++t) {
        const EngravingTag& live = d.EngTags[static_cast<size_t>(t)];
        if (live.PSW & psw::Deleted) continue;
        for (int32_t i = 1; i <= live.Count && i < static_cast<int32_t>(live.Index.size()); ++i) {
            const int32_t n = live.Index[static_cast<size_t>(i)];
            if (n >= 1 && n <= d.PolyCount) owned[static_cast<size_t>(n)] = true;
        }
    }
    EngravingTag tag;
    tag.Layer = tag.Color = static_cast<uint8_t>(layer);
    tag.PSW = 0;
    for (int32_t k = 1; k <= d.SelCount; ++k) {
        const int32_t n = d.SelList[static_cast<size_t>(k)];
        // Stale or out-of-range numbers and shapes already owned by a live object are dropped
        // silently; the rest still form the object.
        if (n >= 1 && n <= d.PolyCount && !owned[static_cast<size_t>(n)]) tag.Index.push_back(n);
    }
    // Count leaves out slot 0, which must already exist in a new tag's Index: selecting shapes 4
    // and 7 gives {0, 4, 7} and Count 2.
    tag.Count = static_cast<int32_t>(tag.Index.size()) - 1;
    if (tag.Count == 0) {
        ClearSelection(d);
        return EngravingOutcome::NoScanLines;
    }
    d.EngTagCount += 1;
    // Makes push_back land exactly at index EngTagCount, whatever size the vector had. When the
    // count goes from 2 to 3, slots 0 to 2 remain and the new tag becomes number 3.
    d.EngTags.resize(static_cast<size_t>(d.EngTagCount));
    d.EngTags.push_back(std::move(tag));
    const int32_t number = d.EngTagCount;

    d.EngLineCount = 0; // a maker that finds nothing to do may leave the count alone
    scanLines.CreateEngraving(d.EngLines, d.EngLineCount, d.EngTags[static_cast<size_t>(number)], d.PolyLines, spacing);
    if (d.EngLineCount <= 0) {
        // Takes back both the tag and the count, so that numbers and vector stay in step.
        d.EngTags.pop_back();
        d.EngTagCount -= 1;
        ClearSelection(d);
        return EngravingOutcome::NoScanLines;
    }
    // Shield the outlines (they are engraved, not cut), then the selection goes.
    const EngravingTag& made = d.EngTags[static_cast<size_t>(number)];
    for (int32_t k = 1; k <= made.Count; ++k) d.Poly(made.Index[static_cast<size_t>(k)]).PSW |= psw::Shielded;
    ClearSelection(d);
    AddToLayer(d, layer, number);
    RebuildLayerOrder(d);
    return EngravingOutcome::Created;
}

// Objects are flagged as deleted and stay in their arrays, so the numbers held in layer lists and
// selections keep their meaning. A positive selection entry is a tag number, a negative one is a
// bitmap number with its sign turned; 0 and out-of-range entries are ignored.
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
                // Keeps the low four bits as the cut layer, so 0x23 becomes 3. This has to come
                // before ColorFromLayer, which takes the reduced value.
                p.Layer &= 15;
                // Drawn with its cut layer's pen again (a selected shape keeps the selection pen).
                if ((p.PSW & psw::Selected) == 0) p.Color = ColorFromLayer(p.Layer);
            }
            tag.PSW |= psw::Deleted;
            // With the list back to its unused slot 0, the dead tag no longer refers to any shape,
            // and those shapes can join a new object.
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
        // Written as a negated comparison so that NaN is caught as well as huge values; converting
        // either to int64_t would be undefined.
        if (!(std::fabs(v) < 1e15)) return 0;
        return static_cast<int64_t>(std::nearbyint(v));
    };
    std::vector<PreviewSegment> out;
    // EngLineCount is taken as the last index, since lines are counted from 0, and is limited to
    // what the vector holds.
    const int32_t last = std::min<int32_t>(d.EngLineCount, static_cast<int32_t>(d.EngLines.size()) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        const EngravingLine& line = d.EngLines[static_cast<size_t>(i)];
        if (line.pCount <= 0) continue;
        const int64_t row = pixel(viewOriginY - std::nearbyint(viewScale * tag.miny) - viewScale * i * spacingMm);
        // pX holds crossings from index 0 and pCount is the last index, so consecutive pairs are
        // the spans: pCount 3 gives (0, 1) and (2, 3). An unpaired last crossing is not drawn.
        for (size_t k = 1; k <= static_cast<size_t>(line.pCount) && k < line.pX.size(); k += 2) {
            out.push_back(PreviewSegment{row, pixel(viewOriginX + viewScale * line.pX[k - 1]), pixel(viewOriginX + viewScale * line.pX[k])});
        }
    }
    return out;
}

namespace {

bool ValidSpacing(double spacing) { return spacing > 0 && std::isfinite(spacing); }

// Rows of a bitmap preview beyond this are not drawn (a spacing far below one pixel row).
constexpr double MaxPreviewRows = 1e6;

// Uses d.EngLines as a work area, overwriting the lines made for an earlier tag, and copies the
// spans to out in drawing coordinates. The spacing must have passed ValidSpacing.
void TagLines(Drawing& d, EngravingTag& tag, double spacing, ScanLineMaker& scanLines, std::vector<ScanSegment>& out)
{
    d.EngLineCount = 0;
    scanLines.CreateEngraving(d.EngLines, d.EngLineCount, tag, d.PolyLines, spacing);
    const int32_t last = std::min<int32_t>(d.EngLineCount, static_cast<int32_t>(d.EngLines.size()) - 1);
    for (int32_t i = 0; i <= last; ++i) {
        const EngravingLine& line = d.EngLines[static_cast<size_t>(i)];
        const double y = tag.miny + i * spacing;
        // A negative pCount is raised to 0 first; cast directly to size_t it would become a huge
        // bound.
        for (size_t k = 1; k <= static_cast<size_t>(std::max(line.pCount, 0)) && k < line.pX.size(); k += 2)
            out.push_back(ScanSegment{{line.pX[k - 1], y}, {line.pX[k], y}, tag.Color});
    }
}

// Samples the stored pixel rows at the scan spacing. With spacing 0.1 mm and 200 rows over 50 mm,
// step is 0.4, so r runs 0, 0.4, 0.8, 1.2 and reads rows 0, 0, 1, 1.
void BitmapLines(const bmpEngraving& bmp, double spacing, std::vector<ScanSegment>& out)
{
    if (bmp.biWidth <= 0 || bmp.biHeight <= 0 || !(bmp.beHeight > 0)) return;
    const double step = spacing * bmp.biHeight / bmp.beHeight; // pixel rows per scan line
    // The negated test also stops NaN. A step of zero would never end the loop below, and a tiny
    // one would produce an enormous number of segments.
    if (!(step > 0) || bmp.biHeight / step > MaxPreviewRows) return;
    const bool positive = (bmp.PSW & psw::Positive) != 0;
    const int pen = bmp.Layer;
    for (double r = 0; r <= bmp.biHeight; r += step) {
        const auto v = static_cast<size_t>(std::nearbyint(r));
        // The loop includes r equal to biHeight, which can be one past the last stored row.
        if (v >= bmp.bmpData.size()) break;
        const blEngraving& row = bmp.bmpData[v];
        // Computed from the unrounded r, so lines stay evenly spaced even when several read the
        // same pixel row.
        const double y = bmp.spY + r * bmp.beHeight / bmp.biHeight;
        const auto x = [&](int32_t i) { return bmp.spX + row.pX[static_cast<size_t>(i)] * bmp.beWidth / bmp.biWidth; };
        const int32_t count = std::min<int32_t>(row.pCount, static_cast<int32_t>(row.pX.size()) - 1);
        const auto segment = [&](int32_t i) { out.push_back(ScanSegment{{x(i - 1), y}, {x(i), y}, pen}); };
        // Positive draws the pairs from index 0, negative the gaps between them. With count 5,
        // positive gives (0, 1), (2, 3), (4, 5) and negative gives (1, 2), (3, 4). With count 1
        // only positive draws, and with count 2 neither does.
        if (positive) {
            if (count > 2)
                for (int32_t i = 1; i <= count; i += 2) segment(i);
            else if (count == 1) segment(1);
        } else if (count > 2) {
            for (int32_t i = 2; i <= count - 1; i += 2) segment(i);
        }
    }
}

} // namespace

// Collects the lines of all selected live objects on engraving layers. An object with unusable
// spacing only sets zeroSpacing and is skipped, so the others are still shown.
EngravingLinesView ShowEngravingLines(Drawing& d, const MachineSettings& m, ScanLineMaker& scanLines)
{
    EngravingLinesView view;
    for (int32_t k = 1; k <= d.SelEngCount && k < static_cast<int32_t>(d.SelEngList.size()); ++k) {
        const int32_t e = d.SelEngList[static_cast<size_t>(k)];
        if (e > 0 && e <= d.EngTagCount) {
            EngravingTag& tag = d.EngTags[static_cast<size_t>(e)];
            if ((tag.PSW & psw::Deleted) || !IsEngravingLayer(tag.Layer)) continue;
            const double spacing = EngravingSpacing(d, m, tag.Layer);
            if (!ValidSpacing(spacing)) {
                view.zeroSpacing = true;
                continue;
            }
            TagLines(d, tag, spacing, scanLines, view.segments);
        } else if (e < 0 && -e <= d.BmpCount) {
            const bmpEngraving& bmp = d.BmpList[static_cast<size_t>(-e)];
            if ((bmp.PSW & psw::Deleted) || !IsEngravingLayer(bmp.Layer)) continue;
            const double spacing = EngravingSpacing(d, m, bmp.Layer);
            if (!ValidSpacing(spacing)) {
                view.zeroSpacing = true;
                continue;
            }
            BitmapLines(bmp, spacing, view.segments);
        }
    }
    return view;
}

// Slot 0 of SelEngList holds the number of the bitmap open in the properties, or 0 for none. The
// first bitmap in the selection wins: entries 3, -2, -5 store 2. Returns true for any engraving
// selection, even one without a bitmap.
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

// Checks the typed size and, with the ratio kept, updates the other box. For a stored 80 x 40
// bitmap, typing width 100 sets height to 100 * 40 / 80 = 50. Working from the record instead of
// the other box keeps rounding from building up. Invalid text returns the message and leaves both
// boxes alone.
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
    // The choice is counted from 0 at FirstEngravingLayer; a bitmap on any other layer shows the
    // first choice.
    p.engravingLayer = IsEngravingLayer(bmp->Layer) ? bmp->Layer - FirstEngravingLayer : 0;
    p.cutLayer = bmp->CLayer & 7;
    p.frameCut = (bmp->PSW & psw::FrameCut) != 0;
    p.positive = (bmp->PSW & psw::Positive) != 0;
    return p;
}

std::optional<std::string> BitmapWidthTyped(const Drawing& d, BitmapProperties& p) { return SizeTyped(d, p, true); }
std::optional<std::string> BitmapHeightTyped(const Drawing& d, BitmapProperties& p) { return SizeTyped(d, p, false); }

// Text that does not parse keeps the stored value. Sizes are not checked for being positive and
// layer lists are not touched here; ConfirmBitmapProperties does both beforehand. The properties
// are closed even if the number matches no bitmap.
void StoreBitmapProperties(Drawing& d, const BitmapProperties& p)
{
    if (p.bitmap > 0 && p.bitmap <= d.BmpCount) {
        bmpEngraving& bmp = d.BmpList[static_cast<size_t>(p.bitmap)];
        bmp.beHeight = ParseNumber(p.height).value_or(bmp.beHeight);
        bmp.beWidth = ParseNumber(p.width).value_or(bmp.beWidth);
        bmp.Layer = bmp.Color = static_cast<uint8_t>(FirstEngravingLayer + std::clamp(p.engravingLayer, 0, 2));
        bmp.CLayer = static_cast<uint8_t>(std::clamp(p.cutLayer, 0, 7));
        // Replaces just these two flags and keeps the other bits of PSW, such as Deleted.
        bmp.PSW = static_cast<uint8_t>((bmp.PSW & ~(psw::FrameCut | psw::Positive)) | (p.frameCut ? psw::FrameCut : 0) |
                                       (p.positive ? psw::Positive : 0));
        bmp.spX = ParseNumber(p.x).value_or(bmp.spX);
        bmp.spY = ParseNumber(p.y).value_or(bmp.spY);
        CalcDrawSize(d);
    }
    CloseBitmapProperties(d);
}

// Both sizes are validated before anything is changed, so an error leaves the drawing as it was
// and the properties open. With no bitmap chosen the sizes are not checked and the call simply
// closes.
std::optional<std::string> ConfirmBitmapProperties(Drawing& d, const BitmapProperties& p)
{
    for (const std::string* size : {&p.width, &p.height}) {
        const std::optional<double> v = ParseNumber(*size);
        if (p.bitmap > 0 && (!v || !(*v > 0) || !std::isfinite(*v))) return std::string(SizeMustBePositiveText);
    }
    if (p.bitmap > 0 && p.bitmap <= d.BmpCount) {
        // Has to be read before StoreBitmapProperties overwrites the layer; afterwards the list
        // holding the entry could not be found.
        const int before = d.BmpList[static_cast<size_t>(p.bitmap)].Layer;
        const int after = FirstEngravingLayer + std::clamp(p.engravingLayer, 0, 2);
        if (before != after) {
            // The entry follows the bitmap into the new layer's list.
            if (IsEngravingLayer(before)) {
                LayerList& old = d.List(before);
                // Rebuilds the list without the bitmap's negative entry and puts the new count in
                // slot 0: for bitmap 2, {3, 5, -2, 7} becomes {2, 5, 7}.
                LayerList kept(1, 0);
                for (int32_t i = 1; i <= old[0] && i < static_cast<int32_t>(old.size()); ++i)
                    if (old[static_cast<size_t>(i)] != -p.bitmap) kept.push_back(old[static_cast<size_t>(i)]);
                kept[0] = static_cast<int32_t>(kept.size()) - 1;
                old = std::move(kept);
            }
            AddToLayer(d, after, -p.bitmap);
            RebuildLayerOrder(d);
        }
    }
    StoreBitmapProperties(d, p);
    return std::nullopt;
}

void CloseBitmapProperties(Drawing& d)
{
    if (d.SelEngList.empty()) d.SelEngList.assign(1, 0);
    d.SelEngList[0] = 0;
}

} // namespace qx
