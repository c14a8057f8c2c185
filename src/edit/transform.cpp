// Transforms, array, delete and undo. Geometry changes keep the previous vertices in the undo
// record (moved, not copied), so undo is exact and cheap even for millions of points.
#include "transform.h"

#include "extents.h"
#include "selection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx {

namespace {

// cos and sin, exact for whole quarter turns (so a 90° rotation maps a grid onto itself).
void CosSin(double angle, double& c, double& s)
{
    // A quarter turn is one unit here: pi/2 gives k = 1 and so (c, s) = (0, 1), where std::cos
    // would leave about 6e-17 instead of 0.
    const double quarters = angle / (std::numbers::pi / 2);
    const double k = std::nearbyint(quarters);
    if (std::abs(quarters - k) < 1e-12) {
        // The double fmod brings negative turns into 0 to 3: for -90°, k = -1 becomes 3 and picks
        // (0, -1). A single fmod would keep the sign and index below the tables.
        const int q = static_cast<int>(std::fmod(std::fmod(k, 4.0) + 4.0, 4.0));
        static constexpr double C[4] = {1, 0, -1, 0};
        static constexpr double S[4] = {0, 1, 0, -1};
        c = C[q];
        s = S[q];
        return;
    }
    c = std::cos(angle);
    s = std::sin(angle);
}

// True for operations that append shapes. UndoLast cuts their slots off again instead of restoring
// coordinates or flags.
bool IsAddition(uint8_t op) { return op == cmd::Copy || op == cmd::Array || op == cmd::PlaceImported || op >= cmd::FirstDrawingTool; }

// Removes every slot above the recorded counts and every reference to them.
void TruncateAdditions(Drawing& d, int32_t polyCount, int32_t tagCount)
{
    // Recorded counts above the present ones are lowered to them, so the resize below can only
    // shrink the array. Slot 0 is a placeholder, hence the + 1.
    polyCount = std::clamp(polyCount, 0, d.PolyCount);
    tagCount = std::clamp(tagCount, 0, d.EngTagCount);
    d.PolyLines.resize(static_cast<size_t>(polyCount) + 1);
    d.PolyCount = polyCount;
    // Outlines that go leave their tags; emptied tags go with them.
    DropAddedOutlines(d, polyCount, tagCount);
    // Engraving layers list tag numbers and the others polyline numbers, so each list is tested
    // against its own count. EngTagCount is read after DropAddedOutlines has run, which makes the
    // order of these steps matter.
    for (int layer = 0; layer < LayerCount; ++layer) {
        LayerList& list = d.List(layer);
        LayerList kept(1, 0);
        // Element 0 holds the list's length. The loop also stops at the real size, so a count that
        // is too large reads nothing past the end.
        for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
            const int32_t m = list[static_cast<size_t>(i)];
            const bool gone = IsEngravingLayer(layer) ? (m > d.EngTagCount) : (m > polyCount);
            if (!gone) kept.push_back(m);
        }
        kept[0] = static_cast<int32_t>(kept.size()) - 1;
        list = std::move(kept);
    }
    // SelList is also 1-based, but its length is kept in SelCount and element 0 stays 0. With
    // polyCount 5, {0, 3, 9} becomes {0, 3} and SelCount 1.
    std::vector<int32_t> sel(1, 0);
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        if (d.SelList[static_cast<size_t>(i)] <= polyCount) sel.push_back(d.SelList[static_cast<size_t>(i)]);
    }
    d.SelCount = static_cast<int32_t>(sel.size()) - 1;
    d.SelList = std::move(sel);
}

void ListNewShape(Drawing& d, int32_t n)
{
    const zPolyLine& p = d.Poly(n);
    // A shape flagged Mixed goes to the mixed list whatever its own layer is. The flag and layer
    // must therefore be set before this call, as CopyAttributes does.
    AddToLayer(d, (p.PSW & psw::Mixed) ? MixedLayer : (p.Layer & 7), n);
}

// A copy is an ordinary shape of the source's cut layer: not an engraving outline, and so not
// shielded either (a shielded non-outline would be invisible and never cut).
void CopyAttributes(zPolyLine& target, const zPolyLine& source)
{
    const bool outline = (source.PSW & psw::Outline) != 0;
    target.Layer = static_cast<uint8_t>(source.Layer & 15);
    target.Color = ColorFromLayer(target.Layer);
    // The remaining flags carry over, Mixed among them, which ListNewShape reads later. Selected
    // is dropped because a copy is not entered in SelList.
    uint8_t keep = static_cast<uint8_t>(source.PSW & ~(psw::Outline | psw::Selected | psw::PickMark));
    if (outline) keep &= static_cast<uint8_t>(~psw::Shielded);
    target.PSW = keep;
    target.Suit = source.Suit;
    // CopyShapeOffset relies on this count; TransformShape sets it again from the points it
    // produced.
    target.PointCount = source.PointCount;
}

// Shared end of ApplyOperation and ApplyArray: measures the drawing again, returns the edit state
// to idle and reports all of it as changed. The undo record must be pushed before this, since the
// shape list is cleared here.
EditEffect CommonEnding(Drawing& d, EditState& s)
{
    CalcDrawSize(d);
    s.EditCommand = cmd::None;
    s.EditStep = 0;
    s.Op.ShapeList.clear();
    s.Op.ShapeCount = 0;
    s.CommandLine.clear();
    s.CurrentShape = 0;
    s.SelectionExtents = zSize{};
    EditEffect e;
    e.redraw = e.drawingChanged = e.completed = e.promptChanged = e.selectionChanged = true;
    return e;
}

} // namespace

zPoint OpTransform::Apply(zPoint p) const
{
    // A pure shift is a single addition per coordinate. Subtracting the base point and adding it
    // back would bring in needless rounding.
    if (pureShift) return {p.X + tx, p.Y + ty};
    const double dx = p.X - bx, dy = p.Y - by;
    return {tx + a * dx + b * dy, ty + c * dx + d * dy};
}

// Must not be given an array operation: there MirrorX and MirrorY hold columns and rows and would
// act as scale factors.
OpTransform MakeTransform(const zOperation& op, double extraAngle)
{
    OpTransform t;
    const double angle = op.TurnAngle + extraAngle;
    t.bx = op.BasePointX;
    t.by = op.BasePointY;
    const double sx = op.FactorX * op.MirrorX, sy = op.FactorY * op.MirrorY;
    // The comparison is exact on purpose: the slightest turn or scale takes the matrix path. In
    // the shift case tx and ty are the bare move, otherwise they include the base point.
    t.pureShift = angle == 0.0 && sx == 1.0 && sy == 1.0;
    if (t.pureShift) {
        t.tx = op.MoveX;
        t.ty = op.MoveY;
        return t;
    }
    double c = 1, s = 0;
    CosSin(angle, c, s);
    t.tx = op.BasePointX + op.MoveX;
    t.ty = op.BasePointY + op.MoveY;
    // The turn comes first, then scale and mirror along the drawing's axes. With 90° and sx = -1,
    // b and c are 1 and a and d are 0, so the offset (0, 2) turns to (-2, 0) and is mirrored to
    // (2, 0).
    t.a = sx * c;
    t.b = -sx * s;
    t.c = sy * s;
    t.d = sy * c;
    return t;
}

void UpdateSegmentLengths(zPolyLine& p)
{
    const int32_t n = std::min<int32_t>(p.PointCount, static_cast<int32_t>(p.PointXY.size()) - 1);
    // With fewer than two vertices there is no segment, and element 0 keeps what it held.
    if (n < 2) return;
    const auto sq = [&](int32_t i, int32_t j) {
        const double dx = p.PointXY[static_cast<size_t>(j)].X - p.PointXY[static_cast<size_t>(i)].X;
        const double dy = p.PointXY[static_cast<size_t>(j)].Y - p.PointXY[static_cast<size_t>(i)].Y;
        return dx * dx + dy * dy;
    };
    // Element 0 is no vertex, which is why vertex loops start at 1. For (0,0), (3,4), (3,6) it
    // becomes {25, 4}; with two vertices both values are the same.
    p.PointXY[0] = zPoint{sq(1, 2), sq(n - 1, n)};
}

zSize VertexBox(const zPolyLine& p)
{
    const int32_t n = std::min<int32_t>(p.PointCount, static_cast<int32_t>(p.PointXY.size()) - 1);
    if (n < 1) return zSize{};
    // Starting from the first vertex rather than from zeros keeps the origin out of the box when
    // the shape lies away from it.
    zSize b{p.PointXY[1].X, p.PointXY[1].X, p.PointXY[1].Y, p.PointXY[1].Y};
    for (int32_t i = 2; i <= n; ++i) {
        const zPoint& q = p.PointXY[static_cast<size_t>(i)];
        b.minx = std::min(b.minx, q.X);
        b.maxx = std::max(b.maxx, q.X);
        b.miny = std::min(b.miny, q.Y);
        b.maxy = std::max(b.maxy, q.Y);
    }
    return b;
}

void SetBasePoint(Drawing& d, EditState& s, double x, double y)
{
    // The shapes lose their selected look and flag here, while SelList still names them; the
    // numbers move to the operation's ShapeList before the list is emptied.
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        zPolyLine& p = d.Poly(d.SelList[static_cast<size_t>(i)]);
        p.Color = ColorFromLayer(p.Layer);
        p.PSW &= static_cast<uint8_t>(~psw::Selected);
    }
    zOperation op;
    op.BasePointX = x;
    op.BasePointY = y;
    op.OpCode = s.EditCommand;
    op.ShapeList.assign(d.SelList.begin() + 1, d.SelList.begin() + 1 + d.SelCount);
    op.ShapeCount = d.SelCount;
    // For a copy, ApplyOperation takes both counts again just before it appends.
    op.PolyCountBefore = d.PolyCount;
    op.EngTagCountBefore = d.EngTagCount;
    s.Op = std::move(op);
    d.SelList.assign(1, 0);
    d.SelCount = 0;
    s.PrevBaseX = x;
    s.PrevBaseY = y;
    s.PreviewAngle = 0.0;
    s.CurrentShape = 0;
    // Runs after s.Op was replaced, or the mirror signs would be lost. MirrorX = -1 reflects
    // across the vertical line through the base point: with base x 10 and no move, 13 becomes 7.
    switch (s.EditCommand) {
    case cmd::Move: s.EditStep = 1; break;
    case cmd::Copy: s.EditStep = s.BaseFromEnter ? 1 : 2; break;
    case cmd::MirrorLeftRight:
        s.Op.MirrorX = -1;
        s.EditStep = 1;
        break;
    case cmd::MirrorTopBottom:
        s.Op.MirrorY = -1;
        s.EditStep = 1;
        break;
    case cmd::Rotate: s.EditStep = 3; break;
    case cmd::PlaceImported: s.EditStep = 2; break;
    default: break; // scale and array keep their dialog step
    }
}

namespace {

std::vector<zPoint> TransformedPoints(const std::vector<zPoint>& src, int32_t count, const OpTransform& t)
{
    // The smaller of the stated count and the stored vertices wins, and an empty source gives just
    // element 0. The result has exactly n + 1 elements, from which FinishShape derives PointCount.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), src.empty() ? 0 : src.size() - 1);
    std::vector<zPoint> pts(n + 1);
    for (size_t i = 1; i <= n; ++i) pts[i] = t.Apply(src[i]);
    return pts;
}

void FinishShape(zPolyLine& p)
{
    // PointCount comes first because VertexBox and UpdateSegmentLengths both read it.
    p.PointCount = static_cast<int32_t>(p.PointXY.size()) - 1;
    p.pRECT = VertexBox(p);
    UpdateSegmentLengths(p);
}

} // namespace

void TransformShape(zPolyLine& target, const zPolyLine& source, const OpTransform& t)
{
    // The new points are built completely before they replace the old, so target and source may be
    // the same shape.
    target.PointXY = TransformedPoints(source.PointXY, source.PointCount, t);
    FinishShape(target);
}

EditEffect ApplyOperation(Drawing& d, EditState& s)
{
    zOperation& op = s.Op;
    op.OpCode = s.EditCommand;
    const OpTransform t = MakeTransform(op);
    if (s.EditCommand == cmd::Copy) {
        // Undo cuts the drawing back to these counts, so they must be taken before the first
        // append.
        op.PolyCountBefore = d.PolyCount;
        op.EngTagCountBefore = d.EngTagCount;
        d.PolyLines.reserve(d.PolyLines.size() + op.ShapeList.size());
        for (int32_t src : op.ShapeList) {
            // The copy is built outside the array and then moved in, so no reference into
            // PolyLines is held while AppendPolyLine may reallocate it.
            zPolyLine copy;
            CopyAttributes(copy, d.Poly(src));
            TransformShape(copy, d.Poly(src), t);
            const int32_t n = AppendPolyLine(d, std::move(copy));
            ListNewShape(d, n);
        }
        op.ShapeCount = d.PolyCount - op.PolyCountBefore;
    } else {
        // The previous coordinates go into one array in the undo record (exact undo), then each
        // shape is transformed in place: no allocation per shape.
        const bool keep = s.EditCommand != cmd::PlaceImported; // an import's undo removes the shapes
        op.BeforePoints.clear();
        op.BeforeRects.clear();
        if (keep) {
            // Whole arrays are saved, element 0 included. Arrays of 5 and 3 elements need 8
            // places, and the second one starts at 5; UndoLast repeats this walk.
            size_t total = 0;
            for (int32_t n : op.ShapeList) total += d.Poly(n).PointXY.size();
            op.BeforePoints.reserve(total);
            op.BeforeRects.reserve(op.ShapeList.size());
        }
        for (int32_t n : op.ShapeList) {
            zPolyLine& p = d.Poly(n);
            if (keep) {
                op.BeforePoints.insert(op.BeforePoints.end(), p.PointXY.begin(), p.PointXY.end());
                op.BeforeRects.push_back(p.pRECT);
            }
            const size_t count = std::min(static_cast<size_t>(std::max(p.PointCount, 0)), p.PointXY.size() - 1);
            for (size_t i = 1; i <= count; ++i) p.PointXY[i] = t.Apply(p.PointXY[i]);
            p.pRECT = VertexBox(p);
            UpdateSegmentLengths(p);
        }
    }
    // op refers to s.Op, which is left moved-from here and is therefore replaced by a fresh
    // operation on the next line.
    PushUndo(d, std::move(op));
    s.Op = zOperation{};
    return CommonEnding(d, s);
}

void CopyShapeOffset(Drawing& d, int32_t target, int32_t source, double dx, double dy)
{
    const zPolyLine& src = d.Poly(source);
    zPolyLine& dst = d.Poly(target);
    CopyAttributes(dst, src);
    // A shift moves the box along with the shape, so the vertices need not be scanned. Each pair
    // is given with the maximum first.
    dst.pRECT = zSize{src.pRECT.maxx + dx, src.pRECT.minx + dx, src.pRECT.maxy + dy, src.pRECT.miny + dy};
    dst.PointXY.resize(src.PointXY.size());
    // Segment lengths do not change under a shift, so element 0 is copied without dx and dy.
    dst.PointXY[0] = src.PointXY[0];
    for (size_t i = 1; i < src.PointXY.size(); ++i) dst.PointXY[i] = zPoint{src.PointXY[i].X + dx, src.PointXY[i].Y + dy};
    ListNewShape(d, target);
}

EditEffect ApplyArray(Drawing& d, EditState& s)
{
    zOperation& op = s.Op;
    op.OpCode = cmd::Array;
    // 64-bit values keep the products below from overflowing where 32 bits would.
    const int64_t columns = op.MirrorX, rows = op.MirrorY;
    const int64_t n = static_cast<int64_t>(op.ShapeList.size());
    DeselectAll(d, s);
    const int64_t cells = columns * rows;
    // The original cell is not counted: 3 columns, 2 rows and 4 shapes append (6 - 1) · 4 = 20. A
    // 1 × 1 array, an empty list or a number above the limit appends nothing and leaves no undo
    // record, but the command still ends.
    if (columns >= 1 && rows >= 1 && cells > 1 && n > 0 && (cells - 1) * n <= MaxArrayShapes) {
        op.PolyCountBefore = d.PolyCount;
        op.EngTagCountBefore = d.EngTagCount;
        d.PolyLines.reserve(d.PolyLines.size() + static_cast<size_t>((cells - 1) * n));
        for (int64_t j = 0; j < rows; ++j) {
            for (int64_t k = 0; k < columns; ++k) {
                // Serpentine: even rows left to right, odd rows right to left; cell (0,0) is the original.
                const int64_t i = (j % 2 == 0) ? k : columns - 1 - k;
                if (i == 0 && j == 0) continue;
                for (int32_t src : op.ShapeList) {
                    const int32_t target = AppendPolyLine(d, zPolyLine{});
                    // Offsets are multiples of the pitch from the original, not steps from the
                    // last copy, so rounding does not build up across the array.
                    CopyShapeOffset(d, target, src, static_cast<double>(i) * op.MoveX, static_cast<double>(j) * op.MoveY);
                }
            }
        }
        op.ShapeCount = d.PolyCount - op.PolyCountBefore;
        PushUndo(d, std::move(op));
    }
    s.Op = zOperation{};
    return CommonEnding(d, s);
}

EditEffect DeleteSelection(Drawing& d, EditState& s)
{
    EditEffect e;
    if (d.SelCount == 0) return e;
    zOperation op;
    op.OpCode = cmd::Delete;
    for (int32_t i = 1; i <= d.SelCount; ++i) {
        const int32_t n = d.SelList[static_cast<size_t>(i)];
        zPolyLine& p = d.Poly(n);
        // Vertices, shape number and layer list entries stay in place, so undo needs only the
        // shape numbers to clear this flag again.
        p.PSW = static_cast<uint8_t>((p.PSW | psw::Deleted) & ~psw::Selected);
        p.Color = ColorFromLayer(p.Layer);
        op.ShapeList.push_back(n);
    }
    op.ShapeCount = static_cast<int32_t>(op.ShapeList.size());
    PushUndo(d, std::move(op));
    // Comes after the loop, which still needs SelList and SelCount.
    DeselectAll(d, s);
    CalcDrawSize(d);
    e.redraw = e.drawingChanged = e.completed = e.selectionChanged = true;
    return e;
}

EditEffect UndoLast(Drawing& d, EditState& s)
{
    EditEffect e;
    // A running command holds shape numbers and counts in s.Op, which an undo could make invalid.
    if (d.UndoStack.empty() || s.Busy()) return e;
    DeselectAll(d, s);
    zOperation op = PopUndo(d);
    if (IsAddition(op.OpCode)) {
        // Records are undone newest first, so the slots above the recorded counts are the ones
        // this operation added.
        TruncateAdditions(d, op.PolyCountBefore, op.EngTagCountBefore);
    } else if (op.OpCode == cmd::Delete) {
        for (int32_t n : op.ShapeList) {
            if (n >= 1 && n <= d.PolyCount) d.Poly(n).PSW &= static_cast<uint8_t>(~psw::Deleted);
        }
    } else {
        // The saved arrays lie one after another in ShapeList order; a transform keeps each
        // shape's array length, so the same walk finds them again.
        size_t at = 0;
        for (size_t i = 0; i < op.ShapeList.size() && i < op.BeforeRects.size(); ++i) {
            const int32_t n = op.ShapeList[i];
            // Stops rather than skips: without this shape's array length, the start of the next
            // saved array is unknown.
            if (n < 1 || n > d.PolyCount) break;
            zPolyLine& p = d.Poly(n);
            if (at + p.PointXY.size() > op.BeforePoints.size()) break;
            // Element 0 is restored too, so the segment lengths need no recomputing. PointCount
            // was not changed by the transform.
            std::copy_n(op.BeforePoints.begin() + static_cast<std::ptrdiff_t>(at), p.PointXY.size(), p.PointXY.begin());
            at += p.PointXY.size();
            p.pRECT = op.BeforeRects[i];
        }
    }
    CalcDrawSize(d);
    e.redraw = e.drawingChanged = e.completed = e.selectionChanged = true;
    return e;
}

EditEffect CancelCommand(Drawing& d, EditState& s)
{
    EditEffect e;
    // Evaluated before the command and operation are reset below, as both are needed to recognise
    // a placement.
    const bool placing = s.EditCommand == cmd::PlaceImported && !s.Op.ShapeList.empty();
    s.EditStep = 0;
    s.PreviewAngle = 0.0;
    if (placing) {
        // Other commands change no geometry until they are applied, so for them dropping s.Op is
        // enough. The selection that SetBasePoint emptied does not come back.
        TruncateAdditions(d, s.Op.PolyCountBefore, s.Op.EngTagCountBefore);
        CalcDrawSize(d);
        e.drawingChanged = e.completed = true;
    }
    s.EditCommand = cmd::None;
    s.Op = zOperation{};
    s.Draw = DrawState{};
    s.CommandLine.clear();
    e.redraw = e.promptChanged = true;
    return e;
}

} // namespace qx
