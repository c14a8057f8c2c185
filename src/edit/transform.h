// Edit operations on the selection: fixing the base point, move/copy/mirror/rotate/scale and
// placing imports, the edit array, delete and undo. Undo gives back the exact previous state.
#pragma once

#include "edit_state.h"

namespace qx {

// The affine map of an operation: p -> base + move + F·M·R(turn)·(p - base).
struct OpTransform {
    double bx = 0, by = 0, tx = 0, ty = 0;
    double a = 1, b = 0, c = 0, d = 1; // x' = tx + a·dx + b·dy, y' = ty + c·dx + d·dy
    bool pureShift = true;
    zPoint Apply(zPoint p) const;
};
// The map of op with extraAngle added to its rotation (the rotation preview).
OpTransform MakeTransform(const zOperation& op, double extraAngle = 0.0);

// Squared lengths of the first and last segment into element 0 of the points.
void UpdateSegmentLengths(zPolyLine& p);
// The box of the vertices (zeros when there are none).
zSize VertexBox(const zPolyLine& p);

// Fixes the base point: the selection becomes the operation's shape list (and is emptied), the
// operation is reset, and the step moves on as the command needs.
void SetBasePoint(Drawing& d, EditState& s, double x, double y);

// Recomputes one shape's vertices and box with the running operation.
void TransformShape(zPolyLine& target, const zPolyLine& source, const OpTransform& t);

// Applies the running move, copy, mirror, rotate, scale or placement and pushes its undo record.
EditEffect ApplyOperation(Drawing& d, EditState& s);

// Largest number of shapes one edit array may append.
inline constexpr int64_t MaxArrayShapes = 2'000'000;
// Appends the array's copies in serpentine order and pushes the undo record (only when it made
// shapes). Columns and rows are Op.MirrorX and Op.MirrorY, pitches Op.MoveX and Op.MoveY.
EditEffect ApplyArray(Drawing& d, EditState& s);

// Fills target (already appended) as a copy of source shifted by dx, dy and lists it.
void CopyShapeOffset(Drawing& d, int32_t target, int32_t source, double dx, double dy);

// Deletes the selected polylines (flag only) and pushes the undo record.
EditEffect DeleteSelection(Drawing& d, EditState& s);

// Undoes the newest record; nothing when the stack is empty or a command runs.
EditEffect UndoLast(Drawing& d, EditState& s);

// Ends the running command without applying it: a placement of imported shapes removes them.
EditEffect CancelCommand(Drawing& d, EditState& s);

} // namespace qx
