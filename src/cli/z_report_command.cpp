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

int RunZReport(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    bool confirmed = TakeFlag(rest, "--yes");
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (!rest.empty()) return UsageError("argumento inesperado \"" + rest[0] + "\"");
    if (!confirmed) {
        return UsageError(
            "a Redução Z encerra o dia fiscal e a impressora pode ficar bloqueada até as "
            "24:00; confirme com --yes");
    }
    if (int status = session.Connect()) return status;
    // The PC's date and time, as the desktop window sends them.
    if (!PrintZReport(ZReportDateTimeNow())) return 1;
    std::string failure;
    if (!WaitIdle(&failure)) return FailWith("espera do fim da Redução Z", failure);
    SleepMs(1000);
    return 0;
}

const std::string kUsage =
    std::string(
        "Uso: orbidexctl z-report --yes [--port COMn] [--speed N]\n\n"
        "Emite a Redução Z com a data e a hora do PC. Depois dela a impressora pode ficar\n"
        "bloqueada até as 24:00, por isso --yes é obrigatório.\n\nOpções:\n"
        "  --yes         confirma a Redução Z\n") +
    PrinterOptionsHelp();

CliRegistrar reg({"z-report", "emite a Redução Z (encerra o dia fiscal)", kUsage.c_str(),
                  RunZReport});

}  // namespace
}  // namespace orbidex::cli
