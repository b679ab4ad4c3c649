#include "cli/cli.h"
#include "cli/file_tools.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

int RunCheckCpf(const std::vector<std::string>& args) {
    return RunDigitCheck(args, "CPF", CheckCpf);
}

CliRegistrar reg({"check-cpf", "confere os dígitos de um CPF (saída 0 válido, 1 não)",
                  "Uso: orbidexctl check-cpf TEXTO [--lenient]\n\n"
                  "TEXTO: o CPF com ou sem pontuação (\"529.982.247-25\").\n\n"
                  "Opções:\n"
                  "  --lenient     aceita também onze zeros, onze uns ou nenhum dígito",
                  RunCheckCpf});

}  // namespace
}  // namespace orbidex::cli
