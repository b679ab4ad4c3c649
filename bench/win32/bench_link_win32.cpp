// The link's round trip on Windows (information only; run under Wine by scripts/wine-bench):
// FS R 200 against a printer that answers at once, as a ratio to the read interval, and what
// the round trip costs beyond the interval (the hand-over plus the write, the printer's own
// answer and the driver's interval timer). No pseudo-terminal peer on Windows: the peer is the
// virtual printer reached as a COM port.
//
//   bench_link_win32 COMn SPEED [ITERATIONS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/registers.h"
#include "link/exchange.h"
#include "link/port.h"

using namespace orbidex;
using Clock = std::chrono::steady_clock;

namespace {

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_link_win32 COMn VELOCIDADE [REPETICOES]\n");
        return 2;
    }
    const std::string port = argv[1];
    const int speed = std::atoi(argv[2]);
    const int iterations = argc > 3 ? std::atoi(argv[3]) : 20;
    std::string error;
    if (OpenPort(port, speed, false, &error) != 0) {
        std::fprintf(stderr, "bench_link_win32: %s\n", error.c_str());
        return 1;
    }
    const std::string expected = ReadRegisterText("082", 6);  // also warms the line up
    if (expected.empty() || expected[0] == '9') {
        std::fprintf(stderr, "bench_link_win32: no answer on %s at %d bit/s\n", port.c_str(),
                     speed);
        ClosePort();
        return 1;
    }
    const double interval = ReadIntervalMs(speed) / 1000.0;
    std::vector<double> ratios, beyond;
    for (int i = 0; i < iterations; ++i) {
        const auto start = Clock::now();
        const std::string content = ReadRegisterText("082", 6);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (content != expected) {
            std::fprintf(stderr, "bench_link_win32: wrong answer \"%s\"\n", content.c_str());
            ClosePort();
            return 1;
        }
        ratios.push_back(seconds / interval);
        beyond.push_back((seconds - interval) * 1000.0);
    }
    ClosePort();
    std::printf(
        "%d bit/s  interval %d ms  round trip/interval median %.3f max %.3f  "
        "beyond the interval median %.2f ms p90 %.2f ms\n",
        speed, ReadIntervalMs(speed), Percentile(ratios, 0.5), Percentile(ratios, 1.0),
        Percentile(beyond, 0.5), Percentile(beyond, 0.9));
    return 0;
}
