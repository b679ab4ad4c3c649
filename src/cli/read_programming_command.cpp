#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "commands/programming_report.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

int RunReadProgramming(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    const auto noLogo = std::find(rest.begin(), rest.end(), "--no-logo");
    const bool withLogo = noLogo == rest.end();
    if (!withLogo) rest.erase(noLogo);
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (!rest.empty()) return UsageError("argumento inesperado \"" + rest[0] + "\"");
    if (int status = session.Connect()) return status;

    const ProgrammingSnapshot snapshot = ReadProgramming(App().PrinterModel, withLogo);
    const std::string report = DescribeProgramming(snapshot);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    for (const auto& [reg, failure] : snapshot.failures)
        Fail("leitura incompleta: registrador " + reg + ": " + failure);
    return snapshot.failures.empty() ? kExitOk : kExitFailed;
}

const std::string kUsage =
    std::string(
        "Uso: orbidexctl read-programming [--no-logo] [--port COMn] [--speed N]\n\n"
        "Lê a programação da impressora e a mostra: número do ECF, relógio, alíquotas,\n"
        "formas de pagamento (vinculadas ou não), relatórios gerenciais, comprovantes não\n"
        "fiscais, nome do aplicativo, moeda, loja, operador, casas decimais, opções, modo\n"
        "de transporte, emulação, página de código, clichê e o tamanho do logotipo.\n\n"
        "Opções:\n"
        "  --no-logo     não lê o logotipo (sua leitura é a mais demorada)\n") +
    PrinterOptionsHelp();

CliRegistrar reg({"read-programming", "mostra a programação da impressora", kUsage.c_str(),
                  RunReadProgramming});

}  // namespace
}  // namespace orbidex::cli
