#include <string>

#include "cli/cli.h"
#include "platform/atomic_file.h"
#include "platform/encoding.h"
#include "programming/logo.h"

namespace orbidex::cli {
namespace {

int RunBmp2Logo(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool promotional = false;
    int number = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--promo") {
            if (i + 1 >= args.size()) return UsageError("--promo pede o número do bitmap (1 a 5)");
            const std::string& n = args[++i];
            if (n.size() != 1 || n[0] < '1' || n[0] > '5')
                return UsageError("o número do bitmap vai de 1 a 5");
            promotional = true;
            number = n[0] - '0';
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return UsageError("uso: orbidexctl bmp2logo ENTRADA SAÍDA [--promo N]");
    std::string bmp, error;
    if (!ReadWholeFile(files[0], bmp, &error)) return Fail(error);
    std::string stream;
    BitmapCheck check = ConvertBitmapBytes(bmp, promotional, number, stream);
    if (check.error) {
        std::string text;
        for (char c : BitmapErrorText(check, promotional))
            if (c != '\r') text += c == '\n' ? ' ' : c;
        return Fail(files[0] + ": " + text);
    }
    if (!WriteFileAtomically(files[1], stream, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg(
    {"bmp2logo", "converte um .bmp monocromático no fluxo de logotipo (.bin)",
     "Uso: orbidexctl bmp2logo ENTRADA SAÍDA [--promo N]\n\n"
     "Confere um bitmap de 1 bit sem compressão e grava o fluxo de comandos de logotipo\n"
     "da impressora: 576 pixels de largura e até 100 de altura para o logotipo de topo,\n"
     "até 200 x 168 para o logotipo lateral.\n\n"
     "Opções:\n"
     "  --promo N     bitmap promocional número N (1 a 5), no máximo 576 x 58",
     RunBmp2Logo});

}  // namespace
}  // namespace orbidex::cli
