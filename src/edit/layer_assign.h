// Moving selected shapes between layers, shielding and unshielding them, and selecting the
// members of one layer (the layer list's row clicks).
#pragma once

#include "edit_state.h"

namespace qx {

// Moves the selected shapes into cut layer n (0-7) or the mixed layer (11). The shapes taken
// from layers output before n go in front of n's own members, those from later layers after
// them; layers not listed in LayerOrder count as later. The selection is emptied. False (and
// nothing changes) without selected shapes.
bool AssignLayer(Drawing& d, EditState& s, int n);

// Moves the selected engraving objects into engraving layer b (8-10): entries from lower layers
// go in front of b's own, those from higher layers after them. Outlines follow in their Layer
// byte. The selection is emptied. False without selected engraving objects.
bool AssignEngravingLayer(Drawing& d, EditState& s, int b);

// Sets (clears) the shielded bit of every selected shape and empties the selection. False
// without selected shapes.
bool ShieldSelection(Drawing& d, EditState& s);
bool UnshieldSelection(Drawing& d, EditState& s);

// Selects the outlines of tag t that are live and not yet selected, marks the tag selected and
// lists it in SelEngList.
void SelectEngraving(Drawing& d, int32_t t);

// Adds a layer's members to the selection: for a cut or the mixed layer its visible shapes
// (engraving outlines even when shielded), for an engraving layer its tags and bitmaps.
void SelectLayer(Drawing& d, EditState& s, int layer);

// The selection becomes the live shielded shapes of one cut or mixed layer list (none for an
// engraving layer).
void SelectShieldedOfLayer(Drawing& d, EditState& s, int layer);

} // namespace qx
