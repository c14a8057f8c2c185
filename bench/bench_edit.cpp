// Editing speed on 1M polylines / 10M points: a window pick, select all, move and rotate of
// everything with their undo, and (with the GUI) how long the canvas takes to answer the redraw
// that follows an edit (the first slice; the rest runs between events).
#include "command.h"
#include "drawing.h"
#include "extents.h"
#include "selection.h"
#include "transform.h"

#ifdef QX_HAVE_GUI
#include "canvas_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#endif

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int32_t Shapes = 1'000'000;
constexpr int PointsPerShape = 10;

// 1M open polylines of 10 points scattered over a 1000 × 1000 mm table, on the cut layers.
qx::Drawing& Big()
{
    static qx::Drawing d = [] {
        std::mt19937 rng(4242);
        std::uniform_real_distribution<double> pos(0.0, 1000.0);
        std::uniform_real_distribution<double> step(-3.0, 3.0);
        qx::Drawing big;
        big.PolyLines.reserve(Shapes + 1);
        for (int32_t i = 0; i < Shapes; ++i) {
            qx::zPolyLine p;
            qx::zPoint at{pos(rng), pos(rng)};
            p.PointXY.reserve(PointsPerShape + 1);
            for (int k = 0; k < PointsPerShape; ++k) {
                p.PointXY.push_back(at);
                at.X += step(rng);
                at.Y += step(rng);
            }
            p.PointCount = PointsPerShape;
            p.pRECT = qx::VertexBox(p);
            p.Layer = p.Color = static_cast<uint8_t>(i % 8);
            const int32_t n = qx::AppendPolyLine(big, std::move(p));
            qx::AddToLayer(big, i % 8, n);
        }
        qx::CalcDrawSize(big);
        return big;
    }();
    return d;
}

void BM_WindowPick(benchmark::State& state)
{
    qx::Drawing& d = Big();
    qx::EditState s;
    for (auto _ : state) {
        qx::PickWindow(d, s, {400, 400}, {430, 420}, 0.1, qx::PickMode::Replace);
        benchmark::DoNotOptimize(d.SelCount);
    }
    state.counters["selected"] = d.SelCount;
    qx::DeselectAll(d, s);
}
BENCHMARK(BM_WindowPick)->Unit(benchmark::kMillisecond);

void BM_ClickPick(benchmark::State& state)
{
    qx::Drawing& d = Big();
    qx::EditState s;
    for (auto _ : state) {
        qx::PickWindow(d, s, {500, 500}, {500, 500}, 0.3, qx::PickMode::Replace);
        benchmark::DoNotOptimize(d.SelCount);
    }
    qx::DeselectAll(d, s);
}
BENCHMARK(BM_ClickPick)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state)
{
    qx::Drawing& d = Big();
    qx::EditState s;
    for (auto _ : state) {
        qx::SelectAll(d, s);
        benchmark::DoNotOptimize(d.SelCount);
    }
    qx::DeselectAll(d, s);
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

// One operation on everything: arg 0 = move by (10, 5), arg 1 = rotate 30° about the centre.
// Timed separately: the apply (with the base point) and the undo.
void BM_TransformAll(benchmark::State& state)
{
    qx::Drawing& d = Big();
    qx::EditState s;
    const bool rotate = state.range(0) == 1;
    double applyMs = 0, undoMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qx::SelectAll(d, s);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        s.EditCommand = rotate ? qx::cmd::Rotate : qx::cmd::Move;
        qx::SetBasePoint(d, s, 500, 500);
        if (rotate) s.Op.TurnAngle = 0.5235987755982988;
        else {
            s.Op.MoveX = 10;
            s.Op.MoveY = 5;
        }
        qx::ApplyOperation(d, s);
        auto t1 = std::chrono::steady_clock::now();
        qx::UndoLast(d, s);
        auto t2 = std::chrono::steady_clock::now();
        applyMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        undoMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["apply_ms"] = benchmark::Counter(applyMs / static_cast<double>(state.iterations()));
    state.counters["undo_ms"] = benchmark::Counter(undoMs / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TransformAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QX_HAVE_GUI
QApplication* App()
{
    static int argc = 1;
    static char name[] = "bench_edit";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return &app;
}

// The redraw an edit starts: the time until the canvas returns to the event loop.
void BM_RedrawAnswerAfterEdit(benchmark::State& state)
{
    App();
    qx::Drawing& d = Big();
    qx::CanvasWidget canvas(d);
    canvas.SetTable(1000, 1000);
    canvas.resize(1600, 1000);
    canvas.FitDrawing();
    for (auto _ : state) {
        canvas.DrawAll();
        benchmark::DoNotOptimize(canvas.RedrawBusy());
    }
}
BENCHMARK(BM_RedrawAnswerAfterEdit)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
