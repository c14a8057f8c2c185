// Layer list, selection and reset routines of the drawing.
#include "drawing.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace qx {

namespace {
// Alignment and rounding unit of the large arrays in AllocateBulk; a mapping can be backed by 2
// MiB pages only where it covers whole aligned ones.
constexpr size_t HugePage = size_t{2} << 20;
constexpr size_t BulkThreshold = size_t{4} << 20; // smaller arrays come from the ordinary heap
} // namespace

void* AllocateBulk(size_t bytes)
{
    // Zero bytes are asked for as one, because malloc(0) may return null and that would be taken
    // for a lack of memory.
    if (bytes < BulkThreshold) {
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // aligned_alloc needs a size that is a multiple of the alignment, so 5 MiB becomes 6 MiB.
    const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* p = std::aligned_alloc(HugePage, rounded);
    if (!p) throw std::bad_alloc();
    ::madvise(p, rounded, MADV_HUGEPAGE); // a hint; without it the memory works the same
    return p;
}

// Both paths of AllocateBulk give memory that free() takes back, so the size need not tell them
// apart.
void FreeBulk(void* p, size_t) noexcept { std::free(p); }

void ResetDrawing(Drawing& d)
{
    // Slot 0 stays in every list as a placeholder, so that numbers start at 1 and a count equals
    // the last used index.
    d.PolyLines.assign(1, zPolyLine{});
    d.PolyCount = 0;
    d.LayerIndex = Drawing::EmptyLists();
    d.NewLayerIndex = Drawing::EmptyLists();
    d.LayerOrder = Drawing::EmptyLayerOrder();
    d.SelList.assign(1, 0);
    d.SelCount = 0;
    d.SelEngList.assign(1, 0);
    d.SelEngCount = 0;
    d.EngTags.assign(1, EngravingTag{});
    d.EngTagCount = 0;
    d.EngLines.assign(1, EngravingLine{});
    d.EngLineCount = 0;
    d.BmpList.assign(1, bmpEngraving{});
    d.BmpCount = 0;
    d.UndoCount = 0;
    d.UndoStack.clear();
}

// UndoCount rises together with the stack, but NoteChange raises it alone, so it can exceed the
// stack's size.
void PushUndo(Drawing& d, zOperation op)
{
    d.UndoStack.push_back(std::move(op));
    d.UndoCount += 1;
}

// The stack must not be empty: back() is read without a check.
zOperation PopUndo(Drawing& d)
{
    zOperation op = std::move(d.UndoStack.back());
    d.UndoStack.pop_back();
    d.UndoCount = std::max(0, d.UndoCount - 1);
    return op;
}

void AddToLayer(LayerLists& lists, int layer, int32_t number)
{
    LayerList& list = lists[static_cast<size_t>(layer)];
    // Cuts the vector to the counted members first, so that the push lands at index count + 1: {2,
    // 5, 9} with 7 added becomes {3, 5, 9, 7}.
    list.resize(static_cast<size_t>(list[0]) + 1);
    list[0] += 1;
    list.push_back(number);
}

namespace {

bool IsDeletedMember(const Drawing& d, int layer, int32_t member)
{
    // The sign picks the array: member 3 is EngTags slot 3, member -3 is BmpList slot 3. Numbers
    // past the count are tested first and count as deleted, as does 0.
    if (IsEngravingLayer(layer)) {
        if (member > 0)
            return member > d.EngTagCount || (d.EngTags[static_cast<size_t>(member)].PSW & psw::Deleted) != 0;
        if (member < 0)
            return -member > d.BmpCount || (d.BmpList[static_cast<size_t>(-member)].PSW & psw::Deleted) != 0;
        return true;
    }
    return !IsLivePoly(d, member);
}

} // namespace

void PackLayerList(Drawing& d, int layer)
{
    LayerList& list = d.List(layer);
    LayerList packed(1, 0);
    // Bounded by the count and by the real size, so a count that is too high reads nothing past
    // the end. {3, 4, 8, 6} with 8 deleted becomes {2, 4, 6}.
    for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
        if (!IsDeletedMember(d, layer, list[static_cast<size_t>(i)])) packed.push_back(list[static_cast<size_t>(i)]);
    }
    packed[0] = static_cast<int32_t>(packed.size()) - 1;
    list = std::move(packed);
}

// A result is a position only if value is present: in {3, 9, 4, 7} the value 7 gives 3, while 12
// gives 12.
int32_t FindInList(const std::vector<int32_t>& list, int32_t value, int32_t count)
{
    const int32_t last = std::min<int32_t>(count, static_cast<int32_t>(list.size()) - 1);
    for (int32_t i = 1; i <= last; ++i) {
        if (list[static_cast<size_t>(i)] == value) return i;
    }
    return value;
}

// The slot is number PolyCount after the raise. The vector may move as it grows, so references
// from Poly() taken earlier must not be used afterwards.
int32_t AppendPolyLine(Drawing& d, zPolyLine poly)
{
    d.PolyCount += 1;
    d.PolyLines.resize(static_cast<size_t>(d.PolyCount));
    d.PolyLines.push_back(std::move(poly));
    return d.PolyCount;
}

// Works on tags and engraving lists only; the polylines and PolyCount are left as they are.
void DropAddedOutlines(Drawing& d, int32_t polyCount, int32_t tagCount)
{
    for (int32_t t = 1; t <= d.EngTagCount; ++t) {
        EngravingTag& tag = d.EngTags[static_cast<size_t>(t)];
        std::vector<int32_t> index(1, 0);
        for (int32_t i = 1; i <= tag.Count && i < static_cast<int32_t>(tag.Index.size()); ++i) {
            if (tag.Index[static_cast<size_t>(i)] <= polyCount) index.push_back(tag.Index[static_cast<size_t>(i)]);
        }
        // Only a tag that loses its last outline here is marked deleted; one that had none before
        // keeps its flags.
        const bool emptied = tag.Count > 0 && index.size() == 1;
        tag.Count = static_cast<int32_t>(index.size()) - 1;
        tag.Index = std::move(index);
        if (emptied) tag.PSW |= psw::Deleted;
    }
    // Slots go from the end only, since the layer lists name tags by slot number. With tagCount 2,
    // tags 3 and 5 empty and 4 in use, 5 is removed and 3 stays as a deleted slot.
    while (d.EngTagCount > std::max(tagCount, 0) && d.EngTags[static_cast<size_t>(d.EngTagCount)].Count == 0) {
        d.EngTags.pop_back();
        d.EngTagCount -= 1;
    }
    for (int layer = FirstEngravingLayer; layer <= LastEngravingLayer; ++layer) {
        LayerList& list = d.List(layer);
        LayerList kept(1, 0);
        for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
            const int32_t m = list[static_cast<size_t>(i)];
            // Tested against the EngTagCount lowered above, so this pass must follow the removal.
            // Bitmap members are negative and pass through.
            const bool gone = m > d.EngTagCount || (m > 0 && (d.EngTags[static_cast<size_t>(m)].PSW & psw::Deleted));
            if (!gone) kept.push_back(m);
        }
        kept[0] = static_cast<int32_t>(kept.size()) - 1;
        list = std::move(kept);
    }
}

// n must be a valid number. The old pen is not saved: ClearSelection derives it again from the
// Layer byte.
void SelectPolyLine(Drawing& d, int32_t n)
{
    zPolyLine& p = d.Poly(n);
    p.PSW |= psw::Selected;
    p.Color = SelectionColor;
    d.SelCount += 1;
    d.SelList.resize(static_cast<size_t>(d.SelCount));
    d.SelList.push_back(n);
}

void ClearSelection(Drawing& d)
{
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        const int32_t n = d.SelList[static_cast<size_t>(i)];
        // Numbers that no longer name a polyline are skipped, as Poly() does not check its index.
        if (n < 1 || n > d.PolyCount) continue;
        zPolyLine& p = d.Poly(n);
        p.Color = ColorFromLayer(p.Layer);
        p.PSW &= static_cast<uint8_t>(~psw::Selected);
    }
    // Flags are cleared over all tags and bitmaps, not through SelEngList, so the result does not
    // depend on that list.
    for (int32_t k = 1; k <= d.EngTagCount; ++k) d.EngTags[static_cast<size_t>(k)].PSW &= static_cast<uint8_t>(~psw::Selected);
    for (int32_t k = 1; k <= d.BmpCount; ++k) {
        bmpEngraving& b = d.BmpList[static_cast<size_t>(k)];
        // A selected bitmap wears the selection pen; it gets its own back.
        if (b.PSW & psw::Selected) b.Color = (b.PSW & psw::FrameCut) ? b.CLayer : b.Layer;
        b.PSW &= static_cast<uint8_t>(~psw::Selected);
    }
    d.SelList.assign(1, 0);
    d.SelCount = 0;
    d.SelEngList.resize(1); // slot 0 names the bitmap being placed and stays
    d.SelEngCount = 0;
}

void RebuildLayerOrder(Drawing& d)
{
    // Built in a copy because the old order is still read below. If 5 and 1 were listed and layers
    // 0, 1 and 5 have members, the result is {3, 5, 1, 0, 255, ...}.
    LayerOrderBytes order = Drawing::EmptyLayerOrder();
    std::array<bool, LayerCount> taken{};
    int count = 0;
    auto take = [&](int layer) {
        order[static_cast<size_t>(++count)] = static_cast<uint8_t>(layer);
        taken[static_cast<size_t>(layer)] = true;
    };
    const int listed = std::min<int>(d.LayerOrder[0], LayerCount);
    for (int i = 1; i <= listed; ++i) {
        const int layer = d.LayerOrder[static_cast<size_t>(i)];
        // The range test also rejects the filler 255, and taken drops repeats, so count cannot
        // pass LayerCount and order cannot overflow.
        if (layer < LayerCount && !taken[static_cast<size_t>(layer)] && d.List(layer)[0] > 0) take(layer);
    }
    for (int layer = 0; layer < LayerCount; ++layer) {
        if (!taken[static_cast<size_t>(layer)] && d.List(layer)[0] > 0) take(layer);
    }
    order[0] = static_cast<uint8_t>(count);
    d.LayerOrder = order;
}

} // namespace qx
