// Job generation speed (cut paths of 10k-1M segments, a 2000 × 2000-pixel bitmap engraving) with
// bytes per mm of cut, and the machining time of generated drawings and of the sample corpus next
// to the time-optimal bound for the same paths, with the worst vertex speed against its cap.
#include "dqk_laser.h"
#include "extents.h"
#include "generate_job.h"
#include "job_decode.h"
#include "job_encoding.h"
#include "open_drawing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

// A traced outline: blobs drawn as many short segments (0.1-0.25 mm) whose vertices jitter by up
// to 0.03 mm about the true shape, the way a bitmap tracer leaves them.
Drawing TracedOutline()
{
    Drawing d;
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> step(0.1, 0.25), jitter(-0.03, 0.03);
    constexpr double pi = std::numbers::pi;
    for (int b = 0; b < 12; ++b) {
        const double size = 5 + 3 * b, cx = 60 + (b % 4) * 110, cy = 60 + (b / 4) * 110;
        const auto radius = [&](double t) { return size * (1 + 0.25 * std::sin(3 * t + b) + 0.1 * std::cos(7 * t)); };
        std::vector<zPoint> pts;
        for (double t = 0; t < 2 * pi;) {
            const double r = radius(t);
            pts.push_back({cx + r * std::cos(t) + jitter(rng), cy + r * std::sin(t) + jitter(rng)});
            t += step(rng) / r;
        }
        pts.push_back(pts.front());
        Add(d, pts);
    }
    Finish(d);
    return d;
}

// 100 steps per mm (travel 25 mm, 2500 steps per revolution), node spacing 0.1 mm.
qx::MachineSettings TimingMachine()
{
    qx::MachineSettings m = Machine();
    m.System.TravelPerRev = 25;
    m.System.StepsPerRevX = 2500;
    m.System.StepsPerRevY = 2500;
    return m;
}

// Collects the segment count and kinematics of every cut path as the generator writes it.
class PathLog : public qx::CutPathObserver {
public:
    struct Entry {
        qx::CutPath path;
        qx::CutKinematics k;
    };
    void Planned(const qx::CutPath& path, const qx::CutKinematics& k, const qx::PathPlan& plan) override
    {
        entries.push_back({path, k});
        partLengths.emplace_back();
        for (size_t j = 0; j < plan.segments.size(); ++j) {
            const qx::SegmentPlan& seg = plan.segments[j];
            if (seg.form == qx::PartForm::Split) partLengths.back().push_back({seg.brakeAt, path.lengths[j] - seg.brakeAt});
            else partLengths.back().push_back({path.lengths[j]});
        }
    }
    std::vector<Entry> entries;
    std::vector<std::vector<std::vector<double>>> partLengths; // per path, per segment, mm
};

struct TimingResult {
    double cutSeconds = 0, boundSeconds = 0;
    double worstVertex = 0;        // parts as planned: the plan's own promise
    double worstRoundedVertex = 0; // parts as written, rounded to steps
    bool ok = true;
};

// Walks the stream as the controller runs it: every cut path's vertices (the ends of its
// segments, as the plan groups the parts) with the speed reached there, once with the part
// lengths as written and once as planned (a braking part a step shorter than planned leaves a
// slow vertex noticeably faster: that is step rounding, not planning). The bound and the caps
// come from the path as the generator cleaned it (the decoded points are rounded to steps, which
// would turn nearly straight continuations into corners), with the same window radius as the
// planner.
class StreamRun {
public:
    StreamRun(const std::vector<uint8_t>& bytes, const PathLog& log, double xs, double divisor)
        : b_(bytes), log_(log), xs_(xs), unit_(divisor / xs)
    {
    }

    TimingResult Run()
    {
        TimingResult out;
        if (b_.empty() || b_[0] != qx::jobop::Begin) return Fail(out);
        at_ = 19; // the command and the idle-move header
        size_t path = 0;
        int32_t startUnits = 0, accelUnits = 0, topUnits = 0;
        for (;;) {
            if (at_ >= b_.size()) return Fail(out);
            const uint8_t op = b_[at_++];
            switch (op) {
            case qx::jobop::End: return out;
            case qx::jobop::Pause: break;
            case qx::jobop::Move: Delta(); break;
            case qx::jobop::Power1:
            case qx::jobop::Power2: at_ += 2; break;
            case qx::jobop::StartSpeed: startUnits = W16(); break;
            case qx::jobop::Accel: accelUnits = W16(); break;
            case qx::jobop::TopSpeed: topUnits = W16(); break;
            case qx::jobop::LaserOn:
                if (path >= log_.entries.size()) return Fail(out);
                if (!CutPath(path++, startUnits * unit_, 250 * accelUnits * unit_, topUnits * unit_, out)) return Fail(out);
                break;
            default: return Fail(out);
            }
        }
    }

private:
    static TimingResult Fail(TimingResult& r)
    {
        r.ok = false;
        return r;
    }
    int32_t W16()
    {
        const int32_t v = b_[at_] | (b_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    int32_t Value(int n, bool negative)
    {
        uint32_t v = negative ? 0xFFFFFFFFu : 0u;
        for (int i = 0; i < n; ++i) {
            v &= ~(0xFFu << (8 * i));
            v |= static_cast<uint32_t>(b_[at_++]) << (8 * i);
        }
        return static_cast<int32_t>(v);
    }
    void Delta()
    {
        const uint8_t h = b_[at_++];
        x_ += Value(h & 3, (h & 4) != 0);
        y_ += Value((h >> 4) & 3, (h & 64) != 0);
    }
    // Runs one path twice: with the part lengths as written (rounded to steps) and as planned.
    bool CutPath(size_t index, double vs, double o, double top, TimingResult& out)
    {
        const std::vector<std::vector<double>>& parts = log_.partLengths[index];
        const qx::CutPath& planned = log_.entries[index].path;
        std::vector<double> rounded{vs}, exact{vs};
        double v = vs, w = vs; // speed with rounded and with planned lengths
        size_t seg = 0, part = 0;
        const auto run = [&](double& speed, uint8_t op, double d) {
            if (op == qx::jobop::Cut) {
                speed = std::min(speed, top);
                speed = std::sqrt(std::min(speed * speed + o * d, top * top));
            } else {
                speed = std::sqrt(std::max(speed * speed - o * d, vs * vs));
            }
        };
        for (;;) {
            const uint8_t op = b_[at_++];
            if (op == qx::jobop::LaserOff) break;
            if (op == qx::jobop::Dwell) {
                ++at_;
            } else if (op == qx::jobop::TopSpeed) {
                top = W16() * unit_;
            } else if (op == qx::jobop::Cut || op == qx::jobop::Brake) {
                if (seg >= parts.size()) return false;
                const double x0 = x_, y0 = y_;
                Delta();
                run(v, op, std::hypot(x_ - x0, y_ - y0) / xs_);
                run(w, op, parts[seg][part]);
                if (++part == parts[seg].size()) {
                    ++seg;
                    part = 0;
                    // The vertex as written must be the planned one, within the rounding.
                    if (std::hypot(x_ / xs_ - planned.points[seg].X, y_ / xs_ - planned.points[seg].Y) > 1.5 / xs_)
                        return false;
                    rounded.push_back(v);
                    exact.push_back(w);
                }
            } else {
                return false;
            }
        }
        if (seg != parts.size()) return false;
        std::vector<double> lim;
        out.boundSeconds += qx::OptimalPathTime(planned, log_.entries[index].k, &lim);
        for (size_t j = 1; j + 1 < lim.size(); ++j) {
            out.worstVertex = std::max(out.worstVertex, exact[j] / lim[j]);
            out.worstRoundedVertex = std::max(out.worstRoundedVertex, rounded[j] / lim[j]);
        }
        return true;
    }

    const std::vector<uint8_t>& b_;
    const PathLog& log_;
    double xs_, unit_;
    size_t at_ = 0;
    int64_t x_ = 0, y_ = 0; // steps
};

TimingResult MeasureTiming(Drawing& d, const qx::MachineSettings& m)
{
    PathLog log;
    qx::JobServices svc;
    svc.cutPaths = &log;
    const std::vector<uint8_t> bytes = qx::GenerateJobBytes(d, m, {}, svc);
    TimingResult r = StreamRun(bytes, log, m.PulsePerMmX(), m.System.SpeedDivisor).Run();
    r.cutSeconds = qx::DecodeJob(bytes, m).cutSeconds;
    return r;
}

void Report(benchmark::State& state, const TimingResult& r)
{
    if (!r.ok) state.SkipWithError("the stream could not be walked");
    state.counters["cut_s"] = r.cutSeconds;
    state.counters["bound_s"] = r.boundSeconds;
    state.counters["cut_over_bound"] = r.boundSeconds > 0 ? r.cutSeconds / r.boundSeconds : 0;
    state.counters["worst_vertex_over_cap"] = r.worstVertex;
    state.counters["worst_rounded_over_cap"] = r.worstRoundedVertex;
}

void MachiningTime(benchmark::State& state, Drawing (*make)())
{
    Drawing d = make();
    const qx::MachineSettings m = TimingMachine();
    TimingResult r;
    for (auto _ : state) r = MeasureTiming(d, m);
    Report(state, r);
}
BENCHMARK_CAPTURE(MachiningTime, nested_parts, NestedParts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MachiningTime, text_like, TextLike)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MachiningTime, fine_circles, FineCircles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MachiningTime, traced_outline, TracedOutline)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every DXF, PLT and DST of the sample corpus beside the checkout, when it is there; the last
// entry is the mean cut time ÷ bound over the files.
std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const char* kind : {"dxf", "plt", "dst"})
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QX_CORPUS_DIR) / kind, ec))
            if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<double>& CorpusRatios()
{
    static std::vector<double> ratios;
    return ratios;
}

void CorpusMachiningTime(benchmark::State& state, std::filesystem::path file)
{
    const qx::MachineSettings m = TimingMachine();
    qx::MachineSettings readSettings = m;
    qx::dqkLaser lib;
    Drawing d;
    const qx::ReadResult read = qx::OpenDrawing(d, readSettings, lib, file);
    (void)read;
    TimingResult r;
    for (auto _ : state) r = MeasureTiming(d, m);
    Report(state, r);
    if (r.ok && r.boundSeconds > 0) CorpusRatios().push_back(r.cutSeconds / r.boundSeconds);
}

void CorpusMean(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const std::vector<double>& ratios = CorpusRatios();
    if (ratios.empty()) {
        state.SkipWithError("no corpus files measured (the corpus is absent)");
        return;
    }
    double sum = 0;
    for (double r : ratios) sum += r;
    state.counters["files"] = static_cast<double>(ratios.size());
    state.counters["mean_cut_over_bound"] = sum / static_cast<double>(ratios.size());
}

const bool CorpusRegistered = [] {
    for (const std::filesystem::path& f : CorpusFiles())
        benchmark::RegisterBenchmark(("CorpusMachiningTime/" + f.parent_path().filename().string() + "/" +
                                      f.filename().string()).c_str(),
                                     CorpusMachiningTime, f)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CorpusMachiningTime/mean", CorpusMean)->Iterations(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
