// The one drawing the program holds: polylines, layer lists, engraving objects, bitmaps and the
// selection, with the routines that keep the layer lists and the selection consistent.
#pragma once

#include "layer.h"
#include "records.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qx {

// A layer list: element 0 is the member count n, elements 1 .. n the members in processing order.
// Cut and mixed layers hold polyline numbers; engraving layers hold +k for EngTags slot k and
// -k for BmpList slot k.
using LayerList = std::vector<int32_t>;
using LayerLists = std::array<LayerList, LayerCount>;

// Output order of the layers: byte 0 = count m, bytes 1 .. m layer numbers, the rest 255.
// Memory has room for all 12 layers; files store the count and the first 11 layer bytes.
inline constexpr uint8_t FreeLayerSlot = 255;
using LayerOrderBytes = std::array<uint8_t, LayerCount + 1>;

// Allocates large arrays so that the system may back them with huge pages: saving the
// coordinates of millions of points for undo then costs a few page faults instead of thousands.
void* AllocateBulk(size_t bytes);
void FreeBulk(void* p, size_t bytes) noexcept;
template <typename T> struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <typename U> BulkAllocator(const BulkAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateBulk(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { FreeBulk(p, n * sizeof(T)); }
    template <typename U> bool operator==(const BulkAllocator<U>&) const noexcept { return true; }
};

// One edit operation: the running one and each element of the undo stack.
// For an edit array MoveX/MoveY are the column and row pitch and MirrorX/MirrorY the column and
// row counts. ShapeCount is the number of shapes taken, or for an addition the number appended.
struct zOperation {
    double BasePointX = 0.0; // mm
    double BasePointY = 0.0;
    double MoveX = 0.0;      // mm
    double MoveY = 0.0;
    double TurnAngle = 0.0;  // radians, counter-clockwise
    double FactorX = 1.0;
    double FactorY = 1.0;
    uint8_t OpCode = 0;      // the edit command; 8 = deletion
    int32_t MirrorX = 1;     // +1 or -1
    int32_t MirrorY = 1;
    int32_t ShapeCount = 0;
    std::vector<int32_t> ShapeList;

    // What undo needs to give back exactly. For a geometry change: the previous point arrays
    // (element 0 included) of the listed shapes one after another, and their boxes, in ShapeList
    // order. For an addition: the counts before it.
    std::vector<zPoint, BulkAllocator<zPoint>> BeforePoints;
    std::vector<zSize> BeforeRects;
    int32_t PolyCountBefore = 0;
    int32_t EngTagCountBefore = 0;
};

struct Drawing {
    std::vector<zPolyLine> PolyLines = std::vector<zPolyLine>(1); // slot 0 is scratch
    int32_t PolyCount = 0;
    LayerLists LayerIndex = EmptyLists();
    LayerOrderBytes LayerOrder = EmptyLayerOrder();
    LayerParams LayerPara = DefaultLayerParams();
    zSize DrawSize;

    std::vector<int32_t> SelList = std::vector<int32_t>(1);
    int32_t SelCount = 0;
    std::vector<int32_t> SelEngList = std::vector<int32_t>(1); // slot 0: bitmap being placed
    int32_t SelEngCount = 0;

    std::vector<EngravingTag> EngTags = std::vector<EngravingTag>(1);
    int32_t EngTagCount = 0;
    std::vector<EngravingLine> EngLines = std::vector<EngravingLine>(1);
    int32_t EngLineCount = 0;
    std::vector<bmpEngraving> BmpList = std::vector<bmpEngraving>(1);
    int32_t BmpCount = 0;

    LayerLists NewLayerIndex = EmptyLists();
    // Number of changes since the drawing was opened or saved: every undoable operation pushed
    // adds one (undo takes it back), other changes (order, parameters) add one each.
    int32_t UndoCount = 0;
    std::vector<zOperation> UndoStack; // newest last

    static LayerLists EmptyLists()
    {
        LayerLists lists;
        for (auto& l : lists) l.assign(1, 0);
        return lists;
    }
    static LayerOrderBytes EmptyLayerOrder()
    {
        LayerOrderBytes order;
        order.fill(FreeLayerSlot);
        order[0] = 0;
        return order;
    }

    zPolyLine& Poly(int32_t n) { return PolyLines[static_cast<size_t>(n)]; }
    const zPolyLine& Poly(int32_t n) const { return PolyLines[static_cast<size_t>(n)]; }
    LayerList& List(int layer) { return LayerIndex[static_cast<size_t>(layer)]; }
    const LayerList& List(int layer) const { return LayerIndex[static_cast<size_t>(layer)]; }
};

// Empties every collection; LayerPara and DrawSize are kept (callers set them as needed).
void ResetDrawing(Drawing& d);

// Appends number to the layer's list and raises its count.
void AddToLayer(LayerLists& lists, int layer, int32_t number);
inline void AddToLayer(Drawing& d, int layer, int32_t number) { AddToLayer(d.LayerIndex, layer, number); }

// Drops deleted members from the layer's list, keeping the order of the others.
void PackLayerList(Drawing& d, int layer);

// First position 1 .. count holding value; value itself when none does.
int32_t FindInList(const std::vector<int32_t>& list, int32_t value, int32_t count);

// Appends a polyline slot and returns its number. The caller fills it and enters it in a list.
int32_t AppendPolyLine(Drawing& d, zPolyLine poly);

// Pen number of a shape from its Layer byte: the cut layer, or the engraving layer for outlines.
inline uint8_t ColorFromLayer(uint8_t layer)
{
    return layer > 15 ? static_cast<uint8_t>(layer / 16 + 7) : static_cast<uint8_t>(layer & 7);
}

// Polyline n is live (not deleted) and within range.
inline bool IsLivePoly(const Drawing& d, int32_t n)
{
    return n >= 1 && n <= d.PolyCount && (d.Poly(n).PSW & psw::Deleted) == 0;
}

// An addition is undone: the shapes above polyCount leave the tags they outline, a tag left
// without outlines is deleted, and the tags above tagCount that are left empty go. Tags made
// later from older shapes keep their place. The engraving lists lose gone and deleted tags.
void DropAddedOutlines(Drawing& d, int32_t polyCount, int32_t tagCount);

// Selection bookkeeping.
void SelectPolyLine(Drawing& d, int32_t n);
void ClearSelection(Drawing& d);

// Undo stack: a push or a change that cannot be undone raises UndoCount; a pop lowers it.
void PushUndo(Drawing& d, zOperation op);
zOperation PopUndo(Drawing& d);
inline void NoteChange(Drawing& d) { d.UndoCount += 1; }

// Rebuilds LayerOrder: listed layers that still have members keep their order, then every other
// non-empty layer follows in increasing number.
void RebuildLayerOrder(Drawing& d);

} // namespace qx
