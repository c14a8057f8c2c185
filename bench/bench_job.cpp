// Job generation speed (cut paths of 10k-1M segments, a 2000 × 2000-pixel bitmap engraving) with
// bytes per mm of cut, and the estimated machining time of realistic drawings next to the
// time-optimal bound for the same paths.
#include "extents.h"
#include "generate_job.h"
#include "job_decode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using qx::Drawing;
using qx::zPoint;

constexpr unsigned Seed = 20240611;

qx::MachineSettings Machine()
{
    qx::MachineSettings m;
    m.System.TravelPerRev = 24; // 266.67 steps per mm, the factory mechanics
    m.System.StepsPerRevX = 6400;
    m.System.StepsPerRevY = 6400;
    m.System.SpeedDivisor = 10;
    m.System.NodeSpacingSq = 0.01f;
    m.System.EngraveBuffer = 2;
    return m;
}

void Add(Drawing& d, const std::vector<zPoint>& pts, int layer = 0)
{
    qx::zPolyLine p;
    p.PointXY.insert(p.PointXY.end(), pts.begin(), pts.end());
    p.PointCount = static_cast<int32_t>(pts.size());
    p.Layer = p.Color = static_cast<uint8_t>(layer);
    p.Suit = "Polyline";
    qx::AddToLayer(d, layer, qx::AppendPolyLine(d, std::move(p)));
}

void Finish(Drawing& d)
{
    qx::zSize box;
    qx::NormalizePolyLines(d, 1, box);
    d.LayerIndex = d.NewLayerIndex;
    qx::RebuildLayerOrder(d);
}

double CutLength(const Drawing& d)
{
    double mm = 0;
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const auto& p = d.Poly(n);
        for (int32_t k = 2; k <= p.PointCount; ++k)
            mm += std::hypot(p.PointXY[static_cast<size_t>(k)].X - p.PointXY[static_cast<size_t>(k - 1)].X,
                             p.PointXY[static_cast<size_t>(k)].Y - p.PointXY[static_cast<size_t>(k - 1)].Y);
    }
    return mm;
}

// Random-walk polylines of 20 segments on a 1000 mm table.
Drawing Walks(int64_t segments)
{
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> pos(0, 1000), step(-5, 5);
    Drawing d;
    d.PolyLines.reserve(static_cast<size_t>(segments / 20 + 2));
    for (int64_t s = 0; s < segments; s += 20) {
        std::vector<zPoint> pts{{pos(rng), pos(rng)}};
        for (int k = 0; k < 20; ++k) pts.push_back({pts.back().X + step(rng), pts.back().Y + step(rng)});
        Add(d, pts, static_cast<int>(s / 20 % 8));
    }
    Finish(d);
    return d;
}

class NullSink : public qx::ByteSink {
public:
    bool Write(std::span<const std::byte> bytes) override
    {
        total += bytes.size();
        return true;
    }
    size_t total = 0;
};

void BM_GenerateCutPaths(benchmark::State& state)
{
    Drawing d = Walks(state.range(0));
    const qx::MachineSettings m = Machine();
    const double mm = CutLength(d);
    size_t bytes = 0;
    for (auto _ : state) {
        NullSink sink;
        qx::ByteWriter w(sink);
        qx::GenerateJob(d, m, {}, {}, w);
        bytes = sink.total;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes_per_mm"] = static_cast<double>(bytes) / mm;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_GenerateCutPaths)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A 2000 × 2000-pixel picture of rings, 200 × 200 mm, engraved at 0.1 mm, bidirectionally.
void BM_GenerateBitmapEngraving(benchmark::State& state)
{
    constexpr int N = 2000;
    Drawing d;
    qx::bmpEngraving b;
    b.Layer = b.Color = 8;
    b.biWidth = b.biHeight = N;
    b.beWidth = b.beHeight = 200;
    b.spX = b.spY = 10;
    b.PSW = qx::psw::Positive;
    b.bmpData.resize(N + 1);
    for (int r = 1; r <= N; ++r) {
        qx::blEngraving& row = b.bmpData[static_cast<size_t>(r)];
        row.pX.push_back(0);
        bool set = true; // runs alternate set / clear from the left edge
        for (int x = 0; x < N; ++x) {
            const double dist = std::hypot(x - N / 2.0, r - N / 2.0);
            const bool on = static_cast<int>(dist / 40) % 2 == 0;
            if (on != set) {
                row.pX.push_back(x);
                set = on;
            }
        }
        if (row.pX.size() % 2 == 1) row.pX.push_back(N);
        row.pX.push_back(N);
        row.pCount = static_cast<int32_t>(row.pX.size()) - 1;
    }
    b.bmpData[0] = b.bmpData[1];
    d.BmpList.push_back(std::move(b));
    d.BmpCount = 1;
    qx::AddToLayer(d, 8, -1);
    d.LayerOrder[0] = 1;
    d.LayerOrder[1] = 8;
    qx::MachineSettings m = Machine();
    d.LayerPara[8].PauseOrDensity = static_cast<int32_t>(std::nearbyint(0.1 * m.PulsePerMmY()));
    size_t bytes = 0;
    for (auto _ : state) {
        NullSink sink;
        qx::ByteWriter w(sink);
        qx::GenerateJob(d, m, {}, {}, w);
        bytes = sink.total;
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_GenerateBitmapEngraving)->Unit(benchmark::kMillisecond);

// ---- machining time against the time-optimal bound ----------------------------------------

std::vector<zPoint> Arc(double cx, double cy, double r, double a0, double a1, double chord)
{
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) * r / chord)));
    std::vector<zPoint> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// Plates with rounded corners, each holding a few holes.
Drawing NestedParts()
{
    Drawing d;
    constexpr double pi = std::numbers::pi;
    for (int px = 0; px < 4; ++px)
        for (int py = 0; py < 3; ++py) {
            const double x0 = 20 + px * 110, y0 = 20 + py * 90, w = 100, h = 80, r = 6;
            std::vector<zPoint> pts;
            auto corner = [&](double cx, double cy, double a0) {
                const auto a = Arc(cx, cy, r, a0, a0 + pi / 2, 0.3);
                pts.insert(pts.end(), a.begin(), a.end());
            };
            corner(x0 + w - r, y0 + r, -pi / 2);
            corner(x0 + w - r, y0 + h - r, 0);
            corner(x0 + r, y0 + h - r, pi / 2);
            corner(x0 + r, y0 + r, pi);
            pts.push_back(pts.front());
            for (int k = 0; k < 4; ++k) Add(d, Arc(x0 + 20 + k * 20, y0 + 40, 4, 0, 2 * pi, 0.3), 1);
            Add(d, pts, 0);
        }
    Finish(d);
    return d;
}

// Rows of 3 mm glyph-like closed shapes: small loops with straight strokes.
Drawing TextLike()
{
    Drawing d;
    constexpr double pi = std::numbers::pi;
    for (int line = 0; line < 10; ++line)
        for (int c = 0; c < 60; ++c) {
            const double x = 10 + c * 4, y = 10 + line * 6;
            if (c % 3 == 0) {
                Add(d, Arc(x + 1.5, y + 1.5, 1.4, 0, 2 * pi, 0.08));
            } else if (c % 3 == 1) {
                std::vector<zPoint> pts = {{x, y}, {x + 0.6, y}, {x + 0.6, y + 2.4}};
                const auto top = Arc(x + 1.5, y + 2.4, 0.9, pi, 0, 0.08);
                pts.insert(pts.end(), top.begin(), top.end());
                pts.push_back({x + 2.4, y});
                pts.push_back({x + 3, y});
                pts.push_back({x + 3, y + 3.3});
                pts.push_back({x, y + 3.3});
                pts.push_back({x, y});
                Add(d, pts);
            } else {
                Add(d, {{x, y}, {x + 3, y}, {x + 1.8, y + 1.5}, {x + 3, y + 3}, {x, y + 3}, {x, y}});
            }
        }
    Finish(d);
    return d;
}

Drawing FineCircles()
{
    Drawing d;
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> r(0.5, 3);
    for (int i = 0; i < 300; ++i) Add(d, Arc(10 + (i % 20) * 10, 10 + (i / 20) * 10, r(rng), 0, 2 * std::numbers::pi, 0.1));
    Finish(d);
    return d;
}

// The bound for every cut path of the drawing (each shape is its own path here), and the largest
// ratio of a planned vertex speed to the bound's speed at that vertex.
void Bound(const Drawing& d, const qx::MachineSettings& m, double& seconds, double& worstRatio)
{
    seconds = 0;
    worstRatio = 0;
    const qx::zLayer& rec = d.LayerPara[0];
    const qx::CutKinematics k = qx::QuantiseKinematics(rec.StartSpeed, rec.TopSpeed, rec.Accel, m.PulsePerMmX());
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const auto& p = d.Poly(n);
        if (p.PSW & qx::psw::Deleted) continue;
        qx::CutPath path;
        path.points.assign(p.PointXY.begin() + 1, p.PointXY.begin() + 1 + p.PointCount);
        qx::MeasurePath(path);
        std::vector<double> lim;
        seconds += qx::OptimalPathTime(path, k, &lim);
        const qx::PathPlan plan = qx::PlanCutPath(path, k);
        for (size_t j = 0; j < lim.size(); ++j) worstRatio = std::max(worstRatio, plan.vlim[j] / lim[j]);
    }
}

void MachiningTime(benchmark::State& state, Drawing (*make)())
{
    Drawing d = make();
    const qx::MachineSettings m = Machine();
    qx::JobStats stats;
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = qx::GenerateJobBytes(d, m, {}, {});
        stats = qx::DecodeJob(bytes, m);
    }
    double bound = 0, worst = 0;
    Bound(d, m, bound, worst);
    state.counters["paths"] = stats.paths;
    state.counters["cut_s"] = stats.cutSeconds;
    state.counters["bound_s"] = bound;
    state.counters["cut_over_bound"] = stats.cutSeconds / bound;
    state.counters["worst_vertex_over_bound"] = worst;
}
BENCHMARK_CAPTURE(MachiningTime, nested_parts, NestedParts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MachiningTime, text_like, TextLike)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MachiningTime, fine_circles, FineCircles)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
