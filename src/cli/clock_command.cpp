// orbidexctl clock: the intervention screen's clocks, and its clock adjustment with --set.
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

int Usage(const std::string& message) {
    std::fprintf(stderr, "orbidexctl: %s (orbidexctl clock --help)\n", message.c_str());
    return 2;
}

void PrintClocks() {
    AppState& app = App();
    const double pc = LocalWallSeconds(std::chrono::system_clock::now());
    const int64_t printer = app.printerClock;
    if (JsonMode()) {
        nlohmann::json& doc = JsonDocument();
        doc["pc_clock"] = FormatWallClock(static_cast<int64_t>(pc));
        doc["printer_clock"] =
            printer == 0 ? nlohmann::json() : nlohmann::json(FormatWallClock(printer));
        doc["printer_daylight_saving"] =
            printer == 0 ? nlohmann::json() : nlohmann::json(app.printerDaylightSaving.load());
        doc["difference_text"] = ClockDifferenceText(true, printer, pc);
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

int RunClock(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    bool set = false;
    bool daylightInForce = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "--set") {
            set = true;
        } else if (rest[i] == "--daylight-saving" && i + 1 < rest.size() &&
                   (rest[i + 1] == "on" || rest[i + 1] == "off")) {
            daylightInForce = rest[++i] == "on";
        } else {
            return Usage("argumento desconhecido: " + rest[i]);
        }
    }
    if (int status = session.Connect()) return status;

    std::string failure;
    if (!ReadPrinterClockReading(&failure)) {
        PrintClocks();
        return FailWith("leitura do relógio da impressora", failure);
    }
    if (!set) {
        PrintClocks();
        return 0;
    }
    const ClockAdjustment adjustment = AdjustPrinterClock(daylightInForce);
    PrintClocks();
    if (JsonMode()) JsonDocument()["adjusted"] = adjustment == ClockAdjustment::Adjusted;
    return adjustment == ClockAdjustment::Adjusted ? 0 : 1;
}

CliRegistrar reg(
    {"clock", "mostra os relógios do PC e da impressora; --set acerta o da impressora",
     "Uso: orbidexctl clock [--set] [--daylight-saving on|off] [--port COMn] [--speed N]\n\n"
     "Mostra o relógio do PC, o da impressora e a diferença em segundos (impressora menos PC).\n"
     "--set acerta o relógio da impressora como a tela \"Ajustes/Interv.\": com a mesma\n"
     "verificação da memória de trabalho de algumas versões de firmware, a espera depois de\n"
     "uma jornada fiscal e as mesmas mensagens. --daylight-saving on é a caixa \"Horário de\n"
     "Verão vigente\": com ela, e a impressora fora do horário de verão, o relógio vai uma hora\n"
     "atrás do PC.\n\n"
     "Saída 0 quando a leitura (e o acerto) deu certo, 1 quando não, 2 uso incorreto.",
     RunClock});

}  // namespace
}  // namespace orbidex::cli
