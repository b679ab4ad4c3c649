// Finding the printer: the detection scan against a virtual printer in a child process (paced,
// 115200 bit/s) and a silent line, with and without the remembered port. Reported:
//   seconds:   DetectPrinter, start to identified.
//   reads_s:   the printer's own identification reads alone ("082", "078", "083", "107", "144")
//              on a port already open at its speed.
//   ratio:     seconds / reads_s (goal for a printer where it was found last: 1.2 or less).
//   failed:    model requests that found nothing before the printer answered.
// Cases: Remembered (found where it was last: COM2 at 115200, behind a silent COM1), Moved
// (remembered COM2 at 115200, the printer now on COM1 at 115200, COM2 silent), and FullScan,
// the same line-up as Moved without a remembered port: the scan as it runs without it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "commands/register_text.h"
#include "commands/registers.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/settings.h"
#include "printer_process.h"
#include "session/detection.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

using namespace orbidex;

namespace {

constexpr int kSpeed = 115200;

vprinter::PrinterState Printer() {
    vprinter::PrinterState state;
    state.speed = kSpeed;
    return state;
}

// A line where nothing answers: a pty whose other side is kept open and never read.
struct SilentLine {
    SilentLine() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
    }
    ~SilentLine() {
        if (master >= 0) close(master);
    }
    int master = -1;
    std::string path;
};

// The identification reads alone, the port open at the printer's speed.
double IdentificationReads(const std::string& device) {
    if (OpenPort(device, kSpeed, false) != 0) return 0;
    PurgePort();
    const auto start = std::chrono::steady_clock::now();
    {
        auto lock = LockLink();
        uint16_t n = 0;
        ReadRegister("082", WaitShort, &n);
    }
    // Each read waits for its register's own length, as detection does.
    const std::pair<const char*, size_t> reads[] = {
        {"078", 21}, {"083", 6}, {"107", 3}, {"144", 1}};
    RegisterSequence registers;
    for (const auto& [number, length] : reads) registers.Read(number, length);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ClosePort();
    return seconds;
}

enum Case { Remembered = 0, Moved = 1, FullScan = 2 };

void Detect(benchmark::State& state) {
    const Case which = static_cast<Case>(state.range(0));
    bench::PrinterProcess printer(Printer());
    SilentLine silent;
    if (printer.Device().empty() || silent.path.empty()) {
        state.SkipWithError("the virtual printer or the silent line did not start");
        return;
    }
    const std::string ports = which == Remembered
                                  ? "COM1=" + silent.path + ";COM2=" + printer.Device()
                                  : "COM1=" + printer.Device() + ";COM2=" + silent.path;
    setenv("ORBIDEX_PORTS", ports.c_str(), 1);
    MemorySettings settings;
    SetSettings(&settings);
    SetRememberLastPrinter(which != FullScan);
    const double reads = IdentificationReads(printer.Device());

    for (auto _ : state) {
        settings.WriteInt(kLastPortSetting, 2);
        settings.WriteInt(kLastSpeedSetting, kSpeed);
        std::atomic<size_t> modelRequests{0};
        SetTrafficHook([&](TrafficDirection d, const uint8_t* data, size_t n) {
            if (d == TrafficDirection::Sent && n >= 6 && data[0] == FS &&
                std::memcmp(data + 3, "082", 3) == 0)
                ++modelRequests;
        });
        SilentDetectionObserver observer;
        std::atomic<bool> stop{false};
        const auto start = std::chrono::steady_clock::now();
        const int found = DetectPrinter(observer, stop);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        SetTrafficHook(nullptr);
        ClosePort();
        if (found != 0) state.SkipWithError("not found");
        state.SetIterationTime(seconds);
        state.counters["seconds"] = seconds;
        state.counters["reads_s"] = reads;
        state.counters["ratio"] = seconds / reads;
        state.counters["failed"] = static_cast<double>(modelRequests.load()) - 1;
    }
    SetRememberLastPrinter(false);
    SetSettings(nullptr);
    unsetenv("ORBIDEX_PORTS");
}

}  // namespace

BENCHMARK(Detect)
    ->ArgName("case")
    ->Arg(Remembered)
    ->Arg(Moved)
    ->Arg(FullScan)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
