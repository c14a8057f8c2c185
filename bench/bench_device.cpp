// Link throughput: a job sent to the emulator on the real clock at 115200 baud with no device
// latency, SendDelay and RecvDelay 0. Reports the payload rate as a fraction of the line's
// 11 520 bytes/s and the host's own time per 508-byte block beyond the wire time.
#include "controller_emulator.h"
#include "device_link.h"
#include "sim_loop.h"
#include "virtual_port.h"

#include <benchmark/benchmark.h>

namespace {

void Download(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> job(size);
    for (size_t i = 0; i < size; ++i) job[i] = static_cast<uint8_t>(i * 13);
    for (auto _ : state) {
        qx::SimLoop loop(qx::SimLoop::Mode::RealTime);
        qx::EmulatorConfig config;
        config.capacityBlocks = 0x10000;
        qx::ControllerEmulator controller(loop, config);
        qx::VirtualPort port(loop);
        port.Plug(1, controller);
        port.Open(1);
        qx::MachineSettings machine;
        qx::ApplySettingDefaults(machine);
        qx::LinkUi ui;
        qx::DeviceLink link(port, loop, loop, machine, ui);

        const int64_t start = loop.NowNs();
        std::vector<uint8_t> header{0xFF, 0x01};
        header.resize(29, 0x42);
        header.push_back(0);
        link.SendBuf = header;
        link.Exchange(qx::ExchangeMode::Answer);
        size_t blocks = 0;
        size_t wireBytes = header.size();
        for (size_t off = 0; off < size; off += 508, ++blocks) {
            link.SendBuf.assign(508, 0);
            std::copy(job.begin() + static_cast<std::ptrdiff_t>(off),
                      job.begin() + static_cast<std::ptrdiff_t>(std::min(size, off + 508)), link.SendBuf.begin());
            if (link.Exchange(qx::ExchangeMode::Answer) != qx::xr::Ok || link.DevStatus != 0) state.SkipWithError("block refused");
            link.SendBuf = {0xFF, static_cast<uint8_t>(off + 508 < size ? 0x02 : 0x03), 0x00};
            link.Exchange(qx::ExchangeMode::Answer);
            wireBytes += 508 + 2 + 3; // block, its status, the next command
        }
        wireBytes += 34; // the entry answering the end mark
        const double seconds = static_cast<double>(loop.NowNs() - start) / 1e9;
        const double wireSeconds = static_cast<double>(wireBytes) * static_cast<double>(controller.ByteTimeNs()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["payload_fraction_of_line"] = static_cast<double>(size) / seconds / 11520.0;
        state.counters["host_ms_per_block"] = (seconds - wireSeconds) * 1000.0 / static_cast<double>(blocks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

BENCHMARK(Download)->Arg(64 * 1024)->Arg(1024 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
