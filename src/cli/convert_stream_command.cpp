#include <string>

#include "cli/cli.h"
#include "readings/print_stream.h"
#include "shared/printer_model.h"

namespace orbidex::cli {
namespace {

int RunConvertStream(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    int model = ModelNone;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--model") {
            if (i + 1 >= args.size()) return UsageError("--model pede o nome de um modelo");
            model = ModelFromText(args[++i]);
            if (model == ModelNone) return UsageError("modelo desconhecido \"" + args[i] + "\"");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return UsageError("uso: orbidexctl convert-stream ENTRADA SAÍDA [--model NOME]");
    std::string error;
    if (!ConvertPrintStreamFile(files[0], files[1], model, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg(
    {"convert-stream", "converte uma leitura (fluxo de impressão) em texto",
     "Uso: orbidexctl convert-stream ENTRADA SAÍDA [--model NOME]\n\n"
     "Converte o fluxo de impressão de uma leitura da memória fiscal ou da fita detalhe\n"
     "(ENTRADA) num arquivo de texto (SAÍDA; pode ser a própria ENTRADA, substituída só\n"
     "quando o texto estiver completo).\n\n"
     "Opções:\n"
     "  --model NOME  o modelo da impressora (\"TR-10\", \"TR-30 M\", ...); no TR-10,\n"
     "                TR-20T e TR-10 USB o ESC E leva um parâmetro",
     RunConvertStream});

}  // namespace
}  // namespace orbidex::cli
