// File conversions: the print-stream converter on a 100 MB download, and the logo conversion
// of a full top logo.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/atomic_file.h"
#include "programming/logo.h"
#include "readings/print_stream.h"
#include "shared/printer_model.h"

using namespace orbidex;

namespace {

// Stays empty until StreamFile() first runs, so a run filtered to the logo benchmark alone creates
// no stream and leaves main nothing to delete.
std::string gStreamPath;  // removed at exit
constexpr size_t kStreamSize = 100u << 20;

// The process's high-water mark, which Linux gives in kilobytes. It never falls, so a difference
// of two calls shows only growth beyond the earlier peak.
long PeakRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A detail-tape-like stream: text lines with expanded and wide runs, bar codes and padding,
// written in 1 MB pieces so the generator itself stays small.
const std::string& StreamFile() {
    // The static's initializer runs once per process, on the first call; both stream benchmarks
    // then read the same file.
    static std::string path = [] {
        std::string p = "/tmp/orbidex-bench-stream-" + std::to_string(::getpid()) + ".bin";
        std::string piece;
        const std::string line =
            "ITEM 001 7891234567890 PRODUTO DE TESTE       1,000 UN x 12,34  F1   12,34\n"
            "\x0E"
            "TOTAL R$\x14        12,34\n\x1BW\x01"
            "CUPOM FISCAL\x1BW\x00\n"
            "\x1B"
            "a\x00\x00\x00\x00\x00\x00\x00"
            "7891234567890\n\x00\x00\xFF\r\n";
        while (piece.size() < (1u << 20)) piece += line;
        // Cuts the overshoot, possibly in mid-line, so that exactly 100 pieces of 1048576 bytes
        // make up kStreamSize.
        piece.resize(1u << 20);
        AtomicFileWriter writer(p);
        writer.Open();
        for (size_t written = 0; written < kStreamSize; written += piece.size())
            writer.Write(piece);
        writer.Commit();
        gStreamPath = p;
        return p;
    }();
    return path;
}

void BM_ConvertPrintStream100MB(benchmark::State& state) {
    const std::string& in = StreamFile();
    std::string out = in + ".txt";
    // Taken after the stream has been generated, so the generator's own peak is already in the
    // baseline.
    long before = PeakRssKb();
    for (auto _ : state) {
        std::string error;
        if (!ConvertPrintStreamFile(in, out, ModelTR30M, &error))
            state.SkipWithError(error.c_str());
    }
    // Throughput counts input bytes, not the size of the converted text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStreamSize));
    state.counters["peak_rss_growth_MB"] = static_cast<double>(PeakRssKb() - before) / 1024.0;
    // Only the output goes here; the input stays for the in-memory benchmark.
    std::remove(out.c_str());
}
// Wall-clock time: the file is read, converted, written, synced and renamed.
BENCHMARK(BM_ConvertPrintStream100MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The converter alone on 16 MB held in memory: the part the code controls.
void BM_PrintStreamConverterInMemory(benchmark::State& state) {
    // The first 16 MB of the generated stream.
    std::string data(16u << 20, '\0');
    std::FILE* f = std::fopen(StreamFile().c_str(), "rb");
    // Shrinks the buffer to what was really read; it becomes empty if the file did not open.
    data.resize(f ? std::fread(data.data(), 1, data.size(), f) : 0);
    if (f) std::fclose(f);
    std::string out;
    // Reserved once, outside the timing; clear() keeps the capacity, so output that fits it costs
    // no allocation in the loop.
    out.reserve(data.size() * 2 + 16);
    for (auto _ : state) {
        out.clear();
        // A new converter each time, so no state carries over from the previous pass.
        PrintStreamConverter converter(ModelTR30M);
        converter.Feed(reinterpret_cast<const uint8_t*>(data.data()), data.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PrintStreamConverterInMemory)->Unit(benchmark::kMillisecond);

// Builds a 1-bit BMP of 576 x 100 in memory. A row is 576 / 8 = 72 bytes, already a multiple of
// four, so it needs no padding.
std::string TopLogoBitmap() {
    const size_t stride = 72;
    std::string s = "BM";
    auto u32 = [&s](uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&s](uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    // Pixel data starts at 62: 14 bytes of file header, 40 of info header and 8 of palette. The
    // file size is 62 + 7200 = 7262.
    u32(static_cast<uint32_t>(62 + stride * 100));
    u32(0);
    u32(62);
    u32(40);
    u32(576);
    u32(100);
    u16(1);
    u16(1);
    for (int i = 0; i < 6; ++i) u32(0);
    // The explicit length keeps the zero bytes: entry 0 is black, entry 1 white.
    s.append("\0\0\0\0\xFF\xFF\xFF\0", 8);
    // The low byte of i * 31 gives a repeatable pattern that varies along the row; i = 9 gives
    // 279, stored as 23.
    for (size_t i = 0; i < stride * 100; ++i) s += static_cast<char>(i * 31);
    return s;
}

void BM_ConvertTopLogo576x100(benchmark::State& state) {
    std::string bmp = TopLogoBitmap();
    std::string stream;
    for (auto _ : state) {
        ConvertBitmapBytes(bmp, false, 0, stream);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bmp.size()));
}
BENCHMARK(BM_ConvertTopLogo576x100)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the shared stream can be deleted after the last
// benchmark.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gStreamPath.empty()) std::remove(gStreamPath.c_str());
    return 0;
}
