#include <string>

#include "cli/cli.h"
#include "platform/atomic_file.h"
#include "programming/logo.h"

namespace orbidex::cli {
namespace {

int RunLogo2Bmp(const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError("uso: orbidexctl logo2bmp ENTRADA SAÍDA");
    std::string readBack, error;
    if (!ReadWholeFile(args[0], readBack, &error)) return Fail(error);
    std::string bmp;
    if (!LogoReadBackToBitmap(readBack, bmp))
        return Fail(args[0] + ": não é um logotipo lido da impressora (menor que o tamanho do "
                    "cabeçalho)");
    if (!WriteFileAtomically(args[1], bmp, &error)) return Fail(error);
    return 0;
}

CliRegistrar reg(
    {"logo2bmp", "grava como .bmp um logotipo lido da impressora",
     "Uso: orbidexctl logo2bmp ENTRADA SAÍDA\n\n"
     "ENTRADA traz o logotipo como a impressora o devolve (largura e altura, dois bytes\n"
     "cada, o mais alto primeiro, mais um byte de cabeçalho e as linhas de cima para\n"
     "baixo); SAÍDA vira um bitmap monocromático.",
     RunLogo2Bmp});

}  // namespace
}  // namespace orbidex::cli
