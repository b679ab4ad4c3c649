/*
 * Registers a command that turns one print-stream file into a text file. Parsing fills a shared
 * options object, and the returned callable later hands it to the converter, whose error text
 * becomes the command's failure message.
 */
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "readings/print_stream.h"
#include "shared/printer_model.h"

namespace orbidex::cli {
namespace {

struct ConvertStreamOptions {
    std::string in, out;
    int model = ModelNone;
};

int RunConvertStream(const ConvertStreamOptions& o) {
    const std::vector<std::string> files = {o.in, o.out};
    const int model = o.model;
    std::string error;
    if (!ConvertPrintStreamFile(files[0], files[1], model, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg({
    .name = "convert-stream",
    .summary = "converte uma leitura (fluxo de impressão) em texto",
    .about = "Converte o fluxo de impressão de uma leitura da memória fiscal ou da fita detalhe\n"
             "(ENTRADA) num arquivo de texto (SAÍDA; pode ser a própria ENTRADA, substituída só\n"
             "quando o texto estiver completo).",
    .declare = [](CLI::App& app) -> CommandRun {
        // The parser keeps references to these fields, so they live on the heap: the returned
        // lambda holds the shared pointer and keeps them alive from parsing until the command
        // runs.
        auto o = std::make_shared<ConvertStreamOptions>();
        app.add_option("ENTRADA", o->in)->required();
        app.add_option("SAÍDA", o->out)->required();
        AddModelOption(app, o->model,
                       "o modelo da impressora (\"TR-10\", \"TR-30 M\", ...); no TR-10, TR-20T e "
                       "TR-10 USB o ESC E leva um parâmetro");
        return [o] { return RunConvertStream(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
