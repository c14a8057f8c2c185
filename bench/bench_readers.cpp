// Reader speed: opendxf and Openplt over generated files of 10k, 100k and 1M entities, each next
// to a plain sequential read of the same file and (when built with it) dxflib parsing the same
// DXF without flattening. Counters: bytes and entities per second, the file size, the bytes of the
// points produced and the heap the result holds (glibc's count of allocated bytes).
#include "dqk_laser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <vector>

#if defined(QX_HAVE_DXFLIB)
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#endif

namespace {

// Six kinds in turn: LINE, LWPOLYLINE with bulges, ARC, CIRCLE, ELLIPSE, cubic SPLINE.
std::string MakeDxf(int entities)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> pos(0.0, 1000.0);
    std::uniform_real_distribution<double> size(1.0, 50.0);
    std::string out;
    // A rough size per entity, so that the string seldom has to grow and copy itself; a longer
    // text still fits.
    out.reserve(static_cast<size_t>(entities) * 260);
    char buf[64];
    const auto pair = [&](int code, double v) {
        // A DXF pair is the group code on one line and its value on the next: pair(10, 12.5)
        // writes " 10" and then "12.500000".
        std::snprintf(buf, sizeof buf, "%3d\r\n%.6f\r\n", code, v);
        out += buf;
    };
    const auto text = [&](int code, const char* v) {
        std::snprintf(buf, sizeof buf, "%3d\r\n%s\r\n", code, v);
        out += buf;
    };
    text(0, "SECTION");
    text(2, "ENTITIES");
    for (int i = 0; i < entities; ++i) {
        // Position and size are drawn before the kind is chosen, so each entity uses the same
        // draws whatever its kind.
        const double x = pos(rng);
        const double y = pos(rng);
        const double r = size(rng);
        switch (i % 6) {
        case 0:
            text(0, "LINE");
            text(8, "0");
            pair(10, x), pair(20, y), pair(30, 0), pair(11, x + r), pair(21, y + r), pair(31, 0);
            break;
        case 1:
            text(0, "LWPOLYLINE");
            text(8, "0");
            // Group 90 has to match the four vertices written below, and 70 = 1 closes the
            // outline.
            text(90, "4");
            text(70, "1");
            // A bulge belongs to the segment that starts at the vertex before it and is the
            // tangent of a quarter of the arc's angle. 0.3 gives about 67 degrees anticlockwise,
            // and the -0.5 below about 106 degrees clockwise.
            pair(10, x), pair(20, y), pair(42, 0.3);
            pair(10, x + r), pair(20, y);
            pair(10, x + r), pair(20, y + r), pair(42, -0.5);
            pair(10, x), pair(20, y + r);
            break;
        case 2:
            text(0, "ARC");
            text(8, "0");
            // Angles are in degrees, anticlockwise from 30 to 200, so the arc covers 170 degrees.
            pair(10, x), pair(20, y), pair(30, 0), pair(40, r), pair(50, 30), pair(51, 200);
            break;
        case 3:
            text(0, "CIRCLE");
            text(8, "0");
            pair(10, x), pair(20, y), pair(30, 0), pair(40, r);
            break;
        case 4:
            text(0, "ELLIPSE");
            text(8, "0");
            // Groups 11 and 21 give the end of the major axis relative to the centre, so the
            // ellipse is tilted. The next line sets the minor axis to half the major one and the
            // range to a full turn.
            pair(10, x), pair(20, y), pair(30, 0), pair(11, r), pair(21, r / 3), pair(31, 0);
            pair(40, 0.5), pair(41, 0), pair(42, 6.283185307179586);
            break;
        default:
            text(0, "SPLINE");
            text(8, "0");
            text(70, "8");
            // Degree, knot count and control point count depend on each other: 6 points + degree 3
            // + 1 = 10 knots. Change one and the others have to follow.
            text(71, "3");
            text(72, "10");
            // The first and last knots appear four times, degree + 1, which makes the curve start
            // and end on its outer control points.
            for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0, 3.0}) pair(40, k);
            text(73, "6");
            for (int c = 0; c < 6; ++c) pair(10, x + c * r / 5), pair(20, y + (c % 2) * r / 4), pair(30, 0);
            break;
        }
    }
    text(0, "ENDSEC");
    text(0, "EOF");
    return out;
}

// entities polylines of 10 points each, under pens 1-8.
std::string MakePlt(int entities)
{
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> pos(0, 40000);
    std::uniform_int_distribution<int> step(-200, 200);
    std::string out = "IN;\r\n";
    char buf[64];
    for (int i = 0; i < entities; ++i) {
        std::snprintf(buf, sizeof buf, "SP%d;\r\n", i % 8 + 1);
        out += buf;
        int x = pos(rng);
        int y = pos(rng);
        // The pen-up move sets the first point and the nine pen-down moves add the rest, which
        // gives the 10 points.
        std::snprintf(buf, sizeof buf, "PU%d %d;\r\n", x, y);
        out += buf;
        for (int k = 0; k < 9; ++k) {
            // Each move shifts by at most 200 units per axis, so a line that starts near 0 can
            // reach negative coordinates, down to -1800 after nine moves.
            x += step(rng);
            y += step(rng);
            std::snprintf(buf, sizeof buf, "PD%d %d;\r\n", x, y);
            out += buf;
        }
    }
    out += "SP0;\r\n";
    return out;
}

// Generated files, written once per size.
const std::filesystem::path& File(const std::string& kind, int entities)
{
    // The map lives as long as the process, so all benchmarks with the same kind and size share
    // one file, and its writing stays outside their timed loops.
    static std::map<std::string, std::filesystem::path> files;
    const std::string key = kind + std::to_string(entities);
    auto it = files.find(key);
    if (it == files.end()) {
        const auto path = std::filesystem::temp_directory_path() / ("qx_bench_" + key + "." + kind);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out. Binary mode keeps the line ends and the byte count as generated.
        std::ofstream(path, std::ios::binary) << (kind == "dxf" ? MakeDxf(entities) : MakePlt(entities));
        it = files.emplace(key, path).first;
    }
    // The reference stays valid while more files are added, because a std::map does not move its
    // entries.
    return it->second;
}

// The figure covers the whole process, so only the difference between two calls says what a read
// has allocated.
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd; // small blocks and mmapped ones
}

void Report(benchmark::State& state, const std::filesystem::path& file, int entities)
{
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
    // The totals are multiplied by the iterations because the library divides them by the time of
    // the whole run.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * entities);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

template <typename ReadFn> void ReadWithLibrary(benchmark::State& state, const std::string& kind, ReadFn read)
{
    const int entities = static_cast<int>(state.range(0));
    const auto& file = File(kind, entities);
    qx::dqkLaser lib;
    lib.minLine = 0.0064f;
    double points = 0;
    double heap = 0;
    for (auto _ : state) {
        // Taken before polys exists, so the collection's own storage counts as part of the result.
        const size_t before = HeapInUse();
        // The collection starts with one element while count is 0, so that element is not counted
        // as a shape.
        std::vector<qx::zPolyLine> polys(1);
        int32_t count = 0;
        read(lib, file, polys, count);
        // Measured while polys is still alive, so spare vector capacity is included, which the
        // points figure leaves out.
        heap = static_cast<double>(HeapInUse() - before);
        // Reset in each pass, so the counters describe the last read and not the sum of all.
        points = 0;
        for (const qx::zPolyLine& p : polys) points += static_cast<double>(p.PointCount) * sizeof(qx::zPoint);
        benchmark::DoNotOptimize(polys.data());
        state.PauseTiming();
        // The shapes are destroyed with the clock stopped, so clearing them is not charged to the
        // reader.
        polys = {};
        state.ResumeTiming();
    }
    Report(state, file, entities);
    state.counters["points_MB"] = points / 1e6;
    state.counters["heap_MB"] = heap / 1e6;
    // Despite its name this is heap bytes per byte of points: 24 MB of heap for 16 MB of points
    // gives 1.5.
    state.counters["heap_per_point_bytes"] = heap / points;
}

void BM_OpenDxf(benchmark::State& state)
{
    ReadWithLibrary(state, "dxf", [](const qx::dqkLaser& lib, const auto& file, auto& polys, int32_t& count) {
        lib.opendxf(file, polys, count);
    });
}

void BM_OpenPlt(benchmark::State& state)
{
    ReadWithLibrary(state, "plt", [](const qx::dqkLaser& lib, const auto& file, auto& polys, int32_t& count) {
        lib.Openplt(file, polys, count);
    });
}

// The floor: reading the same bytes sequentially and touching each page.
void SequentialRead(benchmark::State& state, const std::string& kind)
{
    const int entities = static_cast<int>(state.range(0));
    const auto& file = File(kind, entities);
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        FILE* f = std::fopen(file.c_str(), "rb");
        // One byte of each block goes into the sum, its last; a file of 2.5 MiB is read in three
        // blocks and adds three bytes. DoNotOptimize below keeps the sum in use.
        size_t sum = 0;
        size_t n = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) sum += static_cast<unsigned char>(buf[n - 1]);
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    Report(state, file, entities);
}
void BM_SequentialReadDxf(benchmark::State& state) { SequentialRead(state, "dxf"); }
void BM_SequentialReadPlt(benchmark::State& state) { SequentialRead(state, "plt"); }

#if defined(QX_HAVE_DXFLIB)
// dxflib parses the same file into callbacks without flattening anything.
class CountingAdapter : public DL_CreationAdapter {
public:
    // Each entity raises one counter; vertices, control points and knots go to the other, so a
    // spline counts as one entity however many points it has.
    void addLine(const DL_LineData&) override { ++entities; }
    void addArc(const DL_ArcData&) override { ++entities; }
    void addCircle(const DL_CircleData&) override { ++entities; }
    void addEllipse(const DL_EllipseData&) override { ++entities; }
    void addPolyline(const DL_PolylineData&) override { ++entities; }
    void addVertex(const DL_VertexData&) override { ++vertices; }
    void addSpline(const DL_SplineData&) override { ++entities; }
    void addControlPoint(const DL_ControlPointData&) override { ++vertices; }
    void addKnot(const DL_KnotData&) override { ++vertices; }
    long entities = 0;
    long vertices = 0;
};

void BM_DxflibDxf(benchmark::State& state)
{
    const int entities = static_cast<int>(state.range(0));
    const auto& file = File("dxf", entities);
    for (auto _ : state) {
        // Adapter and parser are new in each pass, so no counts or parser state carry over.
        CountingAdapter adapter;
        DL_Dxf dxf;
        dxf.in(file.string(), &adapter);
        benchmark::DoNotOptimize(adapter.entities);
    }
    Report(state, file, entities);
}
BENCHMARK(BM_DxflibDxf)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// Each baseline is registered just before its reader, so the two appear together in the results.
// The fixed three passes limit the time spent on the largest files.
BENCHMARK(BM_SequentialReadDxf)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDxf)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SequentialReadPlt)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPlt)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
