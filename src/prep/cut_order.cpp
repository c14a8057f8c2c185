// Cut-order optimisation of the staged layer lists.
#include "cut_order.h"

#include "line_walk.h"
#include "shape_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace qx {

/*
 * How the order is found, layer by layer
 * ======================================
 *
 * The head starts at the top-left corner of the drawing (or at the end of what the layer already
 * holds) and the shapes of a layer are ordered in four steps.
 *
 * 1. Grid. The layer's box is covered by a grid of S cells per mm (5, coarser for big layers so
 *    that it has about 100000 cells). Two points "touch" when their squared distance, rounded to
 *    single precision, is below T² (the node spacing setting); a touching point can only lie in
 *    the cells within R = round(S·T) of a point's cell, so every neighbour question looks at a
 *    (2R+1)² square of cells, column by column, each column bottom to top.
 *
 * 2. Chains. Both ends of every shape go into a bucket of their cell (buckets numbered in order of
 *    creation). Shapes whose ends touch are joined into chains, so that they are cut as one path:
 *
 *        free end ──A──┬──B──  (at a junction the chain goes on along the member that turns
 *                      └──C──   least; at an X crossing it goes straight through)
 *
 *    Pass 1 starts a chain at every free end (no other end touches it), pass 2 at junctions of an
 *    odd number of ends where an end has no straight partner, pass 3 at whatever is left (closed
 *    loops of several shapes). A chain whose last exit touches its first entry is closed and may
 *    be started at any junction between its members.
 *
 * 3. Order. Every way to start a chain is an option in the cell of its start point. From the head
 *    a ring search visits the cells ring by ring outwards and takes the cheapest option; the cost
 *    multiplies the squared distance to the start by a second factor that charges moving up more
 *    than moving down, so the cut works its way down the table. Each new best bounds the search
 *    radius by the fourth root of its cost, so the search stops as soon as nothing cheaper can
 *    lie further out.
 *
 *            ring 3  . . . . . . .
 *            ring 2  . + + + + + .     columns left and right first,
 *            ring 1  . + o o o + .     then the top and bottom rows
 *                    . + o H o + .
 *
 * 4. Containment. Before a chain K is cut, everything lying inside it is cut first (holes before
 *    the outline). K's outline is drawn into a small raster (at most about 160000 pixels), the
 *    outside is flood-filled from a corner, and the chains whose box lies in K's box and whose
 *    test points land on unfilled pixels are ordered by the same ring search, each one first
 *    emptying itself the same way. Chains that fail the test are withdrawn from the search until
 *    K is done. The nesting is walked with an explicit stack, so thousands of outlines inside each
 *    other need no deep recursion.
 *
 * Finally the chains are written to the layer list in the order placed, member by member in the
 * direction of the cut, reversing the shapes that are entered at their last vertex.
 */

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double CellLimit = 1099511627776.0; // 2^40: cell numbers stay far from overflow
constexpr double MaxCellsAlong = 2097152.0;   // longest grid side kept in memory

double SquaredDistance(const zPoint& a, const zPoint& b)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    return dx * dx + dy * dy;
}

bool Touches(const zPoint& a, const zPoint& b, float t2) { return static_cast<float>(SquaredDistance(a, b)) < t2; }

// Angle between two directions in [0, π].
double TurnAngle(const zPoint& u, const zPoint& v) { return std::atan2(std::fabs(u.X * v.Y - u.Y * v.X), u.X * v.X + u.Y * v.Y); }

bool OppositeWithin(const zPoint& u, const zPoint& v, double tolerance) { return std::numbers::pi - TurnAngle(u, v) <= tolerance; }

zPoint Direction(const zPoint& from, const zPoint& to) { return zPoint{to.X - from.X, to.Y - from.Y}; }

// Real to whole cell number, halves to even; NaN goes to 0 and huge values are held at ±2^40.
int64_t RoundCell(double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::nearbyint(std::clamp(v, -CellLimit, CellLimit)));
}

bool FiniteBox(const zSize& b) { return std::isfinite(b.maxx) && std::isfinite(b.minx) && std::isfinite(b.maxy) && std::isfinite(b.miny); }

// Box a lies within box b; edges may coincide.
bool BoxWithin(const zSize& a, const zSize& b)
{
    return a.minx >= b.minx && a.maxx <= b.maxx && a.miny >= b.miny && a.maxy <= b.maxy;
}

struct CellBox {
    int64_t left = 0, right = 0, bottom = 0, top = 0;
};

// A member of a chain: the shape (local number) and whether the chain enters it at vertex 1.
struct Member {
    int32_t shape = 0;
    bool entryFirst = true;
};

struct Chain {
    int32_t first = 0; // members 1 .. count are pool[first .. first + count - 1]
    int32_t count = 0;
    Member m0;         // exit of an open chain, copy of member 1 of a closed one
    bool closed = false;
    zSize box;
    int32_t selector = -1; // start selector once placed
    std::vector<int32_t> options;
};

struct Option {
    int32_t sel = 0;
    int32_t chain = 0;
    zPoint p1, p2;
    size_t cell = 0;
    int32_t prev = -1, next = -1;
    bool linked = false;
};

struct Bucket {
    int64_t x = 0, y = 0;
    std::vector<int32_t> ends; // local shape * 2 + (1 for the last vertex)
};

// Which pixels of a chain's raster lie inside its outline, as runs per row.
struct InsideMask {
    double p = 0, ox = 0, oy = 0;
    int64_t width = 0, height = 0;
    std::vector<int32_t> rowStart; // runs of row y are runs[rowStart[y] .. rowStart[y + 1])
    std::vector<int32_t> runs;     // pairs: first and last inside pixel

    bool Inside(const zPoint& q) const
    {
        const double fx = q.X * p + ox;
        const double fy = q.Y * p + oy;
        if (!(fx > -1.0 && fx < static_cast<double>(width) + 1.0 && fy > -1.0 && fy < static_cast<double>(height) + 1.0))
            return false;
        const int64_t x = static_cast<int64_t>(std::nearbyint(fx));
        const int64_t y = static_cast<int64_t>(std::nearbyint(fy));
        if (x < 0 || x >= width || y < 0 || y >= height) return false;
        // Runs of the row are sorted: find the last one starting at or before x.
        const size_t first = static_cast<size_t>(rowStart[static_cast<size_t>(y)]) / 2;
        const size_t end = static_cast<size_t>(rowStart[static_cast<size_t>(y) + 1]) / 2;
        size_t lo = first, hi = end;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (runs[2 * mid] <= x) lo = mid + 1;
            else hi = mid;
        }
        return lo > first && x <= runs[2 * (lo - 1) + 1];
    }
};

class LayerOrderer {
public:
    LayerOrderer(Drawing& d, float t2, zPoint& head, const std::string& text, PrepProgress& progress)
        : d_(d), t2_(t2), head_(head), text_(text), progress_(progress)
    {
    }

    // Orders members and appends them to out.
    void Run(const std::vector<int32_t>& members, LayerList& out);

private:
    // Shapes of the layer.
    const zPoint& Vertex(int32_t s, int32_t i) const { return d_.Poly(shapes_[static_cast<size_t>(s)]).PointXY[static_cast<size_t>(i)]; }
    int32_t Count(int32_t s) const { return d_.Poly(shapes_[static_cast<size_t>(s)]).PointCount; }
    bool IsClosed(int32_t s) const { return (d_.Poly(shapes_[static_cast<size_t>(s)]).PSW & psw::Closed) != 0; }
    const zSize& BoxOf(int32_t s) const { return d_.Poly(shapes_[static_cast<size_t>(s)]).pRECT; }
    const zPoint& EndPoint(int32_t end) const { return (end & 1) ? Vertex(end >> 1, Count(end >> 1)) : Vertex(end >> 1, 1); }
    // The vertex next to an end, along the shape.
    const zPoint& NextToEnd(int32_t end) const { return (end & 1) ? Vertex(end >> 1, Count(end >> 1) - 1) : Vertex(end >> 1, 2); }
    const zPoint& EntryPoint(const Member& m) const { return m.entryFirst ? Vertex(m.shape, 1) : Vertex(m.shape, Count(m.shape)); }
    const Member& MemberAt(const Chain& c, int32_t j) const { return j == 0 ? c.m0 : pool_[static_cast<size_t>(c.first + j - 1)]; }

    // Grid.
    void SetUpGrid(const zSize& box);
    int64_t RawCellX(double x) const { return RoundCell(ox_ + s_ * x); }
    int64_t RawCellY(double y) const { return RoundCell(oy_ + s_ * y); }
    // The cell of a point of the layer, held inside the stored region.
    std::pair<int64_t, int64_t> CellOf(const zPoint& q) const
    {
        return {std::clamp(RawCellX(q.X), x0_, x1_), std::clamp(RawCellY(q.Y), y0_, y1_)};
    }
    bool InRegion(int64_t x, int64_t y) const { return x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_; }
    size_t CellIndex(int64_t x, int64_t y) const { return static_cast<size_t>((x - x0_) * ny_ + (y - y0_)); }
    CellBox SearchBox(const zSize& b) const;

    // Endpoint buckets.
    void Register(int32_t end);
    void RemoveFirstOf(int32_t s, const zPoint& endPoint);
    void Take(int32_t s);
    template <class Fn> void ForEachEndNear(int64_t cx, int64_t cy, Fn&& fn);

    // Chains.
    void BuildChains();
    void StartChain(int32_t end);
    int32_t ChooseCandidate(const std::vector<int32_t>& cands, const zPoint& approach, const zPoint& exit);
    bool IsFreeEnd(int32_t end);
    int32_t JunctionStart(int32_t end); // -1: skip

    // Placement.
    void AddOption(int32_t sel, int32_t chain, const zPoint& p1, const zPoint& p2, const zPoint& at);
    void LinkOption(int32_t o);
    void UnlinkOption(int32_t o);
    void RemoveChainOptions(int32_t chain);
    double Cost(const Option& o) const;
    zPoint EndOfCut(const Chain& c, int32_t sel) const;
    struct Search {
        int32_t best = -1;
        double bestCost = Infinity;
        int64_t limit = 0;
        int64_t initialLimit = 0;
    };
    void Consider(Search& st, int32_t o);
    template <class CellFn> void RingSearch(const CellBox& b, Search& st, CellFn&& visit);
    void OrderChains(const zSize& layerBox);
    void PlaceInside(int32_t chain);
    bool BuildMask(const Chain& k, InsideMask& mask);
    bool Qualifies(const Chain& k, const InsideMask& mask, const Option& o) const;
    void Place(int32_t chain, int32_t sel, const zPoint& end);
    void Append(LayerList& out);

    Drawing& d_;
    float t2_;
    zPoint& head_;
    const std::string& text_;
    PrepProgress& progress_;

    std::vector<int32_t> shapes_; // local number -> polyline number

    double s_ = 5, ox_ = 0, oy_ = 0;
    int64_t r_ = 0, w_ = 0, h_ = 0;
    int64_t x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, ny_ = 1;

    std::vector<int32_t> cellBucket_; // 0 or bucket number
    std::vector<Bucket> buckets_;     // slot 0 unused
    std::vector<std::pair<int32_t, int64_t>> nearScratch_;

    std::vector<Member> pool_;
    std::vector<Chain> chains_;

    std::vector<Option> options_;
    std::vector<int32_t> cellHead_, cellTail_;

    std::vector<int32_t> placed_;
    int lastPercent_ = -1;
    std::vector<uint8_t> raster_; // reused outline raster
    std::vector<int64_t> fillStack_;
};

void LayerOrderer::SetUpGrid(const zSize& b)
{
    const double w = b.maxx - b.minx;
    const double h = b.maxy - b.miny;
    const double area = w * h * 25;
    s_ = area <= 100000 ? 5.0 : 5.0 * std::sqrt(100000 / area);
    // A thin layer keeps 5 cells per mm whatever its length; a damaged drawing kilometres long
    // would then need more cells than memory holds, so such a layer gets a coarser grid.
    if (s_ * w > MaxCellsAlong) s_ = MaxCellsAlong / w;
    if (s_ * h > MaxCellsAlong) s_ = MaxCellsAlong / h;
    const float t = std::sqrt(std::max(t2_, 0.0f));
    r_ = RoundCell(s_ * static_cast<double>(t));
    const double margin = static_cast<double>(2 * r_ + 4);
    w_ = RoundCell(s_ * w + margin);
    h_ = RoundCell(s_ * h + margin);
    ox_ = static_cast<double>(RoundCell(static_cast<double>(r_) + 2 - s_ * b.minx));
    oy_ = static_cast<double>(RoundCell(static_cast<double>(r_) + 2 - s_ * b.miny));
    // Points of the layer lie in the cells of its box; only those cells are stored, the margin
    // around them is always empty.
    x0_ = RawCellX(b.minx);
    x1_ = std::max(x0_, RawCellX(b.maxx));
    y0_ = RawCellY(b.miny);
    y1_ = std::max(y0_, RawCellY(b.maxy));
    ny_ = y1_ - y0_ + 1;
    const size_t cells = static_cast<size_t>((x1_ - x0_ + 1) * ny_);
    cellBucket_.assign(cells, 0);
    cellHead_.assign(cells, -1);
    cellTail_.assign(cells, -1);
}

CellBox LayerOrderer::SearchBox(const zSize& b) const
{
    CellBox c;
    c.left = std::max<int64_t>(0, RoundCell(ox_ + s_ * b.minx - 2));
    c.right = std::min<int64_t>(w_, RoundCell(ox_ + s_ * b.maxx + 2));
    c.bottom = std::max<int64_t>(0, RoundCell(oy_ + s_ * b.miny - 2));
    c.top = std::min<int64_t>(h_, RoundCell(oy_ + s_ * b.maxy + 2));
    return c;
}

void LayerOrderer::Register(int32_t end)
{
    const auto [x, y] = CellOf(EndPoint(end));
    int32_t& cell = cellBucket_[CellIndex(x, y)];
    if (cell == 0) {
        buckets_.push_back(Bucket{x, y, {}});
        cell = static_cast<int32_t>(buckets_.size()) - 1;
    }
    buckets_[static_cast<size_t>(cell)].ends.push_back(end);
}

void LayerOrderer::RemoveFirstOf(int32_t s, const zPoint& endPoint)
{
    const auto [x, y] = CellOf(endPoint);
    int32_t& cell = cellBucket_[CellIndex(x, y)];
    if (cell == 0) return;
    std::vector<int32_t>& ends = buckets_[static_cast<size_t>(cell)].ends;
    for (size_t i = 0; i < ends.size(); ++i) {
        if ((ends[i] >> 1) != s) continue;
        ends[i] = ends.back();
        ends.pop_back();
        break;
    }
    if (ends.empty()) cell = 0;
}

void LayerOrderer::Take(int32_t s)
{
    RemoveFirstOf(s, Vertex(s, 1));
    RemoveFirstOf(s, Vertex(s, Count(s)));
}

// Calls fn(end) for every registered end in the cells within R of (cx, cy): column by column,
// x ascending, each column bottom to top, each bucket in its order.
template <class Fn> void LayerOrderer::ForEachEndNear(int64_t cx, int64_t cy, Fn&& fn)
{
    const int64_t xa = std::max(cx - r_, x0_), xb = std::min(cx + r_, x1_);
    const int64_t ya = std::max(cy - r_, y0_), yb = std::min(cy + r_, y1_);
    if (xa > xb || ya > yb) return;
    const double area = static_cast<double>(xb - xa + 1) * static_cast<double>(yb - ya + 1);
    if (area <= 2.0 * static_cast<double>(buckets_.size()) + 16) {
        for (int64_t x = xa; x <= xb; ++x) {
            for (int64_t y = ya; y <= yb; ++y) {
                const int32_t b = cellBucket_[CellIndex(x, y)];
                if (b == 0) continue;
                for (const int32_t e : buckets_[static_cast<size_t>(b)].ends) fn(e);
            }
        }
        return;
    }
    // A large neighbourhood (a wide node spacing): walking the buckets is cheaper than the cells.
    nearScratch_.clear();
    for (size_t b = 1; b < buckets_.size(); ++b) {
        const Bucket& bk = buckets_[b];
        if (bk.ends.empty() || bk.x < xa || bk.x > xb || bk.y < ya || bk.y > yb) continue;
        nearScratch_.emplace_back(static_cast<int32_t>(b), (bk.x - xa) * (yb - ya + 1) + (bk.y - ya));
    }
    std::sort(nearScratch_.begin(), nearScratch_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [b, key] : nearScratch_) {
        (void)key;
        for (const int32_t e : buckets_[static_cast<size_t>(b)].ends) fn(e);
    }
}

bool LayerOrderer::IsFreeEnd(int32_t end)
{
    const zPoint& v = EndPoint(end);
    const auto [cx, cy] = CellOf(v);
    bool free = true;
    ForEachEndNear(cx, cy, [&](int32_t e) {
        if (free && e != end && Touches(EndPoint(e), v, t2_)) free = false;
    });
    return free;
}

int32_t LayerOrderer::JunctionStart(int32_t end)
{
    const zPoint& v = EndPoint(end);
    const auto [cx, cy] = CellOf(v);
    std::vector<int32_t> met;
    ForEachEndNear(cx, cy, [&](int32_t e) {
        if (Touches(EndPoint(e), v, t2_)) met.push_back(e);
    });
    const size_t l = met.size();
    if (l == 1) return met[0];
    if (l == 2) return (met[0] >> 1) == (met[1] >> 1) ? met[0] : -1;
    if (l % 2 == 0) return -1;
    // Odd junction: pair off ends that continue each other straight; the first end left without
    // a partner starts a chain.
    while (!met.empty()) {
        const zPoint u = Direction(EndPoint(met[0]), NextToEnd(met[0]));
        size_t partner = 0;
        for (size_t i = 1; i < met.size(); ++i) {
            if (OppositeWithin(u, Direction(EndPoint(met[i]), NextToEnd(met[i])), 0.1)) {
                partner = i;
                break;
            }
        }
        if (partner == 0) return met[0];
        met.erase(met.begin() + static_cast<std::ptrdiff_t>(partner));
        met.erase(met.begin());
    }
    return -1;
}

int32_t LayerOrderer::ChooseCandidate(const std::vector<int32_t>& cands, const zPoint& approach, const zPoint& exit)
{
    const zPoint incoming = Direction(approach, exit);
    std::vector<zPoint> dir(cands.size());
    std::vector<double> turn(cands.size());
    for (size_t i = 0; i < cands.size(); ++i) {
        dir[i] = Direction(EndPoint(cands[i]), NextToEnd(cands[i]));
        turn[i] = TurnAngle(incoming, dir[i]);
    }
    std::vector<size_t> left(cands.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    for (;;) {
        size_t best = left[0];
        for (size_t k = 1; k < left.size(); ++k) {
            const size_t i = left[k];
            const bool closedI = IsClosed(cands[i] >> 1), closedB = IsClosed(cands[best] >> 1);
            if ((closedI && !closedB) || (closedI == closedB && turn[i] < turn[best])) best = i;
        }
        if (turn[best] <= 0.01 || left.size() <= 2) return cands[best];
        size_t other = best;
        for (const size_t i : left) {
            if (i != best && OppositeWithin(dir[best], dir[i], 0.02)) {
                other = i;
                break;
            }
        }
        if (other == best) return cands[best];
        // The best and its straight opposite pass through the junction together: leave both.
        std::erase_if(left, [&](size_t i) { return i == best || i == other; });
        if (left.size() == 1) return cands[left[0]];
    }
}

void LayerOrderer::StartChain(int32_t end)
{
    Chain c;
    c.first = static_cast<int32_t>(pool_.size());
    const int32_t s0 = end >> 1;
    pool_.push_back(Member{s0, (end & 1) == 0});
    c.count = 1;
    c.box = BoxOf(s0);
    Take(s0);
    // Exit point E and approach vertex A of the last member.
    auto exitOf = [&](const Member& m) -> int32_t { return m.shape * 2 + (m.entryFirst ? 1 : 0); };
    int32_t exitEnd = exitOf(pool_.back());
    std::vector<int32_t> cands;
    for (;;) {
        const zPoint e = EndPoint(exitEnd);
        const zPoint a = NextToEnd(exitEnd);
        cands.clear();
        const auto [cx, cy] = CellOf(e);
        ForEachEndNear(cx, cy, [&](int32_t cand) {
            const zPoint& v = EndPoint(cand);
            if (!Touches(v, e, t2_)) return;
            if (!IsClosed(cand >> 1)) {
                const zPoint& far = EndPoint(cand ^ 1);
                if (!(SquaredDistance(v, e) < static_cast<double>(static_cast<float>(SquaredDistance(far, e))))) return;
            }
            cands.push_back(cand);
        });
        if (cands.empty()) break;
        const int32_t pick = cands.size() == 1 ? cands[0] : ChooseCandidate(cands, a, e);
        const int32_t s = pick >> 1;
        pool_.push_back(Member{s, (pick & 1) == 0});
        c.count += 1;
        const zSize& sb = BoxOf(s);
        c.box.maxx = std::max(c.box.maxx, sb.maxx);
        c.box.minx = std::min(c.box.minx, sb.minx);
        c.box.maxy = std::max(c.box.maxy, sb.maxy);
        c.box.miny = std::min(c.box.miny, sb.miny);
        Take(s);
        exitEnd = exitOf(pool_.back());
    }
    const Member& last = pool_.back();
    c.m0 = Member{last.shape, !last.entryFirst};
    const Member& firstMember = pool_[static_cast<size_t>(c.first)];
    if (c.count > 1 && Touches(EntryPoint(firstMember), EndPoint(exitEnd), t2_)) {
        c.closed = true;
        c.m0 = firstMember;
    }
    chains_.push_back(std::move(c));
}

void LayerOrderer::BuildChains()
{
    // Passes 1 and 2 walk the buckets in creation order; after a chain is started the same
    // position of the bucket is read again, since another end has moved into it.
    for (int pass = 1; pass <= 2; ++pass) {
        bool started = true;
        while (started) {
            started = false;
            for (size_t b = 1; b < buckets_.size(); ++b) {
                size_t pos = 0;
                while (pos < buckets_[b].ends.size()) {
                    const int32_t e = buckets_[b].ends[pos];
                    const int32_t start = pass == 1 ? (IsFreeEnd(e) ? e : -1) : JunctionStart(e);
                    if (start < 0) {
                        ++pos;
                        continue;
                    }
                    StartChain(start);
                    started = true;
                }
            }
        }
    }
    for (size_t b = 1; b < buckets_.size(); ++b) {
        while (!buckets_[b].ends.empty()) StartChain(buckets_[b].ends[0]);
    }
}

void LayerOrderer::LinkOption(int32_t o)
{
    Option& op = options_[static_cast<size_t>(o)];
    if (op.linked) return;
    op.linked = true;
    op.prev = cellTail_[op.cell];
    op.next = -1;
    if (op.prev >= 0) options_[static_cast<size_t>(op.prev)].next = o;
    else cellHead_[op.cell] = o;
    cellTail_[op.cell] = o;
}

void LayerOrderer::UnlinkOption(int32_t o)
{
    Option& op = options_[static_cast<size_t>(o)];
    if (!op.linked) return;
    op.linked = false;
    if (op.prev >= 0) options_[static_cast<size_t>(op.prev)].next = op.next;
    else cellHead_[op.cell] = op.next;
    if (op.next >= 0) options_[static_cast<size_t>(op.next)].prev = op.prev;
    else cellTail_[op.cell] = op.prev;
    op.prev = op.next = -1;
}

void LayerOrderer::AddOption(int32_t sel, int32_t chain, const zPoint& p1, const zPoint& p2, const zPoint& at)
{
    const auto [x, y] = CellOf(at);
    Option op;
    op.sel = sel;
    op.chain = chain;
    op.p1 = p1;
    op.p2 = p2;
    op.cell = CellIndex(x, y);
    options_.push_back(op);
    const int32_t o = static_cast<int32_t>(options_.size()) - 1;
    chains_[static_cast<size_t>(chain)].options.push_back(o);
    LinkOption(o);
}

void LayerOrderer::RemoveChainOptions(int32_t chain)
{
    for (const int32_t o : chains_[static_cast<size_t>(chain)].options) UnlinkOption(o);
}

double LayerOrderer::Cost(const Option& o) const
{
    const double dx1 = head_.X - o.p1.X, dy1 = head_.Y - o.p1.Y;
    const double dx2 = head_.X - o.p2.X;
    const double dd = head_.Y - o.p2.Y;
    const double down = dd - std::fabs(dd) / 3;
    return (dx1 * dx1 + dy1 * dy1) * (dx2 * dx2 + 3 * down * down);
}

zPoint LayerOrderer::EndOfCut(const Chain& c, int32_t sel) const
{
    if (sel == 0) return EntryPoint(MemberAt(c, 1));
    if (sel == 1) {
        const Member& m0 = c.m0;
        return m0.entryFirst ? Vertex(m0.shape, 1) : Vertex(m0.shape, Count(m0.shape));
    }
    return EntryPoint(MemberAt(c, sel));
}

void LayerOrderer::Consider(Search& st, int32_t o)
{
    const double cost = Cost(options_[static_cast<size_t>(o)]);
    if (!(cost < st.bestCost)) return;
    st.best = o;
    st.bestCost = cost;
    const double reach = s_ * std::pow(cost, 0.25);
    st.limit = RoundCell(reach);
}

// Visits the cells strictly inside b ring by ring around the head's cell (see the overview).
template <class CellFn> void LayerOrderer::RingSearch(const CellBox& b, Search& st, CellFn&& visit)
{
    const int64_t cx = RawCellX(head_.X), cy = RawCellY(head_.Y);
    const int64_t dx = cx < b.left ? b.left - cx : (cx > b.right ? cx - b.right : 0);
    const int64_t dy = cy < b.bottom ? b.bottom - cy : (cy > b.top ? cy - b.top : 0);
    const int64_t j0 = std::max(dx, dy);
    st.limit = 1 + std::max({std::abs(cx - b.left), std::abs(cx - b.right), std::abs(cy - b.top), std::abs(cy - b.bottom)});
    st.initialLimit = st.limit;
    if (cx > b.left && cx < b.right && cy > b.bottom && cy < b.top) visit(cx, cy);
    for (int64_t j = j0 + 1; j <= st.limit; ++j) {
        bool anySide = false;
        const int64_t ylo = std::max(cy - (j - 1), b.bottom + 1), yhi = std::min(cy + (j - 1), b.top - 1);
        if (cx - j > b.left) {
            anySide = true;
            for (int64_t y = ylo; y <= yhi; ++y) visit(cx - j, y);
        }
        if (cx + j < b.right) {
            anySide = true;
            for (int64_t y = ylo; y <= yhi; ++y) visit(cx + j, y);
        }
        const int64_t xlo = std::max(cx - j, b.left + 1), xhi = std::min(cx + j, b.right - 1);
        if (cy + j < b.top) {
            anySide = true;
            for (int64_t x = xlo; x <= xhi; ++x) visit(x, cy + j);
        }
        if (cy - j > b.bottom) {
            anySide = true;
            for (int64_t x = xlo; x <= xhi; ++x) visit(x, cy - j);
        }
        if (!anySide) break;
    }
}

void LayerOrderer::Place(int32_t chain, int32_t sel, const zPoint& end)
{
    placed_.push_back(chain);
    chains_[static_cast<size_t>(chain)].selector = sel;
    head_ = end;
    const int percent = static_cast<int>(std::nearbyint(100.0 * static_cast<double>(placed_.size()) / static_cast<double>(chains_.size())));
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        progress_.Progress(text_ + std::to_string(percent) + "%", percent);
    }
}

void LayerOrderer::OrderChains(const zSize& layerBox)
{
    const CellBox box = SearchBox(layerBox);
    for (;;) {
        Search st;
        RingSearch(box, st, [&](int64_t x, int64_t y) {
            if (!InRegion(x, y)) return;
            for (int32_t o = cellHead_[CellIndex(x, y)]; o >= 0; o = options_[static_cast<size_t>(o)].next) Consider(st, o);
        });
        if (st.best < 0) break;
        const Option best = options_[static_cast<size_t>(st.best)];
        RemoveChainOptions(best.chain);
        PlaceInside(best.chain);
        Place(best.chain, best.sel, EndOfCut(chains_[static_cast<size_t>(best.chain)], best.sel));
    }
}

// Draws a line of pixels (8-connected) between two pixels into the raster.
void DrawLine(std::vector<uint8_t>& raster, int64_t width, int64_t height, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    WalkLine(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
        if (x >= 0 && x < width && y >= 0 && y < height) raster[static_cast<size_t>(y * width + x)] = 1;
    });
}

bool LayerOrderer::BuildMask(const Chain& k, InsideMask& mask)
{
    const double w = std::ceil(k.box.maxx - k.box.minx);
    const double h = std::ceil(k.box.maxy - k.box.miny);
    if (!(100 * w * h > 0) || !std::isfinite(100 * w * h) || !FiniteBox(k.box)) return false;
    const double p = std::min(15.0, 10 * std::sqrt(160000 / (100 * w * h)));
    mask.p = p;
    mask.width = RoundCell(w * p + 4);
    mask.height = RoundCell(h * p + 4);
    mask.ox = static_cast<double>(RoundCell(2 - k.box.minx * p));
    mask.oy = static_cast<double>(RoundCell(2 - k.box.miny * p));
    const int64_t width = mask.width, height = mask.height;
    raster_.assign(static_cast<size_t>(width * height), 0);

    // Pixel of a point, held just outside the raster so that a stray vertex cannot make a line
    // of unbounded length.
    auto pixel = [&](const zPoint& q) -> std::pair<int64_t, int64_t> {
        return {std::clamp<int64_t>(RoundCell(q.X * p + mask.ox), -1, width), std::clamp<int64_t>(RoundCell(q.Y * p + mask.oy), -1, height)};
    };
    bool started = false;
    std::pair<int64_t, int64_t> at{0, 0};
    auto lineTo = [&](const zPoint& q) {
        const auto next = pixel(q);
        if (!started) at = next;
        DrawLine(raster_, width, height, at.first, at.second, next.first, next.second);
        at = next;
        started = true;
    };
    for (int32_t j = 1; j <= k.count; ++j) {
        const Member& m = MemberAt(k, j);
        const int32_t n = Count(m.shape);
        if (m.entryFirst) {
            for (int32_t v = 1; v <= n - 1; ++v) lineTo(Vertex(m.shape, v));
        } else {
            for (int32_t v = n; v >= 2; --v) lineTo(Vertex(m.shape, v));
        }
    }
    lineTo(k.m0.entryFirst ? Vertex(k.m0.shape, 1) : Vertex(k.m0.shape, Count(k.m0.shape)));

    // Fill the outside (value 2) from pixel (1, 1), 4-connected: span by span, with an explicit
    // stack of seeds instead of recursion.
    constexpr uint8_t Outside = 2;
    fillStack_.clear();
    if (width > 1 && height > 1 && raster_[static_cast<size_t>(width + 1)] == 0) fillStack_.push_back(width + 1);
    uint8_t* px = raster_.data();
    while (!fillStack_.empty()) {
        const int64_t seed = fillStack_.back();
        fillStack_.pop_back();
        if (px[seed] != 0) continue;
        const int64_t y = seed / width;
        uint8_t* row = px + y * width;
        int64_t xl = seed % width, xr = xl;
        while (xl > 0 && row[xl - 1] == 0) --xl;
        while (xr + 1 < width && row[xr + 1] == 0) ++xr;
        std::fill(row + xl, row + xr + 1, Outside);
        for (const int64_t ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            const uint8_t* other = px + ny * width;
            for (int64_t x = xl; x <= xr; ++x) {
                if (other[x] != 0) continue;
                fillStack_.push_back(ny * width + x);
                while (x + 1 <= xr && other[x + 1] == 0) ++x;
            }
        }
    }

    mask.rowStart.assign(static_cast<size_t>(height) + 1, 0);
    mask.runs.clear();
    for (int64_t y = 0; y < height; ++y) {
        mask.rowStart[static_cast<size_t>(y)] = static_cast<int32_t>(mask.runs.size());
        const uint8_t* row = raster_.data() + y * width;
        int64_t x = 0;
        while (x < width) {
            if (row[x] != 0) {
                ++x;
                continue;
            }
            const int64_t first = x;
            while (x < width && row[x] == 0) ++x;
            mask.runs.push_back(static_cast<int32_t>(first));
            mask.runs.push_back(static_cast<int32_t>(x - 1));
        }
    }
    mask.rowStart[static_cast<size_t>(height)] = static_cast<int32_t>(mask.runs.size());
    return true;
}

bool LayerOrderer::Qualifies(const Chain& k, const InsideMask& mask, const Option& o) const
{
    const Chain& n = chains_[static_cast<size_t>(o.chain)];
    if (!BoxWithin(n.box, k.box)) return false;
    const Member& m = MemberAt(n, o.sel);
    return mask.Inside(Vertex(m.shape, 2)) && mask.Inside(EndOfCut(n, o.sel));
}

void LayerOrderer::PlaceInside(int32_t root)
{
    struct Frame {
        int32_t chain = 0;
        int32_t sel = 0;   // placement waiting for the frame's end (not for the root)
        zPoint end;
        CellBox box;
        bool maskBuilt = false;
        bool hasInside = false;
        InsideMask mask;
        std::vector<int32_t> withdrawn;
    };
    auto makeFrame = [&](int32_t chain, int32_t sel, const zPoint& end) {
        Frame f;
        f.chain = chain;
        f.sel = sel;
        f.end = end;
        f.box = SearchBox(chains_[static_cast<size_t>(chain)].box);
        return f;
    };
    auto maybeInside = [&](const Chain& k) {
        if (k.count == 1 && Count(MemberAt(k, 1).shape) == 2) return false;
        const double w = std::ceil(k.box.maxx - k.box.minx);
        const double h = std::ceil(k.box.maxy - k.box.miny);
        return 100 * w * h > 0;
    };

    if (!maybeInside(chains_[static_cast<size_t>(root)])) return;
    std::vector<Frame> stack;
    stack.push_back(makeFrame(root, 0, head_));
    while (!stack.empty()) {
        const size_t top = stack.size() - 1;
        const Chain& k = chains_[static_cast<size_t>(stack[top].chain)];
        Search st;
        zPoint bestEnd{};
        RingSearch(stack[top].box, st, [&](int64_t x, int64_t y) {
            if (!InRegion(x, y)) return;
            const size_t cell = CellIndex(x, y);
            int32_t o = cellTail_[cell];
            while (o >= 0) {
                const Option& op = options_[static_cast<size_t>(o)];
                const int32_t prev = op.prev;
                Frame& f = stack[top];
                // The raster is drawn only once some chain lies within K's box.
                const bool boxInside = BoxWithin(chains_[static_cast<size_t>(op.chain)].box, k.box);
                if (boxInside && !f.maskBuilt) {
                    f.maskBuilt = true;
                    f.hasInside = BuildMask(k, f.mask);
                }
                if (boxInside && f.hasInside && Qualifies(k, f.mask, op)) {
                    const int32_t before = st.best;
                    Consider(st, o);
                    if (st.best != before) bestEnd = EndOfCut(chains_[static_cast<size_t>(op.chain)], op.sel);
                    o = prev;
                    continue;
                }
                // Not inside K: the whole chain leaves this search until K is done.
                const int32_t n = op.chain;
                if (st.best >= 0 && options_[static_cast<size_t>(st.best)].chain == n) {
                    st.best = -1;
                    st.bestCost = Infinity;
                    st.limit = st.initialLimit;
                }
                for (const int32_t w : chains_[static_cast<size_t>(n)].options) {
                    if (!options_[static_cast<size_t>(w)].linked) continue;
                    UnlinkOption(w);
                    f.withdrawn.push_back(w);
                }
                o = cellTail_[cell];
            }
        });
        if (st.best < 0) {
            for (const int32_t w : stack[top].withdrawn) LinkOption(w);
            const Frame done = std::move(stack[top]);
            stack.pop_back();
            if (!stack.empty()) Place(done.chain, done.sel, done.end);
            continue;
        }
        const Option best = options_[static_cast<size_t>(st.best)];
        RemoveChainOptions(best.chain);
        if (maybeInside(chains_[static_cast<size_t>(best.chain)])) {
            stack.push_back(makeFrame(best.chain, best.sel, bestEnd));
        } else {
            Place(best.chain, best.sel, bestEnd);
        }
    }
}

void LayerOrderer::Append(LayerList& out)
{
    auto emit = [&](const Member& m, bool reverse) {
        const int32_t number = shapes_[static_cast<size_t>(m.shape)];
        if (reverse) ReverseShape(d_.Poly(number));
        out.push_back(number);
        out[0] += 1;
    };
    for (const int32_t ci : placed_) {
        const Chain& c = chains_[static_cast<size_t>(ci)];
        const int32_t sel = c.selector;
        if (sel == 0) {
            for (int32_t j = c.count; j >= 1; --j) emit(MemberAt(c, j), MemberAt(c, j).entryFirst);
        } else {
            const int32_t from = std::max(sel, 1);
            for (int32_t j = from; j <= c.count; ++j) emit(MemberAt(c, j), !MemberAt(c, j).entryFirst);
            for (int32_t j = 1; j < from; ++j) emit(MemberAt(c, j), !MemberAt(c, j).entryFirst);
        }
    }
}

void LayerOrderer::Run(const std::vector<int32_t>& members, LayerList& out)
{
    // Box of the live members; shapes with fewer than 2 vertices cannot be cut and keep their
    // place after the ordered ones.
    std::vector<int32_t> unusable;
    std::vector<uint8_t> seen(static_cast<size_t>(d_.PolyCount) + 1, 0);
    zSize b{-Infinity, Infinity, -Infinity, Infinity};
    for (const int32_t n : members) {
        if (n < 1 || n > d_.PolyCount || seen[static_cast<size_t>(n)]) continue;
        seen[static_cast<size_t>(n)] = 1;
        const zPolyLine& p = d_.Poly(n);
        if (p.PointCount < 2 || static_cast<int32_t>(p.PointXY.size()) <= p.PointCount) {
            unusable.push_back(n);
            continue;
        }
        shapes_.push_back(n);
        if ((p.PSW & psw::Deleted) != 0 || !FiniteBox(p.pRECT)) continue;
        b.maxx = std::max(b.maxx, p.pRECT.maxx);
        b.minx = std::min(b.minx, p.pRECT.minx);
        b.maxy = std::max(b.maxy, p.pRECT.maxy);
        b.miny = std::min(b.miny, p.pRECT.miny);
    }
    if (!(b.minx < b.maxx || b.miny < b.maxy)) b = zSize{};

    SetUpGrid(b);
    buckets_.assign(1, Bucket{});
    for (size_t s = 0; s < shapes_.size(); ++s) {
        Register(static_cast<int32_t>(s) * 2);
        Register(static_cast<int32_t>(s) * 2 + 1);
    }
    BuildChains();

    for (size_t ci = 0; ci < chains_.size(); ++ci) {
        const Chain& c = chains_[ci];
        const int32_t k = static_cast<int32_t>(ci);
        if (c.closed) {
            for (int32_t j = 1; j <= c.count; ++j) {
                const zPoint v = EntryPoint(MemberAt(c, j));
                AddOption(j, k, v, v, v);
            }
        } else {
            const zPoint p = EntryPoint(MemberAt(c, 1));
            const zPoint q = EndOfCut(c, 1);
            AddOption(1, k, p, q, p);
            if (!Touches(p, q, t2_)) AddOption(0, k, p, q, q);
        }
    }
    OrderChains(b);

    // A chain whose cost could not be compared (coordinates beyond any sensible range) is still
    // cut, after the others and forwards.
    if (placed_.size() < chains_.size()) {
        for (size_t ci = 0; ci < chains_.size(); ++ci) {
            if (chains_[ci].selector < 0) {
                chains_[ci].selector = 1;
                placed_.push_back(static_cast<int32_t>(ci));
            }
        }
    }
    Append(out);
    for (const int32_t n : unusable) {
        out.push_back(n);
        out[0] += 1;
    }
}

} // namespace

std::string OrderProgressText(int layer)
{
    return "正在排列第" + std::to_string(layer) + "层切割顺序，请稍候……  已经完成：";
}

void OptimiseOrder(Drawing& d, float nodeSpacingSq, PrepProgress& progress)
{
    zPoint head{d.DrawSize.minx, d.DrawSize.maxy};
    for (int i = 0; i < LayerCount; ++i) {
        const std::string text = OrderProgressText(i);
        progress.Progress(text, -1);
        progress.ProcessEvents();
        LayerList& staged = d.NewLayerIndex[static_cast<size_t>(i)];
        const int32_t count = std::min<int32_t>(staged[0], static_cast<int32_t>(staged.size()) - 1);
        if (count <= 0) continue;
        LayerList& out = d.LayerIndex[static_cast<size_t>(i)];
        if (out[0] < 0) out.assign(1, 0);
        out.resize(static_cast<size_t>(out[0]) + 1);
        const std::vector<int32_t> members(staged.begin() + 1, staged.begin() + 1 + count);
        if (IsEngravingLayer(i)) {
            for (const int32_t m : members) AddToLayer(d.LayerIndex, i, m);
            continue;
        }
        if (out[0] > 0) {
            const int32_t last = out[static_cast<size_t>(out[0])];
            if (last >= 1 && last <= d.PolyCount) {
                const zPolyLine& p = d.Poly(last);
                if (p.PointCount >= 1 && static_cast<int32_t>(p.PointXY.size()) > p.PointCount)
                    head = p.PointXY[static_cast<size_t>(p.PointCount)];
            }
        }
        LayerOrderer orderer(d, nodeSpacingSq, head, text, progress);
        orderer.Run(members, out);
    }
    d.NewLayerIndex = Drawing::EmptyLists();
}

void OptimiseOrder(Drawing& d, float nodeSpacingSq)
{
    PrepProgress silent;
    OptimiseOrder(d, nodeSpacingSq, silent);
}

} // namespace qx
