/*
 * Registers check-cnpj, with DigitCheck building its declaration around CheckCnpj; the old
 * spelling -CNPJ0 is turned into --lenient by RunCommand before the arguments are parsed.
 */
#include "cli/cli.h"
#include "cli/file_tools.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

CliRegistrar reg({
    .name = "check-cnpj",
    .summary = "confere os dígitos de um CNPJ (saída 0 válido, 1 não)",
    .about = "TEXTO: o CNPJ com ou sem pontuação (\"11.222.333/0001-81\").",
    .json = true,
    .oldSpellings = {{"-CNPJ0", "--lenient"}},
    .declare = DigitCheck("CNPJ", CheckCnpj,
                          "aceita também catorze zeros, catorze uns ou nenhum dígito (a chave "
                          "do aplicativo)")});

}  // namespace
}  // namespace orbidex::cli
