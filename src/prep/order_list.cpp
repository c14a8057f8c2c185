// Order editing of one layer and the auto-sort of several layers.
#include "order_list.h"

#include "cut_order.h"
#include "shape_ops.h"

#include <algorithm>

namespace qx {

namespace {

// Edits one layer's processing order as rows in memory and writes it back over the drawing's
// member list, and sorts several layers in one run. Load and FillShapeList split the members into
// visible items_ and deleted hidden_; the commands rearrange items_ and finish with CommitOrder,
// which puts the hidden ones last. Blocks to move come from the drawing's SelList, but the row
// flags come from SyncSelection, so that has to run between a selection change and a move. anchor_
// remembers the member after which PlaceCurrent inserts. Both optimising paths hand live members
// to OptimiseOrder through NewLayerIndex and add the deleted ones back afterwards.
bool DeletedMember(const Drawing& d, int layer, int32_t m)
{
    if (!IsEngravingLayer(layer)) return !IsLivePoly(d, m);
    // The sign of an engraving member picks the array: 3 means EngTags[3], -3 means BmpList[3]. A
    // number beyond the count is treated as deleted, and that test comes first so the array is not
    // indexed with it.
    if (m > 0) return m > d.EngTagCount || (d.EngTags[static_cast<size_t>(m)].PSW & psw::Deleted) != 0;
    if (m < 0) return -m > d.BmpCount || (d.BmpList[static_cast<size_t>(-m)].PSW & psw::Deleted) != 0;
    return true;
}

std::vector<int32_t> ListMembers(const LayerList& list)
{
    // Element 0 holds the count and members start at element 1. The count is clamped to what the
    // vector holds: a count of 9 in a list of 5 elements yields 4 members.
    const int32_t n = std::clamp<int32_t>(list[0], 0, static_cast<int32_t>(list.size()) - 1);
    return std::vector<int32_t>(list.begin() + 1, list.begin() + 1 + n);
}

// Member number of a key: the key without its first character; 0 when it holds none.
int32_t MemberOfKey(const std::string& key)
{
    if (key.size() < 2) return 0;
    try {
        // "P12" gives 12 and "E-3" gives -3; text without a leading number throws and ends as 0.
        return static_cast<int32_t>(std::stol(key.substr(1)));
    } catch (...) {
        return 0;
    }
}

} // namespace

void OrderList::Load(Drawing& d, int layer)
{
    ClearSelection(d);
    layer_ = layer;
    // Cleared here too, because FillShapeList returns early for an empty layer and would leave the
    // previous layer's rows standing.
    items_.clear();
    hidden_.clear();
    anchor_ = 0;
    current = -1;
    FillShapeList(d);
}

void OrderList::FillShapeList(const Drawing& d)
{
    const std::vector<int32_t> members = ListMembers(d.List(layer_));
    if (members.empty()) return;
    items_.clear();
    hidden_.clear();
    // An index into the old rows would now point at another member. anchor_ holds a member number
    // instead, so it stays usable across a refill.
    current = -1;
    // Deleted engraving objects are kept out of sight like deleted shapes, so that writing the
    // list back cannot leave stale members behind.
    for (const int32_t m : members) {
        if (DeletedMember(d, layer_, m)) hidden_.push_back(m);
        else items_.push_back(OrderItem{m, false});
    }
}

std::string OrderList::Key(size_t i) const
{
    return (IsShapeList() ? "P" : "E") + std::to_string(items_[i].member);
}

std::string OrderList::Text(const Drawing& d, size_t i) const
{
    const int32_t m = items_[i].member;
    if (!IsShapeList()) return m > 0 ? "VecEngraving" : "BMPEngraving";
    return (m >= 1 && m <= d.PolyCount) ? d.Poly(m).Suit : std::string();
}

int OrderList::Find(int32_t member) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].member == member) return static_cast<int>(i);
    }
    return -1;
}

void OrderList::SyncSelection(const Drawing& d)
{
    // Each range test stands before the array access it protects, so a member outside the
    // drawing's counts simply becomes unselected.
    for (OrderItem& it : items_) {
        if (IsShapeList()) {
            it.selected = it.member >= 1 && it.member <= d.PolyCount && (d.Poly(it.member).PSW & psw::Selected) != 0;
        } else if (it.member > 0) {
            it.selected = it.member <= d.EngTagCount && (d.EngTags[static_cast<size_t>(it.member)].PSW & psw::Selected) != 0;
        } else {
            it.selected = -it.member <= d.BmpCount && (d.BmpList[static_cast<size_t>(-it.member)].PSW & psw::Selected) != 0;
        }
    }
}

void OrderList::CommitOrder(Drawing& d) const
{
    LayerList& list = d.List(layer_);
    // One extra element for the count in front: 3 visible and 1 hidden member need 5 elements. The
    // list only grows here, and list[0] is not written, so the commands have to keep the set of
    // members and change only their order.
    const size_t needed = items_.size() + hidden_.size() + 1;
    if (list.size() < needed) list.resize(needed, 0);
    size_t at = 1;
    for (const OrderItem& it : items_) list[at++] = it.member;
    for (const int32_t m : hidden_) list[at++] = m;
}

std::vector<int32_t> OrderList::SelectedShapesInList(const Drawing& d) const
{
    std::vector<int32_t> sel;
    // SelList is 1-based like the layer lists. The result keeps the order of selection, not the
    // order of the rows, and leaves out shapes that are not visible rows of this layer.
    for (int32_t k = 1; k <= d.SelCount && k < static_cast<int32_t>(d.SelList.size()); ++k) {
        const int32_t n = d.SelList[static_cast<size_t>(k)];
        if (Find(n) >= 0) sel.push_back(n);
    }
    return sel;
}

void OrderList::lvItemDrag(Drawing& d, const std::string& keyIn)
{
    const std::vector<int32_t> block = SelectedShapesInList(d);
    std::string key = keyIn;
    if (!key.empty()) {
        const int at = Find(MemberOfKey(key));
        // A selected target is about to be removed with the block, so the next unselected row
        // takes its place. With rows 4, 7, 9, 2, SelList 9, 7 and key "P7", the target becomes
        // "P2" and the result is 4, 9, 7, 2. If no unselected row follows, the key stays empty and
        // the block goes to the end.
        if (at >= 0 && items_[static_cast<size_t>(at)].selected) {
            key.clear();
            for (size_t i = static_cast<size_t>(at); i < items_.size(); ++i) {
                if (!items_[i].selected) {
                    key = Key(i);
                    break;
                }
            }
        }
    }
    std::erase_if(items_, [&](const OrderItem& it) { return std::find(block.begin(), block.end(), it.member) != block.end(); });
    int insertAt = static_cast<int>(items_.size());
    if (!key.empty()) {
        // Looked up again after the removal, since the rows have shifted. A key that matches no
        // row leaves insertAt at the end.
        const int at = Find(MemberOfKey(key));
        if (at >= 0) insertAt = at;
    }
    std::vector<OrderItem> inserted;
    for (const int32_t n : block) inserted.push_back(OrderItem{n, true});
    items_.insert(items_.begin() + insertAt, inserted.begin(), inserted.end());
    if (d.SelCount > 0) anchor_ = d.SelList[static_cast<size_t>(d.SelCount)];
}

void OrderList::Drop(Drawing& d, const std::string& key)
{
    lvItemDrag(d, key);
    CommitOrder(d);
}

void OrderList::Top(Drawing& d)
{
    if (d.SelCount == 0) return;
    // The first row may be selected itself; lvItemDrag then aims at the first unselected row,
    // which is still the top once the block is taken out. Rows 5, 3, 8 with 5 and 8 selected
    // become 5, 8, 3 when SelList holds 5, 8.
    if (!items_.empty()) lvItemDrag(d, Key(0));
    CommitOrder(d);
}

void OrderList::Bottom(Drawing& d)
{
    if (d.SelCount == 0) return;
    lvItemDrag(d, std::string()); // before a temporary item at the end = at the end
    CommitOrder(d);
}

void OrderList::Up(Drawing& d)
{
    if (d.SelCount == 0) return;
    // Walking downwards lets an unselected row hop over a whole selected block: a, B, C with B and
    // C selected becomes B, a, C and then B, C, a. Rows already packed at the top stay, as they
    // have no unselected row above them.
    for (size_t i = 1; i < items_.size(); ++i) {
        if (items_[i].selected && !items_[i - 1].selected) {
            std::swap(items_[i], items_[i - 1]);
            anchor_ = items_[i - 1].member;
        }
    }
    CommitOrder(d);
}

void OrderList::Down(Drawing& d)
{
    if (d.SelCount == 0) return;
    // Mirror of Up, so it walks from the end. With 4 rows i runs 2, 1, 0, which keeps i + 1 in
    // range; the extra test stops the unsigned size from wrapping when there are no rows.
    for (size_t i = items_.size() - (items_.empty() ? 0 : 1); i-- > 0;) {
        if (items_[i].selected && !items_[i + 1].selected) {
            std::swap(items_[i], items_[i + 1]);
            anchor_ = items_[i + 1].member;
        }
    }
    CommitOrder(d);
}

void OrderList::ReverseOrder(Drawing& d)
{
    if (d.SelCount == 0) return;
    const int32_t count = d.SelCount;
    // Pairs are taken from both ends of SelList: with 5 selected, 1 swaps with 5 and 2 with 4,
    // while 3 stays. The shapes trade the row positions they already occupy, so unselected rows
    // between them do not move.
    for (int32_t k = 1; k <= count / 2; ++k) {
        int32_t& a = d.SelList[static_cast<size_t>(k)];
        int32_t& b = d.SelList[static_cast<size_t>(count + 1 - k)];
        // Both rows are found before a and b are swapped, because a and b are references into
        // SelList. If either shape is not in this layer, the rows stay but SelList is still
        // reversed.
        const int ia = Find(a), ib = Find(b);
        if (ia >= 0 && ib >= 0) std::swap(items_[static_cast<size_t>(ia)].member, items_[static_cast<size_t>(ib)].member);
        std::swap(a, b);
    }
    // After the swaps this is the shape that was selected first.
    anchor_ = d.SelList[static_cast<size_t>(count)];
    CommitOrder(d);
}

void OrderList::Chain(Drawing& d, float nodeSpacingSq)
{
    std::vector<int32_t> order;
    for (const OrderItem& it : items_) order.push_back(it.member);
    const int32_t last = ChainShapes(d, layer_, nodeSpacingSq, order);
    std::vector<OrderItem> reordered;
    for (const int32_t m : order) {
        // The flags are looked up in the old items_, which therefore has to stay intact until the
        // new rows are complete.
        const int at = Find(m);
        reordered.push_back(OrderItem{m, at >= 0 && items_[static_cast<size_t>(at)].selected});
    }
    items_ = std::move(reordered);
    if (last != 0) anchor_ = last;
    CommitOrder(d);
}

void OrderList::Optimise(Drawing& d, float nodeSpacingSq, PrepProgress& progress)
{
    d.NewLayerIndex = Drawing::EmptyLists();
    std::vector<int32_t> aside;
    // Live members go to NewLayerIndex and deleted ones wait in aside, so the optimiser's input
    // holds no deleted members.
    for (const int32_t m : ListMembers(d.List(layer_))) {
        if (DeletedMember(d, layer_, m)) aside.push_back(m);
        else AddToLayer(d.NewLayerIndex, layer_, m);
    }
    // Leaves just a zero count. ListMembers returned a copy, so the members gathered above are
    // unaffected.
    d.List(layer_).assign(1, 0);
    OptimiseOrder(d, nodeSpacingSq, progress);
    for (const int32_t m : aside) AddToLayer(d.LayerIndex, layer_, m);
    // Runs after the deleted members are back in the list, so that they are sorted into hidden_
    // again.
    FillShapeList(d);
    CommitOrder(d);
}

void OrderList::PlaceCurrent(Drawing& d)
{
    if (current < 0 || current >= static_cast<int>(items_.size())) return;
    const int32_t member = items_[static_cast<size_t>(current)].member;
    const bool afterAnchor = anchor_ != 0;
    const int32_t reference = afterAnchor ? anchor_ : items_[0].member;
    // A member cannot be placed relative to itself. This also covers the first row when there is
    // no anchor.
    if (reference == member) return;
    // The placed member becomes the next anchor, so repeated calls build a sequence. From 4, 7, 9,
    // 2 with anchor 4, placing 2 gives 4, 2, 7, 9, and placing 9 next gives 4, 2, 9, 7.
    anchor_ = member;
    OrderItem moved = items_[static_cast<size_t>(current)];
    moved.selected = true;
    items_.erase(items_.begin() + current);
    // Directly after the anchor; with no anchor (or one no longer listed) at the top.
    int to = 0;
    if (afterAnchor) {
        const int ref = Find(reference);
        if (ref >= 0) to = ref + 1;
    }
    items_.insert(items_.begin() + to, moved);
    current = to;
    CommitOrder(d);
}

void OrderList::ReverseDirection(Drawing& d)
{
    for (const int32_t n : SelectedShapesInList(d)) ReverseShape(d.Poly(n));
    CommitOrder(d);
}

void OrderList::MoveStartPoint(Drawing& d)
{
    for (const int32_t n : SelectedShapesInList(d)) ShiftStartPoint(d.Poly(n));
    CommitOrder(d);
}

void OrderList::MoveCurrentTo(Drawing& d, int to)
{
    if (current < 0 || current >= static_cast<int>(items_.size())) return;
    // The clamp turns a step above the top or below the bottom into staying there. The upper limit
    // also suits the insertion: after the erase, size - 1 is the end of the shortened list.
    to = std::clamp(to, 0, static_cast<int>(items_.size()) - 1);
    OrderItem moved = items_[static_cast<size_t>(current)];
    moved.selected = true;
    items_.erase(items_.begin() + current);
    items_.insert(items_.begin() + to, moved);
    current = to;
    CommitOrder(d);
}

void OrderList::MoveCurrentToTop(Drawing& d) { MoveCurrentTo(d, 0); }
void OrderList::MoveCurrentUp(Drawing& d) { MoveCurrentTo(d, current - 1); }
void OrderList::MoveCurrentDown(Drawing& d) { MoveCurrentTo(d, current + 1); }
void OrderList::MoveCurrentToBottom(Drawing& d) { MoveCurrentTo(d, static_cast<int>(items_.size()) - 1); }

int32_t ChainShapes(Drawing& d, int layer, float nodeSpacingSq, std::vector<int32_t>& order)
{
    const double t2 = static_cast<double>(nodeSpacingSq);
    // Indexed by shape number from 1. It keeps a shape from joining two chains, and since each
    // round of the search takes one shape, it also makes the search end.
    std::vector<uint8_t> taken(static_cast<size_t>(d.PolyCount) + 1, 0);
    auto usable = [&](int32_t m) {
        return m >= 1 && m <= d.PolyCount && (d.Poly(m).PSW & (psw::Deleted | psw::Shielded)) == 0 && d.Poly(m).PointCount >= 2 &&
               static_cast<int32_t>(d.Poly(m).PointXY.size()) > d.Poly(m).PointCount;
    };
    auto lastTwo = [&](int32_t m, zPoint& e, zPoint& p) {
        const zPolyLine& s = d.Poly(m);
        e = s.PointXY[static_cast<size_t>(s.PointCount)];
        p = s.PointXY[static_cast<size_t>(s.PointCount) - 1];
    };
    auto sq = [](const zPoint& a, const zPoint& b) { return (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y); };

    std::vector<std::vector<int32_t>> chains;
    for (int32_t k = 1; k <= d.SelCount && k < static_cast<int32_t>(d.SelList.size()); ++k) {
        const int32_t s = d.SelList[static_cast<size_t>(k)];
        if (!usable(s) || taken[static_cast<size_t>(s)]) continue;
        taken[static_cast<size_t>(s)] = 1;
        std::vector<int32_t> chain{s};
        zPoint e, p;
        lastTwo(s, e, p);
        for (;;) {
            int32_t best = 0;
            bool bestAtLast = false;
            // Distances are squared, as the spacing is. Starting at the limit means that a
            // candidate has to be strictly nearer than the node spacing.
            double dist = t2;
            bool tookLoop = false;
            const std::vector<int32_t> members = ListMembers(d.List(layer));
            for (const int32_t m : members) {
                if (!usable(m) || taken[static_cast<size_t>(m)]) continue;
                zPolyLine& shape = d.Poly(m);
                const zPoint& f = shape.PointXY[1];
                const double df = sq(e, f);
                if (df < dist) {
                    best = m;
                    bestAtLast = false;
                    dist = df;
                }
                const bool closed = (shape.PSW & psw::Closed) != 0;
                if (!closed) {
                    const double dg = sq(e, shape.PointXY[static_cast<size_t>(shape.PointCount)]);
                    if (dg < dist) {
                        best = m;
                        bestAtLast = true;
                        dist = dg;
                    }
                } else if (static_cast<float>(df) < nodeSpacingSq) {
                    // A closed shape starting here is taken at once, in the direction that
                    // turns least away from the way we came.
                    ChooseLoopDirection(p, e, shape);
                    chain.push_back(m);
                    taken[static_cast<size_t>(m)] = 1;
                    // Read after the direction is chosen, because a reversal changes the vertex
                    // before the end, which the next loop is compared with.
                    lastTwo(m, e, p);
                    tookLoop = true;
                    break;
                }
            }
            if (tookLoop) continue;
            // Compared in single precision like the closed-shape test above, so a distance that
            // rounds to the spacing counts as out of reach.
            if (static_cast<float>(dist) == nodeSpacingSq || best == 0) break;
            chain.push_back(best);
            taken[static_cast<size_t>(best)] = 1;
            // The near end has to become vertex 1. With e at (0,0) and a squared spacing of 0.01,
            // an open shape from (5,0) to (0.05,0) matches by its last vertex at 0.0025; once
            // reversed, the chain goes on from (5,0).
            if (bestAtLast) ReverseShape(d.Poly(best));
            lastTwo(best, e, p);
        }
        if (chain.size() > 1) chains.push_back(std::move(chain));
    }

    int32_t last = 0;
    for (const std::vector<int32_t>& chain : chains) {
        // The followers leave their old places before they are inserted behind the head. Chain 3,
        // 8, 5 in order 5, 3, 1, 8 first leaves 3, 1 and then gives 3, 8, 5, 1.
        std::erase_if(order, [&](int32_t m) { return std::find(chain.begin() + 1, chain.end(), m) != chain.end(); });
        auto at = std::find(order.begin(), order.end(), chain.front());
        if (at == order.end()) continue;
        order.insert(at + 1, chain.begin() + 1, chain.end());
        last = chain.back();
    }
    return last;
}

std::string AutoSortRowText(const Drawing& d, const AutoSortRow& row)
{
    // Decided by the drawing's current mixed list; row.mix is not consulted.
    if (row.layer == MixedLayer && d.List(MixedLayer)[0] > 0) return "Cm";
    return "C" + std::to_string(row.layer);
}

AutoSortLists LoadAutoSort(const Drawing& d)
{
    AutoSortLists lists;
    const int count = std::min<int>(d.LayerOrder[0], LayerCount);
    for (int i = 1; i <= count; ++i) {
        const int layer = d.LayerOrder[static_cast<size_t>(i)];
        if (!IsCutLayer(layer) && layer != MixedLayer) continue;
        // All rows start on the optimise side and keep stays empty.
        lists.optimise.push_back(AutoSortRow{layer, layer == MixedLayer && d.List(MixedLayer)[0] > 0, false});
    }
    return lists;
}

void MoveAutoSortRows(AutoSortLists& lists, bool toOptimise)
{
    std::vector<AutoSortRow>& from = toOptimise ? lists.keep : lists.optimise;
    std::vector<AutoSortRow>& to = toOptimise ? lists.optimise : lists.keep;
    // Going backwards keeps the erase from shifting rows not yet visited. It also means that
    // selected rows 1, 4, 6 arrive as 6, 4, 1.
    for (size_t i = from.size(); i-- > 0;) {
        if (!from[i].selected) continue;
        AutoSortRow row = from[i];
        row.selected = false;
        if (toOptimise) row.mix = row.layer == MixedLayer;
        to.push_back(row);
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void RunAutoSort(Drawing& d, const AutoSortLists& lists, float nodeSpacingSq, PrepProgress& progress)
{
    if (d.PolyCount <= 0) return;
    progress.Progress(std::string(), -1);
    d.NewLayerIndex = Drawing::EmptyLists();
    LayerLists aside = Drawing::EmptyLists();
    for (const AutoSortRow& row : lists.optimise) {
        const int layer = row.layer;
        if (layer < 0 || layer >= LayerCount || IsEngravingLayer(layer)) continue;
        for (const int32_t m : ListMembers(d.List(layer))) {
            // A mixed row sends live members to the mixed layer, while its deleted members return
            // to the layer they came from.
            int target = layer;
            int asideLayer = layer;
            if (row.mix) {
                target = MixedLayer;
            } else if (layer == MixedLayer) {
                // Unmixed: every shape goes back to the list of its own cut layer.
                const int own = (m >= 1 && m <= d.PolyCount) ? (d.Poly(m).Layer & 7) : MixedLayer;
                target = asideLayer = own;
            }
            if (!IsLivePoly(d, m)) AddToLayer(aside, asideLayer, m);
            else AddToLayer(d.NewLayerIndex, target, m);
        }
        d.List(layer).assign(1, 0);
    }
    OptimiseOrder(d, nodeSpacingSq, progress);
    for (int i = 0; i < LayerCount; ++i) {
        for (const int32_t m : ListMembers(aside[static_cast<size_t>(i)])) AddToLayer(d.LayerIndex, i, m);
    }
    // Mixing and unmixing move members between layers, so this comes last, when the deleted
    // members are back as well.
    RebuildLayerOrder(d);
}

} // namespace qx
