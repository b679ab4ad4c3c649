#include "cli/cli.h"
#include "cli/file_tools.h"
#include "registration/check_digits.h"

namespace orbidex::cli {
namespace {

int RunCheckCnpj(const std::vector<std::string>& args) {
    return RunDigitCheck(args, "CNPJ", CheckCnpj);
}

CliRegistrar reg({"check-cnpj", "checks a CNPJ's check digits (exit 0 valid, 1 not)",
                  "Usage: orbidexctl check-cnpj TEXT [--lenient]\n\n"
                  "TEXT: the CNPJ with or without punctuation (\"11.222.333/0001-81\").\n"
                  "--lenient: also accept fourteen zeros, fourteen ones or no digits.",
                  RunCheckCnpj});

}  // namespace
}  // namespace orbidex::cli
