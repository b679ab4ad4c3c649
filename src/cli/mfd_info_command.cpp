#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "platform/encoding.h"
#include "readings/mfd_info.h"

namespace orbidex::cli {
namespace {

int RunMfdInfo(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (!rest.empty()) return UsageError("argumento inesperado \"" + rest[0] + "\"");
    if (int status = session.Connect()) return status;
    // The same reads as the reports screen's labels, plus the registrations.
    MfdInfo info = ReadMfdInfo(true);
    if (JsonMode()) {
        auto value = [](const std::string& text) -> nlohmann::json {
            if (text.empty()) return nullptr;
            return text;
        };
        nlohmann::json& doc = JsonDocument();
        doc["capacity"] = value(info.capacity);
        doc["occupancy"] = value(info.occupancy);
        doc["pointer_low"] = value(info.pointerLow);
        doc["pointer_high"] = value(info.pointerHigh);
        nlohmann::json records = nlohmann::json::array();
        for (const MfdRegistration& r : info.registrations)
            records.push_back({{"serial", FromWire(r.serial)},
                               {"user", r.user},
                               {"date_time", MfdRegistrationDateTime(r)}});
        doc["registrations"] = info.registrationsRead ? records : nlohmann::json();
    } else {
        std::fputs(FormatMfdInfo(info).c_str(), stdout);
        std::fflush(stdout);
    }
    for (const auto& [read, failure] : info.failures)
        FailWith(read == "0010002" ? "leitura dos registros de MFD (FS R 201 0010002)"
                                   : "leitura do registrador " + read,
                 failure);
    if (!info.Complete() || !info.registrationsRead) return kExitFailed;
    return 0;
}

const std::string kUsage =
    std::string(
        "Uso: orbidexctl mfd-info [--port COMn] [--speed N]\n\n"
        "Mostra a capacidade e a ocupação da memória de fita detalhe (MFD), seus ponteiros\n"
        "(PL e PH) e os registros de MFD gravados na impressora (número de série, usuário,\n"
        "data e hora). Sai com 1 quando alguma leitura falha (sem resposta ou erro da\n"
        "impressora).\n\nOpções:\n") +
    PrinterOptionsHelp();

CliRegistrar reg({"mfd-info", "capacidade, ocupação e registros da MFD", kUsage.c_str(),
                  RunMfdInfo});

}  // namespace
}  // namespace orbidex::cli
