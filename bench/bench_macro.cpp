// Macro playback speed. A child process runs the virtual printer on a pty, paced at
// 115200 bit/s; this process plays a 1000-command macro (ten coupons of 96 items each, with
// opening, totalization, payment and closing) against it. Reported:
//   ratio: the playback's time over the sum of the wire time of every frame and reply and one
//          read interval per reply (the quiet time that ends a reply); the goal is 1.05 or less.
//   commands, wire_ms, interval_ms: the parts of that sum.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include "fiscal/macro_player.h"
#include "link/exchange.h"
#include "link/port.h"
#include "overhead.h"
#include "printer_process.h"
#include "shared/app_state.h"

using namespace orbidex;

namespace {

constexpr int kSpeed = 115200;

std::string Macro() {
    std::string m = ":TR-30     \r\nQV:22\r\n";
    for (int coupon = 0; coupon < 10; ++coupon) {
        m += "[FS]F[200][255][255][255]\r\n";
        for (int item = 0; item < 96; ++item)
            m += "[FS]F[201]170000100000001001000000000001312345         un ITEM[255]\r\n";
        m += "[FS]F[206]1000000000000\r\n";
        m += "[FS]F[209]01000000009600[255]\r\n";
        m += "[FS]F[210]0[000][000][000][255]\r\n";
    }
    return m + ":FIM:";
}

class Quiet : public MacroPlayerEvents {
  public:
    int errors = 0;
    bool ContinueAfterError(size_t, const std::string&) override {
        ++errors;
        return true;
    }
};

void MacroPlayback(benchmark::State& state) {
    vprinter::PrinterState printerState;
    printerState.speed = kSpeed;
    bench::PrinterProcess printer(printerState);
    const std::string& device = printer.Device();

    std::atomic<long> bytes{0}, replies{0};
    bench::Overhead overhead;
    SetTrafficHook([&](TrafficDirection direction, const uint8_t*, size_t n) {
        if (direction == TrafficDirection::Sent) overhead.Sent();
        bytes += static_cast<long>(n);
        if (direction == TrafficDirection::Received) ++replies;
    });
    if (device.empty() || OpenPort(device, kSpeed, false) != 0) {
        state.SkipWithError("the virtual printer did not start");
    } else {
        const std::string macro = Macro();
        for (auto _ : state) {
            bytes = 0;
            replies = 0;
            overhead.Clear();
            Quiet events;
            MacroStop stop;
            MacroPlayOptions options;
            options.currentDecimals = "22";
            auto start = std::chrono::steady_clock::now();
            MacroEnd end = PlayMacro(macro, options, stop, events);
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (end != MacroEnd::Completed || events.errors) state.SkipWithError("playback failed");
            state.SetIterationTime(seconds);
            const double wire = static_cast<double>(bytes) * 10.0 / kSpeed;
            const double intervals = static_cast<double>(replies) * ReadIntervalMs(kSpeed) / 1000.0;
            state.counters["commands"] = static_cast<double>(replies);
            state.counters["wire_ms"] = wire * 1000.0;
            state.counters["interval_ms"] = intervals * 1000.0;
            state.counters["ratio"] = seconds / (wire + intervals);
            state.counters["ours_median_ms"] = overhead.Quantile(0.5);
            state.counters["ours_p99_ms"] = overhead.Quantile(0.99);
        }
        ClosePort();
    }
    SetTrafficHook(nullptr);
}

}  // namespace

BENCHMARK(MacroPlayback)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
