// Detail-tape download throughput and memory. A child process runs the virtual printer on a
// pty, paced at 115200 bit/s, with a detail tape of ORBIDEX_BENCH_DOWNLOAD_MB megabytes
// (default 5) of management reports; this process downloads the whole tape with "024" into a
// file, once as the command line does (DownloadFiltered into a file) and once as the reading
// screens do (RunStreamedReading: progress counters, range watch, cancel hook, the progress
// line rendered four times a second by another thread, conversion to text in place), each at
// 115200 and 230400 bit/s. Reported:
//   line_ratio: payload bytes per second over the line's byte rate (speed / 10); the goal is
//               0.97 or more.
//   peak_rss_growth_kb: growth of this process's peak resident memory during the download
//               (flat: it must not grow with the size of the tape).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "commands/downloads.h"
#include "commands/vouchers.h"
#include "link/port.h"
#include "printer_process.h"
#include "readings/streamed_reading.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "vprinter/module_fiscal.h"
#include "vprinter/pty_printer.h"

using namespace orbidex;

namespace {

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void FeedFrame(vprinter::Engine& engine, const std::optional<Frame>& frame) {
    engine.Feed(std::string(frame->begin(), frame->end()));
    engine.Drain();
}

size_t TapeBytes(vprinter::Engine& e) {
    size_t total = 0;
    for (const auto& r : vprinter::FindFiscalModule(e)->Tape()) total += r.stream.size();
    return total;
}

// Fills the tape with `megabytes` of reports.
void FillTape(vprinter::Engine& e, size_t megabytes) {
    std::string line(46, 'x');
    line += "\r\n";
    std::string text;
    for (int i = 0; i < 18; ++i) text += line;
    size_t bytes = 0;
    while (bytes < megabytes * 1024 * 1024) {
        FeedFrame(e, OpenManagementReportFrame(1));
        for (int i = 0; i < 5; ++i) FeedFrame(e, DocumentTextFrame(231, text, 0));
        FeedFrame(e, BareFrame(232));
        bytes = TapeBytes(e);
    }
}

// One download: plain (the command line's path) or through the screens' path.
void Download(benchmark::State& state, bool screenPath) {
    const int speed = static_cast<int>(state.range(0));
    const char* env = std::getenv("ORBIDEX_BENCH_DOWNLOAD_MB");
    size_t megabytes = env ? static_cast<size_t>(std::atoi(env)) : 5;
    if (megabytes == 0) megabytes = 5;
    vprinter::PrinterState printerState;
    printerState.speed = speed;
    bench::PrinterProcess printer(printerState,
                                  [&](vprinter::Engine& e) { FillTape(e, megabytes); });
    const std::string& device = printer.Device();

    std::string path = "/tmp/orbidex_bench_download_" + std::to_string(getpid()) + ".bin";
    App().PrinterModel = ModelTR30M;
    App().FirmwareVersion = 10400;
    if (device.empty() || OpenPort(device, speed, false) != 0) {
        state.SkipWithError("the virtual printer did not start");
    } else {
        for (auto _ : state) {
            auto sink = FileSink::Create(path);
            long rssBefore = PeakRssKb();
            DocumentFilter all;
            for (int p = 1; p <= 18; ++p) all.Set(p, true);
            auto start = std::chrono::steady_clock::now();
            bool ok = false;
            double bytes = 0, updates = 0;
            if (screenPath) {
                StreamedReading reading;
                reading.selector = '2';
                reading.start = "000001";
                reading.end = "999999";
                reading.filter = all;
                reading.path = path;
                reading.model = ModelTR30M;
                ReadingProgress progress;
                std::atomic<bool> running{true};
                // The screen's timer: the progress line four times a second.
                std::thread line([&] {
                    while (running) {
                        std::string text = ProgressText(progress.Take());
                        benchmark::DoNotOptimize(text);
                        ++updates;
                        std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    }
                });
                auto result = RunStreamedReading(reading, std::move(*sink), progress);
                running = false;
                line.join();
                ok = result.end == StreamedReadingResult::End::Received;
                bytes = static_cast<double>(result.bytes);
            } else {
                ok = DownloadFiltered("000001", "999999", *sink, '2', all);
                sink->Close();
                bytes = static_cast<double>(sink->written());
            }
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ok) state.SkipWithError("download failed");
            state.SetIterationTime(seconds);
            state.counters["bytes"] = bytes;
            // The screen's time includes the conversion in place.
            state.counters["line_ratio"] = bytes / seconds / (speed / 10.0);
            if (screenPath) state.counters["progress_updates"] = updates;
            state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakRssKb() - rssBefore);
            state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
        }
        ClosePort();
    }
    std::remove(path.c_str());
}

void DetailTapeDownload(benchmark::State& state) {
    Download(state, false);
}
void ScreenPathDownload(benchmark::State& state) {
    Download(state, true);
}

}  // namespace

BENCHMARK(DetailTapeDownload)
    ->Arg(115200)
    ->Arg(230400)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(ScreenPathDownload)
    ->Arg(115200)
    ->Arg(230400)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
