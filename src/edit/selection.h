// The selection: picking with a window or a click, select all, invert, deselect, shielded
// shapes, the selection's extents and its size text, and the checks before an edit command.
#pragma once

#include "edit_state.h"
#include "hit_test.h"

#include <string>

namespace qx {

// Pick modes from the modifier keys.
enum class PickMode : uint8_t { Replace = 0, Toggle = 1, Add = 2, Shielded = 4, Discard = 255 };
// None = replace, Shift = toggle, Ctrl = add, Alt = shielded; any other combination discards.
PickMode PickModeFromModifiers(bool shift, bool ctrl, bool alt);

// A polyline is drawn (and pickable) when neither deleted nor shielded, or an engraving outline.
inline bool IsVisibleShape(const zPolyLine& p) { return (p.PSW & 129) == 0 || (p.PSW & 65) == 64; }

void SelectShape(Drawing& d, int32_t n);
void DeselectShapeAt(Drawing& d, int32_t position);
void SelectBitmap(Drawing& d, int32_t k);
void DeselectBitmap(Drawing& d, int32_t k);

// Picks with the window between two world corners (a click is widened by tolMm on every side).
void PickWindow(Drawing& d, EditState& s, zPoint a, zPoint b, double tolMm, PickMode mode);

void SelectAll(Drawing& d, EditState& s);
void InvertSelection(Drawing& d, EditState& s);
void DeselectAll(Drawing& d, EditState& s);
void SelectShielded(Drawing& d, EditState& s);
// Every live tag with a selected outline, then the selected bitmaps, become SelEngList.
void CollectEngravings(Drawing& d);

// Extents of the selected polylines only (base points, scale, array); zeros when none.
zSize PolySelectionExtents(const Drawing& d);
// Extents of the selected polylines and bitmaps (status panel); zeros when none.
zSize SelectionExtentsOf(const Drawing& d);
// "W:" width " ;H:" height, each rounded to 3 decimals.
std::string SelectionSizeText(const zSize& e);
// Recomputes SelectionExtents and returns the size text.
std::string UpdateSelectionExtents(const Drawing& d, EditState& s);

// Before an edit command: "" when it may start, else the message that refuses it.
std::string CheckSelection(const Drawing& d, const EditState& s);

// SelList in layer order: lists 0-7, then 11, each in stored order; selected shapes in no list
// follow at the end.
void SortSelectionByLayer(Drawing& d);

} // namespace qx
