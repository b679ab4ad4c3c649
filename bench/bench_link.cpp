// Link timings against a scripted peer on a pseudo-terminal.
//   HandOver: from the end of a chunk (its last byte plus the quiet read interval) to
//             ReceiveReply returning it; the poll-free hand-over should keep this well
//             under 1 ms.
//   RegisterRoundTrip: FS R 200 against a peer that answers at once, as a ratio to the
//             read interval of the speed (the interval is the floor: a reply ends only
//             after that much silence).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "commands/registers.h"
#include "link/exchange.h"
#include "link/port.h"
#include "shared/app_state.h"
#include "support/pty_peer.h"

using namespace orbidex;
using Clock = std::chrono::steady_clock;

namespace {

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

void HandOver(benchmark::State& state) {
    const int speed = static_cast<int>(state.range(0));
    test::PtyPeer peer;
    if (OpenPort(peer.SlavePath(), speed, false) != 0) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    const auto interval = std::chrono::milliseconds(ReadIntervalMs(speed));
    uint8_t area[kChunkSize];
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = Clock::now();
        peer.Send({':', '0', '0', '0', '0', '0'});
        uint16_t n = ReceiveReply(area, WaitNormal);
        auto lateness = Clock::now() - start - interval;
        if (n == 0) state.SkipWithError("no chunk");
        double seconds = std::chrono::duration<double>(lateness).count();
        samples.push_back(seconds * 1e6);
        state.SetIterationTime(std::max(seconds, 0.0));
    }
    ClosePort();
    state.counters["median_us"] = Percentile(samples, 0.5);
    state.counters["p90_us"] = Percentile(samples, 0.9);
    state.counters["max_us"] = Percentile(samples, 1.0);
}

void RegisterRoundTrip(benchmark::State& state) {
    const int speed = static_cast<int>(state.range(0));
    test::PtyPeer peer;
    peer.SetResponder([](const test::Bytes&) {
        return test::Reply{{test::ToBytes(":0000010061"), 0}};
    });
    if (OpenPort(peer.SlavePath(), speed, false) != 0) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = Clock::now();
        std::string content = ReadRegisterText("082", 6);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (content != "010061") state.SkipWithError("wrong answer");
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    ClosePort();
    double interval = ReadIntervalMs(speed) / 1000.0;
    state.counters["interval_ms"] = ReadIntervalMs(speed);
    state.counters["median_ratio"] = Percentile(samples, 0.5) / interval;
    state.counters["max_ratio"] = Percentile(samples, 1.0) / interval;
}

}  // namespace

BENCHMARK(HandOver)->Arg(57600)->Arg(115200)->Iterations(40)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
BENCHMARK(RegisterRoundTrip)
    ->Arg(9600)
    ->Arg(57600)
    ->Arg(115200)
    ->Arg(230400)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
