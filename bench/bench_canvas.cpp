// Canvas speed: a full redraw of 10k, 100k and 1M polylines into the canvas image, and how long
// a zoom waits while a sliced redraw of a huge drawing is running.
#include "canvas_widget.h"
#include "drawing.h"
#include "extents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

QApplication* App()
{
    static int argc = 1;
    static char name[] = "bench_canvas";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return &app;
}

// polylines of 10 points scattered over a 1000 × 1000 mm table, on the cut layers.
qx::Drawing& Sample(int32_t polylines)
{
    static std::map<int32_t, qx::Drawing> cache;
    auto it = cache.find(polylines);
    if (it != cache.end()) return it->second;
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> pos(0.0, 1000.0);
    std::uniform_real_distribution<double> step(-3.0, 3.0);
    qx::Drawing d;
    for (int32_t i = 0; i < polylines; ++i) {
        qx::zPolyLine p;
        qx::zPoint at{pos(rng), pos(rng)};
        for (int k = 0; k < 10; ++k) {
            p.PointXY.push_back(at);
            at.X += step(rng);
            at.Y += step(rng);
        }
        p.PointCount = 10;
        p.Layer = p.Color = static_cast<uint8_t>(i % 8);
        const int32_t n = qx::AppendPolyLine(d, std::move(p));
        qx::AddToLayer(d, i % 8, n);
    }
    qx::NormalizePolyLines(d, 1, d.DrawSize);
    return cache.emplace(polylines, std::move(d)).first->second;
}

void BM_FullRedraw(benchmark::State& state)
{
    App();
    qx::CanvasWidget canvas(Sample(static_cast<int32_t>(state.range(0))));
    canvas.SetTable(1000, 1000);
    canvas.resize(1600, 1000);
    canvas.FitDrawing();
    for (auto _ : state) benchmark::DoNotOptimize(canvas.RenderNow(QSize(1600, 1000)).constBits());
    state.counters["polylines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FullRedraw)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Starts the sliced redraw of 1M polylines, asks for a zoom 100 ms later and reports the
// longest time the event loop was kept from running (the wait a zoom can see).
void BM_ZoomDuringRedraw(benchmark::State& state)
{
    QApplication* app = App();
    qx::CanvasWidget canvas(Sample(1'000'000));
    canvas.SetTable(1000, 1000);
    canvas.resize(1600, 1000);
    canvas.show();
    canvas.FitDrawing();
    double worstMs = 0;
    double servedMs = 0;
    for (auto _ : state) {
        canvas.DrawAll();
        QElapsedTimer sinceAsk;
        bool asked = false;
        QTimer::singleShot(100, [&] {
            asked = true;
            sinceAsk.start();
            canvas.ZoomBy(qx::ZoomInFactor);
            servedMs = static_cast<double>(sinceAsk.nsecsElapsed()) / 1e6;
        });
        QElapsedTimer turn;
        while (canvas.RedrawBusy() || !asked) {
            turn.start();
            app->processEvents();
            worstMs = std::max(worstMs, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["worst_event_wait_ms"] = worstMs;
    state.counters["zoom_served_ms"] = servedMs;
}
BENCHMARK(BM_ZoomDuringRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
