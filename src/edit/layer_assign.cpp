// Layer assignment, shielding and layer selection over the drawing's layer lists.
#include "layer_assign.h"

#include "selection.h"

#include <algorithm>

namespace qx {

namespace {

using Taken = std::vector<int32_t>;

// Takes out of list, in list order, the members for which taken(member) holds; the rest keep
// their order.
template <typename Pred> void TakeFrom(LayerList& list, Taken& out, Pred taken)
{
    // Element 0 of a layer list is its member count and members start at index 1. Taking 3 and 2
    // out of {4, 7, 3, 9, 2} leaves {2, 7, 9} and appends 3, 2 to out. The list must at least hold
    // its count element.
    LayerList kept(1, 0);
    for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
        const int32_t m = list[static_cast<size_t>(i)];
        if (taken(m)) out.push_back(m);
        else kept.push_back(m);
    }
    kept[0] = static_cast<int32_t>(kept.size()) - 1;
    list = std::move(kept);
}

// The list becomes before + its own members + after.
void Surround(LayerList& list, const Taken& before, const Taken& after)
{
    // Built in a new list because the old members are still read while the front part is being
    // filled. With 7 before and 9 after, {2, 1, 3} becomes {4, 7, 1, 3, 9}.
    LayerList joined(1, 0);
    joined.insert(joined.end(), before.begin(), before.end());
    for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) joined.push_back(list[static_cast<size_t>(i)]);
    joined.insert(joined.end(), after.begin(), after.end());
    joined[0] = static_cast<int32_t>(joined.size()) - 1;
    list = std::move(joined);
}

// Position of layer n in LayerOrder; an unlisted layer takes the first free position.
int PlaceInOrder(Drawing& d, int n)
{
    auto& order = d.LayerOrder;
    for (int p = 1; p <= LayerCount; ++p)
        if (order[static_cast<size_t>(p)] == n) return p;
    for (int p = 1; p <= LayerCount; ++p) {
        if (order[static_cast<size_t>(p)] == FreeLayerSlot) {
            order[static_cast<size_t>(p)] = static_cast<uint8_t>(n);
            // Element 0 holds the highest position in use, so it grows only when the slot taken
            // lies beyond it.
            order[0] = static_cast<uint8_t>(std::max<int>(order[0], p));
            return p;
        }
    }
    return LayerCount; // unreachable: memory has a place for every layer
}

bool IsShapeLayer(int layer) { return IsCutLayer(layer) || layer == MixedLayer; }

bool EntrySelected(const Drawing& d, int32_t m)
{
    // Positive entries name engraving tags and negative ones bitmaps, so -3 is bitmap 3. Zero and
    // numbers out of range count as not selected, which lets callers index with any entry accepted
    // here.
    if (m > 0 && m <= d.EngTagCount) return (d.EngTags[static_cast<size_t>(m)].PSW & psw::Selected) != 0;
    if (m < 0 && -m <= d.BmpCount) return (d.BmpList[static_cast<size_t>(-m)].PSW & psw::Selected) != 0;
    return false;
}

void FinishSelect(Drawing& d, EditState& s)
{
    UpdateSelectionExtents(d, s);
    s.CurrentShape = d.SelCount > 0 ? d.SelList[1] : 0;
}

} // namespace

bool AssignLayer(Drawing& d, EditState& s, int n)
{
    if (d.SelCount <= 0 || !IsShapeLayer(n)) return false;
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        const int32_t k = d.SelList[static_cast<size_t>(i)];
        if (k < 1 || k > d.PolyCount) continue;
        zPolyLine& p = d.Poly(k);
        // The mixed layer is only a flag: the cut layer in the Layer byte stays as it was.
        // Assigning a cut layer clears the flag again.
        if (n == MixedLayer) {
            p.PSW |= psw::Mixed;
        } else {
            // The low four bits hold the cut layer and the high four the engraving layer, which
            // must survive: 33 (2 * 16 + 1) assigned to layer 5 becomes 37.
            p.Layer = static_cast<uint8_t>((p.Layer & 240) | n);
            p.PSW &= static_cast<uint8_t>(~psw::Mixed);
        }
    }
    const int place = PlaceInOrder(d, n);

    // Walk the layers in output order, then those the order does not list, so that no selected
    // shape keeps an entry in a list it has left.
    std::vector<int> before, after;
    std::array<bool, LayerCount> walked{};
    // The target counts as walked, so its own list is left out and selected shapes already in it
    // keep their places.
    walked[static_cast<size_t>(n)] = true;
    // With the order 2, 0, 5 and target 0, place is 2: layer 2 goes to before, layer 5 to after,
    // and the remaining shape layers follow in after.
    for (int p = 1; p <= LayerCount; ++p) {
        const int layer = d.LayerOrder[static_cast<size_t>(p)];
        if (layer >= LayerCount || walked[static_cast<size_t>(layer)] || !IsShapeLayer(layer)) continue;
        walked[static_cast<size_t>(layer)] = true;
        (p < place ? before : after).push_back(layer);
    }
    for (int layer = 0; layer < LayerCount; ++layer)
        if (!walked[static_cast<size_t>(layer)] && IsShapeLayer(layer)) after.push_back(layer);

    const auto selected = [&d](int32_t m) { return m >= 1 && m <= d.PolyCount && (d.Poly(m).PSW & psw::Selected); };
    Taken groupA, groupB;
    for (int layer : before) TakeFrom(d.List(layer), groupA, selected);
    for (int layer : after) TakeFrom(d.List(layer), groupB, selected);
    Surround(d.List(n), groupA, groupB);
    // The selection is emptied last because the predicate above reads the Selected bits while the
    // lists are being split.
    DeselectAll(d, s);
    return true;
}

bool AssignEngravingLayer(Drawing& d, EditState& s, int b)
{
    if (d.SelEngCount <= 0 || !IsEngravingLayer(b)) return false;
    const auto taken = [&d](int32_t m) { return EntrySelected(d, m); };
    Taken lower, higher;
    // The lower layers are walked downwards from b - 1, so for b = 10 the entries of layer 9 stand
    // ahead of those of layer 8.
    for (int layer = b - 1; layer >= FirstEngravingLayer; --layer) TakeFrom(d.List(layer), lower, taken);
    for (int layer = b + 1; layer <= LastEngravingLayer; ++layer) TakeFrom(d.List(layer), higher, taken);
    const auto relabel = [&d, b](int32_t m) {
        if (m < 0) {
            bmpEngraving& bmp = d.BmpList[static_cast<size_t>(-m)];
            bmp.Layer = bmp.Color = static_cast<uint8_t>(b);
            return;
        }
        // No range check is needed here, since only entries that EntrySelected accepted are
        // relabelled.
        EngravingTag& tag = d.EngTags[static_cast<size_t>(m)];
        tag.Layer = tag.Color = static_cast<uint8_t>(b);
        for (int32_t i = 1; i <= tag.Count && i < static_cast<int32_t>(tag.Index.size()); ++i) {
            const int32_t k = tag.Index[static_cast<size_t>(i)];
            // Layers 8 to 10 are stored as 1 to 3 in the high four bits, beside the cut layer: an
            // outline with cut layer 5 moved to layer 9 gets 2 * 16 + 5 = 37. This reaches every
            // valid outline of the tag, selected or not.
            if (k >= 1 && k <= d.PolyCount) d.Poly(k).Layer = static_cast<uint8_t>((d.Poly(k).Layer & 15) | ((b - 7) * 16));
        }
    };
    for (int32_t m : lower) relabel(m);
    for (int32_t m : higher) relabel(m);
    Surround(d.List(b), lower, higher);
    DeselectAll(d, s);
    return true;
}

bool ShieldSelection(Drawing& d, EditState& s)
{
    if (d.SelCount <= 0) return false;
    // The entries of SelList are used directly as shape numbers, so they must lie in 1..PolyCount.
    for (int32_t i = 1; i <= d.SelCount; ++i) d.Poly(d.SelList[static_cast<size_t>(i)]).PSW |= psw::Shielded;
    DeselectAll(d, s);
    return true;
}

bool UnshieldSelection(Drawing& d, EditState& s)
{
    if (d.SelCount <= 0) return false;
    for (int32_t i = 1; i <= d.SelCount; ++i)
        d.Poly(d.SelList[static_cast<size_t>(i)]).PSW &= static_cast<uint8_t>(~psw::Shielded);
    DeselectAll(d, s);
    return true;
}

void SelectEngraving(Drawing& d, int32_t t)
{
    if (t < 1 || t > d.EngTagCount) return;
    EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
    for (int32_t i = 1; i <= tag.Count && i < static_cast<int32_t>(tag.Index.size()); ++i) {
        const int32_t k = tag.Index[static_cast<size_t>(i)];
        if (IsLivePoly(d, k) && !(d.Poly(k).PSW & psw::Selected)) SelectShape(d, k);
    }
    // The return comes after the outlines, so a tag that is already marked still gets its missing
    // outlines selected but is not listed twice.
    if (tag.PSW & psw::Selected) return;
    tag.PSW |= psw::Selected;
    d.SelEngCount += 1;
    // Cutting the list to the new count makes the push land exactly at index SelEngCount: going
    // from 2 to 3 entries keeps indices 0 to 2 and fills 3.
    d.SelEngList.resize(static_cast<size_t>(d.SelEngCount));
    d.SelEngList.push_back(t);
}

void SelectLayer(Drawing& d, EditState& s, int layer)
{
    if (layer < 0 || layer >= LayerCount) return;
    const LayerList& list = d.List(layer);
    for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
        const int32_t m = list[static_cast<size_t>(i)];
        if (IsEngravingLayer(layer)) {
            // Selected tags are let through, because SelectEngraving itself avoids the second
            // listing; bitmaps have to be tested here.
            if (m > 0 && m <= d.EngTagCount && !(d.EngTags[static_cast<size_t>(m)].PSW & psw::Deleted)) SelectEngraving(d, m);
            else if (m < 0 && -m <= d.BmpCount) {
                const bmpEngraving& bmp = d.BmpList[static_cast<size_t>(-m)];
                if (!(bmp.PSW & (psw::Deleted | psw::Selected))) SelectBitmap(d, -m);
            }
        } else if (IsLivePoly(d, m) && !(d.Poly(m).PSW & psw::Selected) && IsVisibleShape(d.Poly(m))) {
            SelectShape(d, m);
        }
    }
    FinishSelect(d, s);
}

void SelectShieldedOfLayer(Drawing& d, EditState& s, int layer)
{
    // Emptying comes before the layer test, so an engraving layer leaves nothing selected instead
    // of the previous selection.
    DeselectAll(d, s);
    if (!IsShapeLayer(layer)) return;
    const LayerList& list = d.List(layer);
    for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
        const int32_t m = list[static_cast<size_t>(i)];
        if (IsLivePoly(d, m) && (d.Poly(m).PSW & psw::Shielded) && !(d.Poly(m).PSW & psw::Selected)) SelectShape(d, m);
    }
    FinishSelect(d, s);
}

} // namespace qx
