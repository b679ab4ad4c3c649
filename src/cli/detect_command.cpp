/*
 * Finds the printer and prints its identity, as lines of text or as JSON. The identity is taken
 * from the shared application state once the session has connected. Reads that failed stay as
 * notes in the session: they replace values in the listing, fill a JSON array and decide the exit
 * status.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "link/port.h"
#include "platform/port_map.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex::cli {
namespace {

template <class Field>
void PrintIdentity(const PrinterIdentity& id, Field field);

int RunDetect(const PrinterChoice& printer) {
    PrinterSession session(printer);
    // Ports that another program holds are named by Connect, never taken for no printer.
    if (int status = session.Connect(true)) return status;
    const PrinterIdentity id = App().Identity();
    // A field whose read failed says so instead of showing a value.
    auto field = [&](const char* reg, const std::string& value) {
        // Notes are matched by their text: one for register 078 starts with "registrador 078: ",
        // and the rest of it is shown in place of the serial number. A note worded otherwise would
        // not match, and the plain value would be printed.
        const std::string prefix = std::string("registrador ") + reg + ": ";
        for (const std::string& failure : session.notes().failures)
            if (failure.rfind(prefix, 0) == 0) return failure.substr(prefix.size());
        return value;
    };
    if (JsonMode()) {
        // The identity is in the document's "printer"; the failed reads beside it.
        JsonDocument()["identity_failures"] = session.notes().failures;
    } else {
        PrintIdentity(id, field);
    }
    // Runs in both modes. The result of Fail is ignored so that the loop goes on to name every
    // failed read; the status is settled below.
    for (const std::string& failure : session.notes().failures)
        Fail("identificação incompleta: " + failure);
    return session.notes().failures.empty() ? kExitOk : kExitFailed;
}

template <class Field>
void PrintIdentity(const PrinterIdentity& id, Field field) {
    std::printf("porta:           %s\n", id.portName.c_str());
    std::printf("velocidade:      %d\n", id.speed);
    std::printf("modelo:          %s\n", std::string(ModelText(App().PrinterModel)).c_str());
    std::printf("número de série: %s\n", field("078", id.PrinterSerial).c_str());
    std::printf("firmware:        %s\n", field("083", id.firmwareText).c_str());
    std::printf("número do ECF:   %s\n", field("107", id.printerNumber).c_str());
    std::printf("rótulo da porta: %s\n", field("144", id.portLabel).c_str());
    // Flushed so that the listing comes out before the failure lines the caller then writes.
    std::fflush(stdout);
}

CliRegistrar reg({
    .name = "detect",
    .summary = "procura a impressora e mostra sua identificação",
    .about = "Procura a impressora como a janela principal faz e mostra a porta, a velocidade, o\n"
             "modelo, o número de série, o firmware, o número do ECF e o rótulo da porta.",
    .json = true,
    .all = true,
    .declare = PrinterOnly(RunDetect)});

}  // namespace
}  // namespace orbidex::cli
