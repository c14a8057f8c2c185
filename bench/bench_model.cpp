// Drawing model speed: cleaning and extents over a million polylines, and the native file's
// write + read throughput next to a plain sequential write + read of the same number of bytes.
#include "extents.h"
#include "file_io.h"
#include "native_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <unistd.h>

namespace {

// polylines × 10 points each, on cut layers 0-7, with some vertices close enough to be dropped.
qx::Drawing MakeDrawing(int32_t polylines)
{
    // The fixed seed gives repeated runs of one build the same points, so their timings can be
    // compared.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0.0, 1000.0);
    std::uniform_real_distribution<double> step(-5.0, 5.0);
    qx::Drawing d;
    d.PolyLines.reserve(static_cast<size_t>(polylines) + 1);
    for (int32_t i = 0; i < polylines; ++i) {
        qx::zPolyLine p;
        // Ten vertices plus the slot at index 0: the points in use are PointXY[1] to
        // PointXY[PointCount].
        p.PointXY.reserve(11);
        qx::zPoint at{pos(rng), pos(rng)};
        for (int k = 0; k < 10; ++k) {
            p.PointXY.push_back(at);
            // The sixth vertex lies just 0.01 to the right of the fifth, but its Y still moves by
            // up to 5, so the two end up close only when the Y step happens to be tiny as well.
            at.X += (k == 4) ? 0.01 : step(rng);
            at.Y += step(rng);
        }
        p.PointCount = 10;
        p.Layer = p.Color = static_cast<uint8_t>(i % 8);
        p.Suit = "Polyline";
        const int32_t n = qx::AppendPolyLine(d, std::move(p));
        qx::AddToLayer(d, i % 8, n);
    }
    return d;
}

// Builds each size once, on first use. Adding to a std::map leaves its other elements in place, so
// references handed out earlier stay valid when another size is built.
const qx::Drawing& Raw(int32_t polylines)
{
    static std::map<int32_t, qx::Drawing> cache;
    auto it = cache.find(polylines);
    if (it == cache.end()) it = cache.emplace(polylines, MakeDrawing(polylines)).first;
    return it->second;
}

const qx::Drawing& Normalized(int32_t polylines)
{
    static std::map<int32_t, qx::Drawing> cache;
    auto it = cache.find(polylines);
    if (it == cache.end()) {
        // Works on a copy, because the raw drawing must keep its uncleaned points for
        // BM_NormalizePolyLines.
        qx::Drawing d = Raw(polylines);
        qx::NormalizePolyLines(d, 1, d.DrawSize);
        it = cache.emplace(polylines, std::move(d)).first;
    }
    return it->second;
}

void BM_NormalizePolyLines(benchmark::State& state)
{
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Normalizing changes the drawing, so every pass needs a fresh raw copy; a second pass
        // over the same one would time points that are already cleaned. The copying is kept off
        // the clock.
        qx::Drawing d = Raw(n);
        state.ResumeTiming();
        qx::zSize extents;
        qx::NormalizePolyLines(d, 1, extents);
        benchmark::DoNotOptimize(extents);
        state.PauseTiming();
        // Frees the points while the clock is stopped; otherwise the destructor at the end of the
        // loop body would be timed.
        d = qx::Drawing{};
        state.ResumeTiming();
    }
    // Counts points, ten per polyline: 3 passes over 1,000,000 polylines make 30,000,000 items.
    state.SetItemsProcessed(state.iterations() * n * 10);
    state.counters["points"] = n * 10.0;
}
BENCHMARK(BM_NormalizePolyLines)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CalcDrawSize(benchmark::State& state)
{
    const qx::Drawing& d = Normalized(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        qx::zSize s;
        qx::CalcDrawSize(d, s);
        benchmark::DoNotOptimize(s);
    }
    // Items here are polylines, not points, so this rate does not compare directly with that of
    // BM_NormalizePolyLines.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalcDrawSize)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

std::filesystem::path BenchFile(const char* name) { return std::filesystem::temp_directory_path() / name; }

void BM_QxlWriteRead(benchmark::State& state)
{
    qx::Drawing d = Normalized(static_cast<int32_t>(state.range(0)));
    const auto path = BenchFile("qx-bench.qxl");
    size_t bytes = 0;
    for (auto _ : state) {
        if (!qx::WriteDrawing(d, path).empty()) state.SkipWithError("write failed");
        qx::Drawing r;
        if (!qx::ReadDrawing(r, path).Ok()) state.SkipWithError("read failed");
        bytes = std::filesystem::file_size(path);
        benchmark::DoNotOptimize(r.PolyCount);
    }
    std::filesystem::remove(path);
    // Doubled because each pass moves the file's bytes twice, once out and once back.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
// Wall time is used because waiting for the disk costs hardly any CPU time and would otherwise be
// missing from the rate.
BENCHMARK(BM_QxlWriteRead)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The baseline: the same number of bytes written (with the same flush to disk) and read back.
void BM_RawWriteRead(benchmark::State& state)
{
    qx::Drawing d = Normalized(static_cast<int32_t>(state.range(0)));
    const std::vector<std::byte> buffer = qx::EncodeDrawing(d);
    const auto path = BenchFile("qx-bench.raw");
    std::vector<std::byte> back(buffer.size()); // allocated and touched once, outside the timing
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(buffer.data(), 1, buffer.size(), f);
        // Hands stdio's buffer to the system first, since fsync sees only what has reached the
        // file descriptor.
        std::fflush(f);
        ::fsync(fileno(f));
        std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        const size_t got = std::fread(back.data(), 1, back.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size() * 2));
    state.counters["file_bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_RawWriteRead)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
