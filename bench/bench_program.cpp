// A whole send run (the "Enviar Dados" programming, as orbidexctl program does it) against a
// virtual printer in a child process on a pty, paced at 115200 bit/s. Reported:
//   seconds:  the run's time.
//   floor_s:  what the protocol itself costs: the wire time of every frame and every reply
//             chunk (10 bits per byte), the read interval that ends each reply chunk, the quiet
//             gap after which the printer takes a frame of no fixed length (the header).
//   ratio:    seconds / floor_s; the goal is 1.10 or less.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/programming.h"
#include "link/exchange.h"
#include "link/port.h"
#include "overhead.h"
#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "printer_process.h"
#include "programming/config_record.h"
#include "programming/send_run.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

using namespace orbidex;

namespace {

constexpr int kSpeed = 115200;

// Programmable: in MIT with an owner.
vprinter::PrinterState Printer() {
    vprinter::PrinterState state;
    state.speed = kSpeed;
    state.mit = true;
    state.ownerCnpj = "11.111.111/1111-11";
    return state;
}

std::string Pad(const std::string& s, size_t width) {
    std::string r = s;
    r.resize(width, ' ');
    return r;
}

// A full programming: every tax slot, every payment method, report and voucher named.
ConfigRecord FullRecord() {
    ConfigRecord r = FreshConfigRecord(ModelTR30M);
    for (size_t i = 0; i < r.taxRates.size(); ++i)
        r.taxRates[i] = {i % 2 ? 'S' : 'N', std::to_string(1000 + i * 50)};
    for (size_t i = 1; i < r.payments.size(); ++i)
        r.payments[i].description = Pad("Forma " + std::to_string(i + 1), 15);
    for (size_t i = 1; i < r.managementReports.size(); ++i)
        r.managementReports[i] = Pad("Relatorio " + std::to_string(i + 1), 15);
    for (size_t i = 2; i < r.vouchers.size(); ++i)
        r.vouchers[i] = Pad("Comprovante " + std::to_string(i + 1), 15);
    r.applicationName = Pad("Bancada de Programacao", 42);
    r.storeId = "LJ01";
    r.companyName = Pad("Comercio de Teste Ltda", 60);
    r.tradeName = Pad("Loja Teste", 60);
    r.addressBlock = Pad("Rua das Flores, 100\r\nCentro - Cidade\r\nFone 0000-0000", 140);
    return r;
}

class QuietObserver final : public SendObserver {
  public:
    void Message(const std::string&, const std::string& text, DialogIcon icon) override {
        if (icon == DialogIcon::Error) std::fprintf(stderr, "%s\n", text.c_str());
    }
};

void SendRunAt115200(benchmark::State& state) {
    bench::PrinterProcess printer(Printer());
    const std::string& device = printer.Device();

    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("orbidex_bench_program_" + std::to_string(getpid())))
                                   .string();
    std::filesystem::create_directories(folder);
    const std::string config = folder + "/full.c2k";
    AppState& app = App();
    app.PrinterModel = ModelTR30M;
    app.FirmwareVersion = 10400;
    app.connected = true;
    app.ViewerEnabled = true;
    StderrDialogs dialogs;
    SetDialogs(&dialogs);

    if (device.empty() || OpenPort(device, kSpeed, false) != 0 ||
        !WriteConfigFile(config, FullRecord())) {
        state.SkipWithError("the virtual printer did not start");
    } else {
        for (auto _ : state) {
            std::mutex mutex;
            size_t bytes = 0, chunks = 0, quietFrames = 0;
            bench::Overhead overhead;
            SetTrafficHook([&](TrafficDirection d, const uint8_t* data, size_t n) {
                if (d == TrafficDirection::Sent) overhead.Sent();
                std::lock_guard lock(mutex);
                bytes += n;
                if (d == TrafficDirection::Received) ++chunks;
                // The printer takes the header frame once the line has been quiet.
                if (d == TrafficDirection::Sent && n > 2 && data[0] == FS && data[1] == 'M' &&
                    data[2] == 202)
                    ++quietFrames;
            });
            SendOptions options;
            options.configPath = config;
            QuietObserver observer;
            SendRun run(options, observer);
            const auto start = std::chrono::steady_clock::now();
            const SendResult result = run.RunWhole();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            SetTrafficHook(nullptr);
            if (result.status != SendResult::Status::Success) state.SkipWithError("run failed");
            const double floor = bytes * 10.0 / kSpeed + chunks * ReadIntervalMs(kSpeed) / 1000.0 +
                                 quietFrames * 0.015;
            state.SetIterationTime(seconds);
            state.counters["seconds"] = seconds;
            state.counters["floor_s"] = floor;
            state.counters["ratio"] = seconds / floor;
            state.counters["bytes"] = static_cast<double>(bytes);
            state.counters["replies"] = static_cast<double>(chunks);
            state.counters["ours_median_ms"] = overhead.Quantile(0.5);
            state.counters["ours_p99_ms"] = overhead.Quantile(0.99);
        }
        ClosePort();
    }
    SetDialogs(nullptr);
    std::filesystem::remove_all(folder);
}

// orbidexctl program on one printer, then "program --all" on `state.range(0)` printers, each
// paced at 115200 bit/s: the bench's total against one printer's run (goal 1.15 or less).
void ProgramAllPrinters(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<bench::PrinterProcess>> printers;
    std::string ports;
    for (int i = 0; i < count; ++i) {
        printers.push_back(std::make_unique<bench::PrinterProcess>(Printer()));
        if (printers.back()->Device().empty()) {
            state.SkipWithError("a virtual printer did not start");
            while (!printers.empty()) printers.pop_back();
            return;
        }
        ports += (i ? ";COM" : "COM") + std::to_string(i + 1) + "=" + printers.back()->Device();
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orbidex_bench_all_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string config = (folder / "full.c2k").string();
    if (!WriteConfigFile(config, FullRecord())) {
        state.SkipWithError("config");
        while (!printers.empty()) printers.pop_back();
        return;
    }
    auto run = [&](const std::string& args) {
        const std::string command = "XDG_CONFIG_HOME='" + folder.string() + "' ORBIDEX_PORTS='" +
                                    ports + "' '" + ORBIDEXCTL + "' program '" + config +
                                    "' --yes " + args + " >/dev/null 2>&1";
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return status == 0 ? seconds : -1.0;
    };
    for (auto _ : state) {
        // One printer as a technician runs it: found by the scan (its own speed is the fourth).
        std::filesystem::remove(folder / "KESTRA" / "VORNA.conf");
        const std::string only = ports;
        ports = ports.substr(0, ports.find(';'));
        const double one = run("");
        ports = only;
        const double all = run("--all --ecf-from 001");
        if (one < 0 || all < 0) state.SkipWithError("a run failed");
        state.SetIterationTime(all);
        state.counters["one_s"] = one;
        state.counters["all_s"] = all;
        state.counters["ratio"] = all / one;
    }
    std::filesystem::remove_all(folder);
    // Last started first: each child holds the pipes of the printers started before it.
    while (!printers.empty()) printers.pop_back();
}

}  // namespace

BENCHMARK(ProgramAllPrinters)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(SendRunAt115200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
