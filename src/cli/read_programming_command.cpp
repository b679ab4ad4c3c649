/*
 * Reads the printer's programming into a snapshot and shows it as JSON or as a text report. The
 * registrar declares the options and returns a callback to RunReadProgramming, which connects
 * first and then reads everything before printing. Registers that failed do not stop the output:
 * they are listed after it and decide the exit status.
 */
#include <memory>
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "cli/programming_json.h"
#include "commands/programming_report.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

struct ReadProgrammingOptions {
    bool noLogo = false;
    PrinterChoice printer;
};

int RunReadProgramming(const ReadProgrammingOptions& o) {
    const bool withLogo = !o.noLogo;
    PrinterSession session(o.printer);
    if (int status = session.Connect()) return status;

    const ProgrammingSnapshot snapshot = ReadProgramming(App().PrinterModel, withLogo);
    if (JsonMode()) {
        JsonDocument()["programming"] = ProgrammingJson(snapshot, ProgrammingSource::Printer);
    } else {
        const std::string report = DescribeProgramming(snapshot);
        std::fwrite(report.data(), 1, report.size(), stdout);
    }
    // Pushes out the buffered report before the failures are reported, so the messages do not
    // overtake it.
    std::fflush(stdout);
    for (const auto& [reg, failure] : snapshot.failures)
        Fail("leitura incompleta: registrador " + reg + ": " + failure);
    // One failed register is enough for a failing exit status, even though the rest of the
    // programming was shown. Scripts must not take that status for missing output.
    return snapshot.failures.empty() ? kExitOk : kExitFailed;
}

CliRegistrar reg({
    .name = "read-programming",
    .summary = "mostra a programação da impressora",
    .about = "Lê a programação da impressora e a mostra: número do ECF, relógio, alíquotas,\n"
             "formas de pagamento (vinculadas ou não), relatórios gerenciais, comprovantes não\n"
             "fiscais, nome do aplicativo, moeda, loja, operador, casas decimais, opções, modo\n"
             "de transporte, emulação, página de código, clichê e o tamanho do logotipo.",
    .json = true,
    .all = true,
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<ReadProgrammingOptions>();
        app.add_flag("--no-logo", o->noLogo, "não lê o logotipo (sua leitura é a mais demorada)");
        AddPrinterOptions(app, o->printer);
        return [o] { return RunReadProgramming(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
