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
    if (!rest.empty()) return Fail("unexpected argument \"" + rest[0] + "\"");
    if (!confirmed) {
        return Fail(
            "the Z report closes the fiscal day and the printer may stay blocked until "
            "24:00; give --yes to confirm");
    }
    if (int status = session.Connect()) return status;
    // The PC's date and time, as the desktop window sends them.
    if (!PrintZReport(ZReportDateTimeNow())) return 1;
    WaitIdle();
    SleepMs(1000);
    return 0;
}

const std::string kUsage =
    std::string(
        "Usage: orbidexctl z-report --yes [--port COMn] [--speed N]\n\n"
        "Issues the Z report (Redução Z) with the PC's date and time. The printer may stay\n"
        "blocked until 24:00 afterwards, so --yes is required.\n\nOptions:\n") +
    kPrinterOptionsHelp;

CliRegistrar reg({"z-report", "issues the Z report (closes the fiscal day)", kUsage.c_str(),
                  RunZReport});

}  // namespace
}  // namespace orbidex::cli
