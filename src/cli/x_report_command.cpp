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
    if (!rest.empty()) return Fail("unexpected argument \"" + rest[0] + "\"");
    if (int status = session.Connect()) return status;
    // The printer's error has been printed by the command itself.
    if (!PrintXReport()) return 1;
    if (!WaitIdle())
        return Fail("a impressora parou de responder durante a Leitura X (sem resposta)");
    SleepMs(1000);
    return 0;
}

const std::string kUsage = std::string(
                               "Usage: orbidexctl x-report [--port COMn] [--speed N]\n\n"
                               "Prints the X reading (Leitura X) and waits until the printer "
                               "has finished.\n\nOptions:\n") +
                           kPrinterOptionsHelp;

CliRegistrar reg({"x-report", "prints the X reading", kUsage.c_str(), RunXReport});

}  // namespace
}  // namespace orbidex::cli
