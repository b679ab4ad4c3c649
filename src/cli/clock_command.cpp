// orbidexctl clock: the intervention screen's clocks, and its clock adjustment with --set.
#include <memory>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "session/clock_display.h"
#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "programming/intervencao.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

// Prints what the shared state holds without asking the printer, so the caller has to refresh the
// reading first. A printerClock of 0 means there is no reading: null in the document, "----" in
// the text.
void PrintClocks() {
    AppState& app = App();
    const double pc = LocalWallSeconds(std::chrono::system_clock::now());
    // Copied once, so the tests for 0 and the values printed below all use the same reading.
    const int64_t printer = app.printerClock;
    if (JsonMode()) {
        nlohmann::json& doc = JsonDocument();
        doc["pc_clock"] = FormatWallClock(static_cast<int64_t>(pc));
        doc["printer_clock"] =
            printer == 0 ? nlohmann::json() : nlohmann::json(FormatWallClock(printer));
        doc["printer_daylight_saving"] =
            printer == 0 ? nlohmann::json() : nlohmann::json(app.printerDaylightSaving.load());
        doc["difference_text"] = ClockDifferenceText(true, printer, pc);
        // Printer minus PC, cut toward zero: a printer at 1000 and a PC at 1002.7 give -2.
        doc["difference_seconds"] =
            printer == 0 ? nlohmann::json()
                         : nlohmann::json(static_cast<int64_t>(static_cast<double>(printer) - pc));
        return;
    }
    std::printf("Relógio PC:     %s\n", FormatWallClock(static_cast<int64_t>(pc)).c_str());
    std::printf("Relógio Impr.:  %s%s\n", printer == 0 ? "----" : FormatWallClock(printer).c_str(),
                printer != 0 && app.printerDaylightSaving ? " (horário de verão)" : "");
    std::printf("Diferença (s):  %s\n", ClockDifferenceText(true, printer, pc).c_str());
}

struct ClockOptions {
    bool set = false;
    std::string daylightSaving = "off";
    PrinterChoice printer;
};

int RunClock(const ClockOptions& o) {
    const bool set = o.set;
    const bool daylightInForce = o.daylightSaving == "on";
    PrinterSession session(o.printer);
    if (int status = session.Connect()) return status;

    std::string failure;
    // After a failed read the clocks are still printed, so the PC time is shown beside the error.
    // Returning here also means that --set never adjusts a printer whose clock could not be read.
    if (!ReadPrinterClockReading(&failure)) {
        PrintClocks();
        return FailWith("leitura do relógio da impressora", failure);
    }
    if (!set) {
        PrintClocks();
        return 0;
    }
    // The clocks are printed after the adjustment, so they show the state it left behind. The
    // "adjusted" key exists only with --set and after a successful first reading.
    const ClockAdjustment adjustment = AdjustPrinterClock(daylightInForce);
    PrintClocks();
    if (JsonMode()) JsonDocument()["adjusted"] = adjustment == ClockAdjustment::Adjusted;
    // Any outcome other than Adjusted ends with status 1.
    return adjustment == ClockAdjustment::Adjusted ? 0 : 1;
}

// "on" or "off", for --daylight-saving.
std::string OnOrOff(const std::string& value) {
    // An empty string accepts the value; anything else becomes the whole usage error, through
    // Check.
    return value == "on" || value == "off" ? std::string() : "--daylight-saving aceita on ou off";
}

CliRegistrar reg({
    .name = "clock",
    .summary = "mostra os relógios do PC e da impressora; --set acerta o da impressora",
    .about = "Mostra o relógio do PC, o da impressora e a diferença em segundos (impressora menos\n"
             "PC). --set acerta o relógio da impressora como a tela \"Ajustes/Interv.\": com a\n"
             "mesma verificação da memória de trabalho de algumas versões de firmware, a espera\n"
             "depois de uma jornada fiscal e as mesmas mensagens. --daylight-saving on é a caixa\n"
             "\"Horário de Verão vigente\": com ela, e a impressora fora do horário de verão, o\n"
             "relógio vai uma hora atrás do PC.",
    .json = true,
    .all = true,
    .footer = "Saída 0 quando a leitura (e o acerto) deu certo, 1 quando não, 2 uso incorreto.",
    .declare = [](CLI::App& app) -> CommandRun {
        // Shared with the returned function, because CLI11 writes the parsed values into it after
        // declare has returned.
        auto o = std::make_shared<ClockOptions>();
        app.add_flag("--set", o->set, "acerta o relógio da impressora pelo do PC");
        app.add_option("--daylight-saving", o->daylightSaving,
                       "on ou off: horário de verão vigente no acerto (padrão off)")
            ->type_name("on|off")
            ->check(Check(OnOrOff));
        AddPrinterOptions(app, o->printer);
        return [o] { return RunClock(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
