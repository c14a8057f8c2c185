// Speed of the cut-order optimiser on large generated layers, with the idle travel of its order
// next to a plain greedy nearest-start order; and smoothing on a long point list.
#include "cut_order.h"
#include "extents.h"
#include "smoothing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

using qx::Drawing;
using qx::zPoint;
using qx::zPolyLine;

// Times two preparation steps on generated drawings and measures how good the resulting cut order
// is. Generate builds a repeatable drawing, and each benchmark copies it with the clock stopped,
// so each timed call starts from unprocessed shapes. GreedyIdleTravel walks the unoptimised source
// and IdleTravel the optimised copy, both from the same corner, which makes the two travel
// counters comparable. Counting starts at 1 throughout: a layer list keeps its length in slot 0,
// and a shape's points run from PointXY[1] to PointXY[PointCount].
constexpr unsigned Seed = 20240607;
constexpr float NodeSpacingSq = 0.01f; // 0.1 mm

void Add(Drawing& d, std::vector<zPoint> pts)
{
    zPolyLine p;
    // The points go in behind whatever a new zPolyLine already holds, because the code below reads
    // PointXY[1] as the first point and PointXY[PointCount] as the last.
    p.PointXY.insert(p.PointXY.end(), pts.begin(), pts.end());
    p.PointCount = static_cast<int32_t>(pts.size());
    p.Suit = "Polyline";
    qx::AppendPolyLine(d, std::move(p));
}

std::vector<zPoint> Ring(double cx, double cy, double r, int n, double start)
{
    std::vector<zPoint> pts;
    for (int i = 0; i <= n; ++i) {
        // i % n gives the last point the same angle as the first, so the ring closes exactly,
        // without the rounding error of adding a full turn. With n = 16 it has 17 points, and
        // points 0 and 16 are equal.
        const double a = start + 2 * std::numbers::pi * (i % n) / n;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// A layer of about `shapes` shapes on a jittered 7 mm lattice: rectangles made of four separate
// touching lines (some stored backwards), outlines with a hole, small closed parts and open
// zig-zags, in random mix.
Drawing Generate(int shapes)
{
    // The fixed seed gives each run the same drawing, so times and travel can be compared between
    // runs.
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Drawing d;
    // Half as many cells as shapes, since the mix averages 4 * 0.3 + 2 * 0.3 + 0.25 + 0.15 = 2.2
    // shapes a cell. For 10000 shapes the side is 71, and 5041 cells would give about 11090
    // shapes, so the count normally stops the loops first.
    const int side = static_cast<int>(std::ceil(std::sqrt(shapes / 2.0)));
    // The count is checked between cells, not inside one: a rectangle begun at 9999 shapes ends at
    // 10003.
    for (int gy = 0; gy < side && d.PolyCount < shapes; ++gy) {
        for (int gx = 0; gx < side && d.PolyCount < shapes; ++gx) {
            // A cell's shapes reach at most 5 mm from (x, y) and the jitter is at most 1 mm, so on
            // a 7 mm pitch shapes of neighbouring cells stay about 1 mm or more apart.
            const double x = gx * 7.0 + u(rng), y = gy * 7.0 + u(rng);
            const double kind = u(rng);
            if (kind < 0.3) {
                const double w = 3 + 2 * u(rng), h = 3 + 2 * u(rng);
                const zPoint c[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
                for (int k = 0; k < 4; ++k) {
                    const zPoint a = c[k], b = c[(k + 1) % 4];
                    // About half the sides run backwards, so a good order has to enter shapes from
                    // either end.
                    if (u(rng) < 0.5) Add(d, {a, b});
                    else Add(d, {b, a});
                }
            } else if (kind < 0.6) {
                Add(d, {{x, y + 5}, {x + 5, y + 5}, {x + 5, y}, {x, y}, {x, y + 5}});
                // The hole has a radius of 1 to 2 mm around the middle of the 5 mm square, so it
                // stays at least 0.5 mm inside the outline.
                Add(d, Ring(x + 2.5, y + 2.5, 1 + u(rng), 16, u(rng) * 6));
            } else if (kind < 0.85) {
                Add(d, Ring(x + 2.5, y + 2.5, 1 + 1.5 * u(rng), 12, u(rng) * 6));
            } else {
                std::vector<zPoint> z;
                for (int k = 0; k < 6; ++k) z.push_back({x + k, y + (k % 2) * (1 + u(rng))});
                Add(d, z);
            }
        }
    }
    qx::zSize extents;
    qx::NormalizePolyLines(d, 1, extents);
    // Both travel functions take their start corner from DrawSize, and the greedy one its grid
    // size too, so it has to be set before they run.
    d.DrawSize = extents;
    return d;
}

double Distance(const zPoint& a, const zPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// Idle travel of the order in layer 0 from the top-left corner.
double IdleTravel(const Drawing& d)
{
    zPoint head{d.DrawSize.minx, d.DrawSize.maxy};
    double travel = 0;
    const qx::LayerList& list = d.LayerIndex[0];
    for (int32_t i = 1; i <= list[0]; ++i) {
        const zPolyLine& p = d.Poly(list[static_cast<size_t>(i)]);
        // Only the jump to a shape counts, not the cut along it. From (0, 10) to a shape running
        // from (3, 6) to (8, 6) adds 5, and the head then waits at (8, 6).
        travel += Distance(head, p.PointXY[1]);
        head = p.PointXY[static_cast<size_t>(p.PointCount)];
    }
    return travel;
}

// Plain greedy order: always the shape with the nearest end next, cut from that end. A bucket
// grid with ring search keeps it fast enough for a million shapes.
double GreedyIdleTravel(const Drawing& d)
{
    const qx::zSize& b = d.DrawSize;
    const double cell = 5.0;
    // The extra cell holds points on the far edge: a width of 12 gives 2 + 1 = 3 columns.
    const int nx = static_cast<int>((b.maxx - b.minx) / cell) + 1, ny = static_cast<int>((b.maxy - b.miny) / cell) + 1;
    std::vector<std::vector<int32_t>> grid(static_cast<size_t>(nx) * static_cast<size_t>(ny));
    auto cellOf = [&](const zPoint& p) {
        const int cx = std::clamp(static_cast<int>((p.X - b.minx) / cell), 0, nx - 1);
        const int cy = std::clamp(static_cast<int>((p.Y - b.miny) / cell), 0, ny - 1);
        return std::pair<int, int>{cx, cy};
    };
    const qx::LayerList& list = d.NewLayerIndex[0];
    std::vector<uint8_t> done(static_cast<size_t>(d.PolyCount) + 1, 0);
    for (int32_t i = 1; i <= list[0]; ++i) {
        const int32_t n = list[static_cast<size_t>(i)];
        const zPolyLine& p = d.Poly(n);
        // Each shape is entered under both of its ends, and a closed one twice in the same bucket.
        // The done flag later retires both entries.
        for (const zPoint& e : {p.PointXY[1], p.PointXY[static_cast<size_t>(p.PointCount)]}) {
            const auto [cx, cy] = cellOf(e);
            grid[static_cast<size_t>(cx) * static_cast<size_t>(ny) + static_cast<size_t>(cy)].push_back(n);
        }
    }
    zPoint head{b.minx, b.maxy};
    double travel = 0;
    for (int32_t left = list[0]; left > 0; --left) {
        const auto [hx, hy] = cellOf(head);
        double best = 1e300;
        int32_t bestShape = 0;
        bool bestLast = false;
        for (int r = 0; r < std::max(nx, ny); ++r) {
            for (int x = hx - r; x <= hx + r; ++x) {
                for (int y = hy - r; y <= hy + r; ++y) {
                    // Only the border cells of the square with radius r are visited, as smaller
                    // radii have covered its inside.
                    if (x < 0 || y < 0 || x >= nx || y >= ny || (std::abs(x - hx) != r && std::abs(y - hy) != r)) continue;
                    auto& bucket = grid[static_cast<size_t>(x) * static_cast<size_t>(ny) + static_cast<size_t>(y)];
                    // Entries of shapes already cut are dropped when their bucket is next visited,
                    // which spares a search for the shape's other entry.
                    std::erase_if(bucket, [&](int32_t n) { return done[static_cast<size_t>(n)] != 0; });
                    for (const int32_t n : bucket) {
                        const zPolyLine& p = d.Poly(n);
                        const double d1 = Distance(head, p.PointXY[1]);
                        const double d2 = Distance(head, p.PointXY[static_cast<size_t>(p.PointCount)]);
                        // The strict comparison lets the first end win a tie, so a closed shape is
                        // entered at its first point.
                        if (d1 < best) best = d1, bestShape = n, bestLast = false;
                        if (d2 < best) best = d2, bestShape = n, bestLast = true;
                    }
                }
            }
            // Cells not yet visited are at least r * cell away, so a nearer end ends the search;
            // the test keeps one cell in reserve. At r = 3 it stops for a best below 10 mm, while
            // unvisited ends are 15 mm or more away. At r = 0 and 1 it cannot stop.
            if (bestShape != 0 && best < (r - 1) * cell) break;
        }
        if (bestShape == 0) break;
        done[static_cast<size_t>(bestShape)] = 1;
        travel += best;
        const zPolyLine& p = d.Poly(bestShape);
        // A shape entered at its last point is cut backwards and leaves the head at its first.
        head = bestLast ? p.PointXY[1] : p.PointXY[static_cast<size_t>(p.PointCount)];
    }
    return travel;
}

void BM_OptimiseOrder(benchmark::State& state)
{
    const Drawing source = Generate(static_cast<int>(state.range(0)));
    const double greedy = GreedyIdleTravel(source);
    double idle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Drawing d = source;
        state.ResumeTiming();
        qx::OptimiseOrder(d, NodeSpacingSq);
        state.PauseTiming();
        idle = IdleTravel(d);
        state.ResumeTiming();
    }
    state.counters["shapes"] = source.PolyCount;
    // The flags turn the count into time per shape: 100000 shapes in 0.5 s show as 5 microseconds.
    state.counters["per_shape"] = benchmark::Counter(static_cast<double>(source.PolyCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["idle_mm"] = idle;
    state.counters["greedy_idle_mm"] = greedy;
}
BENCHMARK(BM_OptimiseOrder)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SmoothAll(benchmark::State& state)
{
    // One long wavy outline with small steps, as stitch data brings.
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> jitter(-0.01, 0.01);
    std::vector<zPoint> pts;
    const int64_t n = state.range(0);
    for (int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * 0.3;
        // Points advance by about 0.3 mm along a wave 20 mm high, and every three points the line
        // steps up or down by 0.05 mm: i = 0 to 2 add nothing, 3 to 5 add 0.05.
        pts.push_back({t + jitter(rng), 20 * std::sin(t / 40) + ((i / 3) % 2) * 0.05});
    }
    Drawing source;
    Add(source, pts);
    qx::SmoothSettings settings;
    for (auto _ : state) {
        state.PauseTiming();
        Drawing d = source;
        state.ResumeTiming();
        qx::SmoothAll(d, settings);
        // Reading a result keeps the compiler from treating the smoothing as unused work.
        benchmark::DoNotOptimize(d.Poly(1).PointCount);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SmoothAll)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
