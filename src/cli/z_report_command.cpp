/*
 * Issues the Z report, which closes the fiscal day, and waits until the printer is idle.
 * RunZReport demands --yes, connects, sends the PC's date and time and then waits.
 */
#include <memory>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "cli/transfer_progress.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "platform/clock.h"

namespace orbidex::cli {
namespace {

struct ZReportOptions {
    bool yes = false;
    PrinterChoice printer;
};

int RunZReport(const ZReportOptions& o) {
    PrinterSession session(o.printer);
    // Tested before Connect(), so a call without --yes never sends the command.
    if (!o.yes) {
        return UsageError(
            "a Redução Z encerra o dia fiscal e a impressora pode ficar bloqueada até as "
            "24:00; confirme com --yes");
    }
    if (int status = session.Connect()) return status;
    // The PC's date and time, as the desktop window sends them.
    if (!PrintZReport(ZReportDateTimeNow())) return 1;
    std::string failure;
    // A failure here concerns the waiting alone: PrintZReport has already succeeded, so the error
    // status does not mean that the report was not issued.
    if (!WaitIdle(&failure)) return FailWith("espera do fim da Redução Z", failure);
    SleepMs(1000);
    return 0;
}

CliRegistrar reg({
    .name = "z-report",
    .summary = "emite a Redução Z (encerra o dia fiscal)",
    .about = "Emite a Redução Z com a data e a hora do PC. Depois dela a impressora pode ficar\n"
             "bloqueada até as 24:00, por isso --yes é obrigatório.",
    .synopsis = "--yes [--port COMn] [--speed N]",
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<ZReportOptions>();
        app.add_flag("--yes", o->yes, "confirma a Redução Z");
        AddPrinterOptions(app, o->printer);
        return [o] { return RunZReport(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
