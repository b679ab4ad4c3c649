/*
 * Registers check-cpf, with DigitCheck building its declaration around CheckCpf and the given text
 * describing which special inputs the lenient form also accepts.
 */
#include "cli/cli.h"
#include "cli/file_tools.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

CliRegistrar reg({
    .name = "check-cpf",
    .summary = "confere os dígitos de um CPF (saída 0 válido, 1 não)",
    .about = "TEXTO: o CPF com ou sem pontuação (\"529.982.247-25\").",
    .json = true,
    .declare = DigitCheck("CPF", CheckCpf,
                          "aceita também onze zeros, onze uns ou nenhum dígito")});

}  // namespace
}  // namespace orbidex::cli
