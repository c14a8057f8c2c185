// Selection routines over the drawing's selection lists.
#include "selection.h"

#include "edit_texts.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx {

namespace {

// Keeps track of which shapes, engraving tags and bitmaps are selected, holding the Selected bits
// in step with SelList and SelEngList, whose members start at index 1. A window pick first
// collects its hits, then changes the selection by mode, rebuilds SelEngList from the bits and
// finally refreshes the extents and CurrentShape. The whole-drawing commands take a shorter path
// straight to the refresh. PickMark is a working bit that PickWindow and SortSelectionByLayer set
// and clear again before they return, so it must not be relied on between calls.
void RestoreShapeColor(zPolyLine& p)
{
    p.Color = ColorFromLayer(p.Layer);
    p.PSW &= static_cast<uint8_t>(~psw::Selected);
}

void RestoreBitmapColor(bmpEngraving& b)
{
    // While a bitmap is selected, Color holds the selection colour, so the original has to be
    // derived: CLayer when FrameCut is set, Layer otherwise.
    b.Color = (b.PSW & psw::FrameCut) ? b.CLayer : b.Layer;
    b.PSW &= static_cast<uint8_t>(~psw::Selected);
}

void Widen(zSize& e, double minx, double maxx, double miny, double maxy)
{
    e.minx = std::min(e.minx, minx);
    e.maxx = std::max(e.maxx, maxx);
    e.miny = std::min(e.miny, miny);
    e.maxy = std::max(e.maxy, maxy);
}

// An inside-out box, with each maximum far below and each minimum far above real coordinates. The
// first Widen therefore replaces all four sides: a box from 2 to 5 in x gives minx 2 and maxx 5.
constexpr zSize Unset{-1e136, 1e136, -1e136, 1e136};

// If nothing was widened, minx still exceeds maxx and an empty selection yields a default zSize
// instead of the huge starting values.
zSize Finish(const zSize& e) { return e.minx <= e.maxx ? e : zSize{}; }

bool HasSelectedBitmap(const Drawing& d, int32_t k)
{
    return (d.BmpList[static_cast<size_t>(k)].PSW & psw::Selected) != 0;
}

void FinishPick(Drawing& d, EditState& s, int32_t countBefore, int32_t firstAdded)
{
    UpdateSelectionExtents(d, s);
    if (d.SelCount == 0) {
        s.CurrentShape = 0;
        return;
    }
    // CurrentShape moves to the first added shape only when the selection has grown. If 3 shapes
    // are replaced by 1 new one, the count falls, the old current shape has lost its bit, and the
    // first entry takes over below.
    if (d.SelCount > countBefore && firstAdded > 0) s.CurrentShape = firstAdded;
    else if (s.CurrentShape == 0 || s.CurrentShape > d.PolyCount || !(d.Poly(s.CurrentShape).PSW & psw::Selected))
        s.CurrentShape = d.SelList[1];
}

} // namespace

EditEffect& EditEffect::operator|=(const EditEffect& o)
{
    // The earliest message wins, while the flags below add up, so the order in which effects are
    // combined matters only for the text.
    if (message.empty()) message = o.message;
    redraw |= o.redraw;
    drawingChanged |= o.drawingChanged;
    completed |= o.completed;
    promptChanged |= o.promptChanged;
    selectionChanged |= o.selectionChanged;
    popupMenu |= o.popupMenu;
    scaleDialog |= o.scaleDialog;
    arrayDialog |= o.arrayDialog;
    return *this;
}

PickMode PickModeFromModifiers(bool shift, bool ctrl, bool alt)
{
    // Each key gets its own bit, so combinations fall through to the default: Shift with Ctrl
    // gives 3, which is Discard, and PickWindow then changes nothing.
    const int m = (shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0);
    switch (m) {
    case 0: return PickMode::Replace;
    case 1: return PickMode::Toggle;
    case 2: return PickMode::Add;
    case 4: return PickMode::Shielded;
    default: return PickMode::Discard;
    }
}

void SelectShape(Drawing& d, int32_t n) { SelectPolyLine(d, n); }

void DeselectShapeAt(Drawing& d, int32_t position)
{
    // The argument is a position in SelList, not a shape number. The erase moves later entries
    // down by one, so callers that remove several go from the back.
    if (position < 1 || position > d.SelCount) return;
    const int32_t n = d.SelList[static_cast<size_t>(position)];
    if (n >= 1 && n <= d.PolyCount) RestoreShapeColor(d.Poly(n));
    d.SelList.erase(d.SelList.begin() + position);
    d.SelCount -= 1;
}

void SelectBitmap(Drawing& d, int32_t k)
{
    bmpEngraving& b = d.BmpList[static_cast<size_t>(k)];
    b.PSW |= psw::Selected;
    b.Color = SelectionColor;
    d.SelEngCount += 1;
    // After this cut the push lands at index SelEngCount, whatever the list held beyond its count.
    d.SelEngList.resize(static_cast<size_t>(d.SelEngCount));
    // Bitmaps are listed as negative numbers to tell them apart from tags, which are positive.
    d.SelEngList.push_back(-k);
}

void DeselectBitmap(Drawing& d, int32_t k)
{
    RestoreBitmapColor(d.BmpList[static_cast<size_t>(k)]);
    for (int32_t i = 1; i <= d.SelEngCount; ++i) {
        if (d.SelEngList[static_cast<size_t>(i)] == -k) {
            d.SelEngList.erase(d.SelEngList.begin() + i);
            d.SelEngCount -= 1;
            break;
        }
    }
}

// Rebuilds SelEngList from the bits instead of patching it. A tag counts as selected as soon as
// one of its outlines is; the tags come first in the list, then the selected bitmaps as negative
// numbers. Call it after the shapes' bits are final.
void CollectEngravings(Drawing& d)
{
    std::vector<int32_t> list(1, d.SelEngList.empty() ? 0 : d.SelEngList[0]);
    for (int32_t t = 1; t <= d.EngTagCount; ++t) {
        EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
        if (tag.PSW & psw::Deleted) continue;
        bool any = false;
        for (int32_t i = 1; i <= tag.Count && i < static_cast<int32_t>(tag.Index.size()); ++i) {
            const int32_t n = tag.Index[static_cast<size_t>(i)];
            if (n >= 1 && n <= d.PolyCount && (d.Poly(n).PSW & psw::Selected)) any = true;
        }
        if (any) {
            tag.PSW |= psw::Selected;
            list.push_back(t);
        } else {
            tag.PSW &= static_cast<uint8_t>(~psw::Selected);
        }
    }
    for (int32_t k = 1; k <= d.BmpCount; ++k) {
        if (HasSelectedBitmap(d, k)) list.push_back(-k);
    }
    d.SelEngCount = static_cast<int32_t>(list.size()) - 1;
    d.SelEngList = std::move(list);
}

void PickWindow(Drawing& d, EditState& s, zPoint a, zPoint b, double tolMm, PickMode mode)
{
    if (mode == PickMode::Discard) return;
    const int32_t countBefore = d.SelCount;
    const PickRect r = MakePickRect(a, b, tolMm);
    std::vector<int32_t> hitPolys;
    // Hits are gathered completely before a bit changes, so the selecting below cannot influence
    // what is hit.
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const zPolyLine& p = d.Poly(n);
        const bool candidate = mode == PickMode::Shielded
                                   ? (p.PSW & psw::Shielded) && !(p.PSW & psw::Deleted)
                                   : IsVisibleShape(p);
        if (candidate && p.PointCount >= 1 && PolyHitsWindow(p, r)) hitPolys.push_back(n);
    }
    std::vector<int32_t> hitBitmaps;
    for (int32_t k = 1; k <= d.BmpCount; ++k) {
        const bmpEngraving& bmp = d.BmpList[static_cast<size_t>(k)];
        if (!(bmp.PSW & psw::Deleted) && BitmapHitsWindow(bmp, r)) hitBitmaps.push_back(k);
    }
    // The mark lets the Replace branch see whether a selected shape was hit without searching
    // hitPolys for each one.
    for (int32_t n : hitPolys) d.Poly(n).PSW |= psw::PickMark;

    int32_t firstAdded = 0;
    const auto add = [&](int32_t n) {
        if (d.Poly(n).PSW & psw::Selected) return;
        SelectShape(d, n);
        if (firstAdded == 0) firstAdded = n;
    };
    switch (mode) {
    case PickMode::Replace:
    case PickMode::Shielded:
        if (hitPolys.empty()) {
            ClearSelection(d);
        } else {
            // Walked backwards because DeselectShapeAt closes the gap. Shapes that are hit again
            // stay in the list and keep their order.
            for (int32_t i = d.SelCount; i >= 1; --i) {
                if (!(d.Poly(d.SelList[static_cast<size_t>(i)]).PSW & psw::PickMark)) DeselectShapeAt(d, i);
            }
            for (int32_t n : hitPolys) add(n);
            // Bitmaps selected earlier are dropped here, and those hit by the window are selected
            // afresh below.
            for (int32_t k = 1; k <= d.BmpCount; ++k) {
                if (HasSelectedBitmap(d, k)) DeselectBitmap(d, k);
            }
        }
        for (int32_t k : hitBitmaps) {
            if (!HasSelectedBitmap(d, k)) SelectBitmap(d, k);
        }
        break;
    case PickMode::Toggle: {
        // Remembered before add runs, since afterwards all hit shapes are selected. With 4 and 6
        // selected and 6 and 9 hit, add makes it 4, 6, 9 and the removal of 6 leaves 4, 9.
        std::vector<int32_t> wasSelected;
        for (int32_t n : hitPolys) {
            if (d.Poly(n).PSW & psw::Selected) wasSelected.push_back(n);
        }
        for (int32_t n : hitPolys) add(n);
        for (int32_t i = d.SelCount; i >= 1; --i) {
            const int32_t n = d.SelList[static_cast<size_t>(i)];
            if (std::find(wasSelected.begin(), wasSelected.end(), n) != wasSelected.end()) DeselectShapeAt(d, i);
        }
        for (int32_t k : hitBitmaps) {
            if (HasSelectedBitmap(d, k)) DeselectBitmap(d, k);
            else SelectBitmap(d, k);
        }
        break;
    }
    case PickMode::Add:
        for (int32_t n : hitPolys) add(n);
        // In this mode bitmaps join only if the window also hits a shape.
        if (!hitPolys.empty()) {
            for (int32_t k : hitBitmaps) {
                if (!HasSelectedBitmap(d, k)) SelectBitmap(d, k);
            }
        }
        break;
    default: break;
    }
    for (int32_t n : hitPolys) d.Poly(n).PSW &= static_cast<uint8_t>(~psw::PickMark);
    // The tags follow from the shapes' final bits, so this has to wait until the mode's changes
    // are done.
    CollectEngravings(d);
    FinishPick(d, s, countBefore, firstAdded);
}

void SelectAll(Drawing& d, EditState& s)
{
    std::vector<int32_t> list;
    list.reserve(static_cast<size_t>(d.PolyCount) + 1);
    list.push_back(0);
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        zPolyLine& p = d.Poly(n);
        // Deleted shapes alone are left out, so shielded ones are selected too.
        if (p.PSW & psw::Deleted) continue;
        p.PSW |= psw::Selected;
        p.Color = SelectionColor;
        list.push_back(n);
    }
    d.SelCount = static_cast<int32_t>(list.size()) - 1;
    d.SelList = std::move(list);
    UpdateSelectionExtents(d, s);
    s.CurrentShape = d.SelCount > 0 ? d.SelList[1] : 0;
}

void InvertSelection(Drawing& d, EditState& s)
{
    // The unselected shapes have to be collected before ClearSelection, while the Selected bits
    // still tell them apart.
    std::vector<int32_t> fresh;
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const zPolyLine& p = d.Poly(n);
        if (!(p.PSW & (psw::Deleted | psw::Selected))) fresh.push_back(n);
    }
    ClearSelection(d);
    for (int32_t n : fresh) SelectShape(d, n);
    UpdateSelectionExtents(d, s);
    s.CurrentShape = d.SelCount > 0 ? d.SelList[1] : 0;
}

void DeselectAll(Drawing& d, EditState& s)
{
    ClearSelection(d);
    // ClearSelection gets only the drawing, so the parts of the selection kept in the edit state
    // are reset here.
    s.CurrentShape = 0;
    s.SelectionExtents = zSize{};
}

void SelectShielded(Drawing& d, EditState& s)
{
    ClearSelection(d);
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const zPolyLine& p = d.Poly(n);
        if (!(p.PSW & psw::Deleted) && (p.PSW & psw::Shielded)) SelectShape(d, n);
    }
    UpdateSelectionExtents(d, s);
    s.CurrentShape = d.SelCount > 0 ? d.SelList[1] : 0;
}

zSize PolySelectionExtents(const Drawing& d)
{
    zSize e = Unset;
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        const zSize& b = d.Poly(d.SelList[static_cast<size_t>(i)]).pRECT;
        Widen(e, b.minx, b.maxx, b.miny, b.maxy);
    }
    return Finish(e);
}

zSize SelectionExtentsOf(const Drawing& d)
{
    zSize e = Unset;
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        const zSize& b = d.Poly(d.SelList[static_cast<size_t>(i)]).pRECT;
        Widen(e, b.minx, b.maxx, b.miny, b.maxy);
    }
    // Bitmaps are found by their Selected bit and not through SelEngList, so the result does not
    // depend on that list being up to date.
    for (int32_t k = 1; k <= d.BmpCount; ++k) {
        const bmpEngraving& b = d.BmpList[static_cast<size_t>(k)];
        if ((b.PSW & psw::Selected) && !(b.PSW & psw::Deleted))
            Widen(e, b.spX, b.spX + b.beWidth, b.spY, b.spY + b.beHeight);
    }
    return Finish(e);
}

std::string SelectionSizeText(const zSize& e)
{
    const auto rounded = [](double v) {
        // Rounds to three decimals: 12.34567 becomes 12346 / 1000 = 12.346. The comparison below
        // turns a negative zero, as left by -0.0001, into a plain 0.
        const double r = std::nearbyint(v * 1000.0) / 1000.0;
        return FormatNumber(r == 0.0 ? 0.0 : r);
    };
    return "W:" + rounded(e.maxx - e.minx) + " ;H:" + rounded(e.maxy - e.miny);
}

std::string UpdateSelectionExtents(const Drawing& d, EditState& s)
{
    s.SelectionExtents = SelectionExtentsOf(d);
    return SelectionSizeText(s.SelectionExtents);
}

std::string CheckSelection(const Drawing& d, const EditState& s)
{
    // An empty selection is reported ahead of a pending command; an empty result means that
    // neither applies.
    if (d.SelCount == 0) return text::SelectFirst;
    if (s.Busy()) return text::CommandPending;
    return {};
}

void SortSelectionByLayer(Drawing& d)
{
    std::vector<int32_t> sorted(1, 0);
    sorted.reserve(static_cast<size_t>(d.SelCount) + 1);
    const auto take = [&](int layer) {
        const LayerList& list = d.List(layer);
        for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
            const int32_t n = list[static_cast<size_t>(i)];
            if (n < 1 || n > d.PolyCount) continue;
            zPolyLine& p = d.Poly(n);
            // The pick mark keeps a shape listed twice from being taken twice.
            if ((p.PSW & psw::Selected) && !(p.PSW & (psw::Deleted | psw::PickMark))) {
                p.PSW |= psw::PickMark;
                sorted.push_back(n);
            }
        }
    };
    // Goes by layer number, not by LayerOrder, with the mixed layer after the cut layers.
    for (int layer = 0; layer < CutLayerCount; ++layer) take(layer);
    take(MixedLayer);
    // Selected shapes that none of these lists contains follow at the end in their previous order.
    // Deleted shapes are picked up by neither pass and so drop out of the selection.
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        const int32_t n = d.SelList[static_cast<size_t>(i)];
        zPolyLine& p = d.Poly(n);
        if (!(p.PSW & psw::PickMark) && !(p.PSW & psw::Deleted)) {
            p.PSW |= psw::PickMark;
            sorted.push_back(n);
        }
    }
    // The sorted list names exactly the shapes marked above, so this clears each mark that was
    // set.
    for (size_t i = 1; i < sorted.size(); ++i) d.Poly(sorted[i]).PSW &= static_cast<uint8_t>(~psw::PickMark);
    d.SelCount = static_cast<int32_t>(sorted.size()) - 1;
    d.SelList = std::move(sorted);
}

} // namespace qx
