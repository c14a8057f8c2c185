// The processing order of one layer as the layer parameters dialog edits it: the listed members
// with their selection, the deleted members kept out of sight, and the order commands (top, up,
// down, bottom, reverse order, chain, optimise, placement by double click, drag and drop).
#pragma once

#include "drawing.h"
#include "progress.h"

#include <string>
#include <vector>

namespace qx {

struct OrderItem {
    int32_t member = 0;    // shape number; for engraving layers +tag or -bitmap
    bool selected = false;
};

class OrderList {
public:
    // Opens layer L: clears the drawing's selection, fills the shape list of a cut or mixed
    // layer (FillShapeList) or the object list of an engraving layer, OrderAnchor := 0. Deleted
    // members go to HiddenMembers. An empty list means the dialog closes at once.
    void Load(Drawing& d, int layer);
    // Fills the list again from LayerIndex(layer) (kept as it is when that list is empty).
    void FillShapeList(const Drawing& d);

    int Layer() const { return layer_; }
    bool IsShapeList() const { return !IsEngravingLayer(layer_); }
    const std::vector<OrderItem>& Items() const { return items_; }
    const std::vector<int32_t>& HiddenMembers() const { return hidden_; }
    int32_t OrderAnchor() const { return anchor_; }
    int current = -1; // index of the current item, -1 = none

    // Item key: "P" + shape number, or "E" + member value for engraving objects.
    std::string Key(size_t i) const;
    // Item text: the shape's Suit, or "VecEngraving" / "BMPEngraving".
    std::string Text(const Drawing& d, size_t i) const;
    int Find(int32_t member) const;

    // Item selection follows the drawing's (PSW bit 2 of the shapes).
    void SyncSelection(const Drawing& d);

    // Writes the list order, then the hidden members, into LayerIndex(layer); the count stays.
    void CommitOrder(Drawing& d) const;

    // Order commands of the shape list; each ends with CommitOrder. Top, up, down, bottom and
    // reverse order do nothing while no shape is selected. Blocks move in SelList order.
    void Top(Drawing& d);
    void Up(Drawing& d);
    void Down(Drawing& d);
    void Bottom(Drawing& d);
    void ReverseOrder(Drawing& d);
    void Chain(Drawing& d, float nodeSpacingSq);
    void Optimise(Drawing& d, float nodeSpacingSq, PrepProgress& progress);
    void PlaceCurrent(Drawing& d); // double click on the current item
    void ReverseDirection(Drawing& d);
    void MoveStartPoint(Drawing& d);
    // Drop of a drag on the item with this key.
    void Drop(Drawing& d, const std::string& key);
    // Moves the selected shapes as one block before the item with this key ("" = to the end).
    void lvItemDrag(Drawing& d, const std::string& key);

    // Buttons of the engraving-object list: act on the current item only.
    void MoveCurrentToTop(Drawing& d);
    void MoveCurrentUp(Drawing& d);
    void MoveCurrentDown(Drawing& d);
    void MoveCurrentToBottom(Drawing& d);

private:
    std::vector<int32_t> SelectedShapesInList(const Drawing& d) const;
    void MoveCurrentTo(Drawing& d, int to);

    int layer_ = 0;
    std::vector<OrderItem> items_;
    std::vector<int32_t> hidden_;
    int32_t anchor_ = 0;
};

// Joins selected shapes of the layer with the shapes whose ends meet theirs (within the node
// spacing) into chains, turning shapes to follow on; in the list each chain follows its first
// shape. Returns the last shape placed (0 when no chain grew).
int32_t ChainShapes(Drawing& d, int layer, float nodeSpacingSq, std::vector<int32_t>& order);

// Rows of the auto-sort dialog: layer, and whether it is merged into the mixed layer.
struct AutoSortRow {
    int layer = 0;
    bool mix = false;
    bool selected = false;

    std::string Key() const { return "L" + std::to_string(layer); }
};

struct AutoSortLists {
    std::vector<AutoSortRow> keep;     // "保留源排序": orders left unchanged
    std::vector<AutoSortRow> optimise; // "优化排序" with "混合"
};

// Row text: "C" + layer, "Cm" for the mixed layer when its list is not empty.
std::string AutoSortRowText(const Drawing& d, const AutoSortRow& row);

// Opening: every cut layer and the mixed layer of LayerOrder, in that order, to be optimised.
AutoSortLists LoadAutoSort(const Drawing& d);

// "==>" (toOptimise) and "<==": the selected rows move, visited from the last to the first;
// rows entering the optimise list are mixed only when they are the mixed layer.
void MoveAutoSortRows(AutoSortLists& lists, bool toOptimise);

// "确定": optimises the layers of the optimise list (merging the mixed ones into layer 11, or
// giving the mixed layer's members back to their cut layers); deleted members are set aside and
// appended again afterwards. Nothing happens while the drawing holds no polyline.
void RunAutoSort(Drawing& d, const AutoSortLists& lists, float nodeSpacingSq, PrepProgress& progress);

} // namespace qx
