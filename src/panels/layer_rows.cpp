// Layer list rows and their moves.
#include "layer_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qx {

namespace {

// Zeros are trimmed just when there is a decimal point; otherwise "250" printed with 0 decimals
// would shrink to "25".
std::string Fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Shown like a rounded number, without trailing zeros ("250", "39.2").
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0".
    if (s == "-0") s = "0";
    return s;
}

const char* YesNo(bool yes) { return yes ? "是" : "否"; }

} // namespace

std::string LayerLabel(int layer)
{
    if (layer == MixedLayer) return "Cm";
    if (IsEngravingLayer(layer)) return "E" + std::to_string(layer - FirstEngravingLayer);
    return "C" + std::to_string(layer);
}

// layer indexes LayerPara directly, so the caller must pass a valid layer number.
LayerRow MakeLayerRow(const Drawing& d, int layer)
{
    const zLayer& p = d.LayerPara[static_cast<size_t>(layer)];
    LayerRow row;
    row.layer = layer;
    row.key = "L" + std::to_string(layer);
    row.label = LayerLabel(layer);
    const bool mixed = layer == MixedLayer;
    row.speed = mixed ? "----" : Fixed(p.TopSpeed, 2);
    // Power is a byte with 255 as full power: 128 / 2.55 = 50.196, shown as "50.2".
    row.power = mixed ? "----" : Fixed(p.Power1 / 2.55, 1);
    row.output = YesNo(p.NoOutput == 0);
    // The pause flag sits in different fields: engraving layers use PauseOrDensity for the line
    // spacing, so their pause is in LeadOrPause.
    row.pause = YesNo(IsEngravingLayer(layer) ? p.LeadOrPause != 0 : p.PauseOrDensity != 0);
    return row;
}

std::vector<LayerRow> CreateListItem(Drawing& d)
{
    RebuildLayerOrder(d);
    std::vector<LayerRow> rows;
    // LayerOrder[0] holds the count and the layers follow from index 1.
    for (int i = 1; i <= d.LayerOrder[0]; ++i) rows.push_back(MakeLayerRow(d, d.LayerOrder[static_cast<size_t>(i)]));
    return rows;
}

void GetListItem(Drawing& d, const std::vector<int>& rowLayers)
{
    LayerOrderBytes order = Drawing::EmptyLayerOrder();
    // One slot is reserved for the count, so surplus rows are cut off instead of written past the
    // end.
    const size_t count = std::min(rowLayers.size(), order.size() - 1);
    for (size_t j = 0; j < count; ++j) order[j + 1] = static_cast<uint8_t>(rowLayers[j]);
    order[0] = static_cast<uint8_t>(count);
    d.LayerOrder = order;
}

int DropRow(std::vector<int>& rowLayers, int position, int target)
{
    const int rows = static_cast<int>(rowLayers.size());
    if (position < 1 || position > rows || target < 1 || target > rows + 1 || target == position) return position;
    const int layer = rowLayers[static_cast<size_t>(position - 1)];
    // Insert a copy at the target, then remove the original, as the list does.
    rowLayers.insert(rowLayers.begin() + (target - 1), layer);
    // Inserting at or before the row pushes the original down by one. Moving row 3 of A B C D to
    // target 1 gives C A B C D, and row 4 is erased. Moving row 1 to target 4 gives B C A D, and
    // the row ends at 3, one less than the target.
    const int removeAt = target <= position ? position + 1 : position;
    rowLayers.erase(rowLayers.begin() + (removeAt - 1));
    return target <= position ? target : target - 1;
}

int MoveRow(std::vector<int>& rowLayers, int position, RowMove move)
{
    const int rows = static_cast<int>(rowLayers.size());
    int target = 0;
    switch (move) {
    case RowMove::Top: target = 1; break;
    case RowMove::Up: target = position - 1; break;
    // The target is the row to land before, so going down one place means position + 2: row 2 of 4
    // lands before row 4.
    case RowMove::Down: target = position + 2; break;
    case RowMove::Bottom: target = rows + 1; break;
    }
    // These are "up" from the first row and "down" from the last, which have nowhere to go.
    if (target == 0 || target == rows + 2) return position;
    return DropRow(rowLayers, position, target);
}

} // namespace qx
