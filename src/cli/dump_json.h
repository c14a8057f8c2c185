// The JSON dump of a drawing printed by `qxlaser-cli dump`, also used by golden tests.
#pragma once

#include "drawing.h"

#include <string>

namespace qx {

// Every polyline slot 1 .. PolyCount (deleted ones too), the layer lists without their count
// element, the layer order, the extents, the engraving tags and the bitmaps.
std::string DumpDrawingJson(const Drawing& d);

} // namespace qx
