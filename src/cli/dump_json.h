// The JSON dump of a drawing printed by `qxlaser-cli dump`, also used by golden tests.
#pragma once

#include "drawing.h"

#include <string>

namespace qx {

// Every polyline slot 1 .. PolyCount (deleted ones too), the layer lists without their count
// element, the layer order, the extents, the engraving tags and the bitmaps.
std::string DumpDrawingJson(const Drawing& d);

class dqkLaser;

// The scan lines of every live engraving object: {"tags":[{"tag","layer","spacing","lines":
// [{"i","y","x":[...]}...]}...]}; lines without burn segments are left out. The line spacing of
// a layer is its PauseOrDensity steps × mmPerStepY. Outlines are marked as CreateEngraving does.
std::string EngravingLinesJson(Drawing& d, const dqkLaser& lib, double mmPerStepY);

} // namespace qx
