/*
 * Connects to the printer, reads the detail-tape memory's data in one call and shows it as text or
 * JSON. Failed reads are reported after the values, so a partial result is still shown, and the
 * exit status tells that it is incomplete.
 */
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "platform/encoding.h"
#include "readings/mfd_info.h"

namespace orbidex::cli {
namespace {

int RunMfdInfo(const PrinterChoice& printer) {
    PrinterSession session(printer);
    if (int status = session.Connect()) return status;
    // The same reads as the reports screen's labels, plus the registrations.
    MfdInfo info = ReadMfdInfo(true);
    if (JsonMode()) {
        // Empty text becomes null, so that a missing value stands out in the document. The return
        // type is written out because the two returns would otherwise deduce different types.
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
        // null says that the registrations were not read; an empty array says that they were read
        // and there are none.
        doc["registrations"] = info.registrationsRead ? records : nlohmann::json();
    } else {
        std::fputs(FormatMfdInfo(info).c_str(), stdout);
        std::fflush(stdout);
    }
    for (const auto& [read, failure] : info.failures)
        FailWith(read == "0010002" ? "leitura dos registros de MFD (FS R 201 0010002)"
                                   : "leitura do registrador " + read,
                 failure);
    // Both conditions are needed for success, so a run that printed some values but lost others
    // still ends with the failure status.
    if (!info.Complete() || !info.registrationsRead) return kExitFailed;
    return 0;
}

CliRegistrar reg({
    .name = "mfd-info",
    .summary = "capacidade, ocupação e registros da MFD",
    .about = "Mostra a capacidade e a ocupação da memória de fita detalhe (MFD), seus ponteiros\n"
             "(PL e PH) e os registros de MFD gravados na impressora (número de série, usuário,\n"
             "data e hora). Sai com 1 quando alguma leitura falha (sem resposta ou erro da\n"
             "impressora).",
    .json = true,
    .all = true,
    .declare = PrinterOnly(RunMfdInfo)});

}  // namespace
}  // namespace orbidex::cli
