/*
 * Prints the X report and waits until the printer is idle again, so that a command started next
 * finds it ready.
 */
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "platform/clock.h"

namespace orbidex::cli {
namespace {

int RunXReport(const PrinterChoice& printer) {
    PrinterSession session(printer);
    if (int status = session.Connect()) return status;
    // The printer's error has been printed by the command itself.
    if (!PrintXReport()) return kExitFailed;
    std::string failure;
    if (!WaitIdle(&failure)) return FailWith("espera do fim da Leitura X", failure);
    // One more second after the printer reports idle, before the session ends.
    SleepMs(1000);
    return kExitOk;
}

CliRegistrar reg({
    .name = "x-report",
    .summary = "imprime a Leitura X",
    .about = "Imprime a Leitura X e espera até a impressora terminar.",
    .declare = PrinterOnly(RunXReport)});

}  // namespace
}  // namespace orbidex::cli
