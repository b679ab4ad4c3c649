#include "cli/reading_text.h"

#include <algorithm>

#include "shared/app_state.h"
#include "cli/cli.h"
#include "readings/print_stream.h"

namespace orbidex::cli {

const char* const kTextOptionsHelp =
    "  --text             converte a leitura em texto no próprio arquivo, como as telas\n"
    "  --raw ARQUIVO      com --text: guarda também a leitura como a impressora a enviou\n";

int TakeTextOptions(std::vector<std::string>& args, TextOptions& options) {
    auto text = std::find(args.begin(), args.end(), "--text");
    if (text != args.end()) {
        options.text = true;
        args.erase(text);
    }
    auto raw = std::find(args.begin(), args.end(), "--raw");
    if (raw == args.end()) return 0;
    if (raw + 1 == args.end() || (raw + 1)->empty()) {
        Fail("--raw pede o nome do arquivo");
        return 2;
    }
    options.raw = *(raw + 1);
    args.erase(raw, raw + 2);
    if (!options.text) {
        Fail("--raw só vale junto com --text");
        return 2;
    }
    return 0;
}

int ConvertReading(const std::string& downloaded, const std::string& output) {
    std::string error;
    if (!ConvertPrintStreamFile(downloaded, output, App().PrinterModel.load(), &error)) {
        return Fail("a conversão para texto falhou: " + error + "; " + downloaded +
                    " guarda a leitura como a impressora a enviou");
    }
    return 0;
}

}  // namespace orbidex::cli
