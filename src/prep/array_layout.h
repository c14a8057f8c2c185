// Where the machining array's copies fall on the canvas: the cells of the grid in pixels, for
// the preview that shows them over the drawing.
#pragma once

#include "machining_array.h"

#include <vector>

namespace qx {

struct ArrayCell {
    int32_t col = 0; // pixel column of the cell's top-left corner
    int32_t row = 0; // pixel row
    bool operator==(const ArrayCell&) const = default;
};

struct ArrayLayout {
    int32_t blockWidth = 0;  // pixels of one copy: W × scale + 2
    int32_t blockHeight = 0; // H × scale + 2
    std::vector<ArrayCell> cells; // every cell but the drawing itself that shows on the canvas
};

// Pixel mapping of the canvas: column = originX + scale·x, row = originY − scale·y.
struct ArrayViewMapping {
    double scale = 1;     // pixels per mm
    double originX = 0;   // pixels
    double originY = 0;
    int32_t width = 0;    // canvas size, pixels
    int32_t height = 0;
};

// Nothing when the array has fewer than two cells or lies wholly off the canvas. Cells run right
// by nearest((W + column gap) × scale) and down by nearest((H + row gap) × scale); a negative
// pitch runs them the other way. A cell is listed when any part of it shows.
ArrayLayout LayoutArray(const MachiningArray& a, const zSize& drawSize, const ArrayViewMapping& view);

} // namespace qx
