#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "platform/clock.h"

namespace orbidex::cli {
namespace {

int RunXReport(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (!rest.empty()) return UsageError("argumento inesperado \"" + rest[0] + "\"");
    if (int status = session.Connect()) return status;
    // The printer's error has been printed by the command itself.
    if (!PrintXReport()) return kExitFailed;
    std::string failure;
    if (!WaitIdle(&failure)) return FailWith("espera do fim da Leitura X", failure);
    SleepMs(1000);
    return kExitOk;
}

const std::string kUsage =
    std::string(
        "Uso: orbidexctl x-report [--port COMn] [--speed N]\n\n"
        "Imprime a Leitura X e espera até a impressora terminar.\n\nOpções:\n") +
    PrinterOptionsHelp();

CliRegistrar reg({"x-report", "imprime a Leitura X", kUsage.c_str(), RunXReport});

}  // namespace
}  // namespace orbidex::cli
