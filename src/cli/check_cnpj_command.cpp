#include "cli/cli.h"
#include "cli/file_tools.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

int RunCheckCnpj(const std::vector<std::string>& args) {
    return RunDigitCheck(args, "CNPJ", CheckCnpj);
}

CliRegistrar reg({"check-cnpj", "confere os dígitos de um CNPJ (saída 0 válido, 1 não)",
                  "Uso: orbidexctl check-cnpj TEXTO [--lenient]\n\n"
                  "TEXTO: o CNPJ com ou sem pontuação (\"11.222.333/0001-81\").\n\n"
                  "Opções:\n"
                  "  --lenient     aceita também catorze zeros, catorze uns ou nenhum dígito\n"
                  "                (a chave -CNPJ0 do aplicativo)",
                  RunCheckCnpj});

}  // namespace
}  // namespace orbidex::cli
