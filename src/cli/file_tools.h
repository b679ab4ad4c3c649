#pragma once
// Helpers shared by orbidexctl's file and check-digit commands.
#include <string>
#include <string_view>
#include <vector>

namespace orbidex::cli {

// Characters (not bytes) of a UTF-8 text, for column widths.
size_t TextColumns(std::string_view utf8);

// `utf8` followed by blanks up to `columns` characters (not bytes), for listings with accented
// labels.
std::string PadColumns(std::string_view utf8, size_t columns);

// check-cnpj and check-cpf: one TEXT and an optional "--lenient"; prints "<name> correto!" or
// "<name> inválido!" and returns 0 or 1.
int RunDigitCheck(const std::vector<std::string>& args, const char* name,
                  bool (*check)(std::string_view digits, bool lenient));

}  // namespace orbidex::cli
