// The rows of the layer list: one per layer with members, in output order, with the texts the
// panel shows, and the row moves of the order buttons and of dragging.
#pragma once

#include "drawing.h"

#include <string>
#include <vector>

namespace qx {

struct LayerRow {
    int layer = 0;
    std::string key;    // "L" + layer
    std::string label;  // "C0".."C7", "E0".."E2", "Cm"
    std::string speed;  // top speed, 2 decimals; "----" for the mixed layer
    std::string power;  // Power1 in percent, 1 decimal; "----" for the mixed layer
    std::string output; // "是" / "否"
    std::string pause;  // "是" / "否"
};

std::string LayerLabel(int layer);
LayerRow MakeLayerRow(const Drawing& d, int layer);

// Normalises LayerOrder (listed non-empty layers first, then the others) and returns its rows.
std::vector<LayerRow> CreateListItem(Drawing& d);

// Writes LayerOrder from the rows' layers, in row order.
void GetListItem(Drawing& d, const std::vector<int>& rowLayers);

enum class RowMove { Top, Up, Down, Bottom };

// Moves the row at position (1-based) as the order buttons do; returns its new position, or the
// old one when nothing moves.
int MoveRow(std::vector<int>& rowLayers, int position, RowMove move);

// Moves the row at position so it lands before the row at target (1-based; rows + 1 = after the
// last), as a drop does; returns its new position.
int DropRow(std::vector<int>& rowLayers, int position, int target);

} // namespace qx
