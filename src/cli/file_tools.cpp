#include "cli/file_tools.h"

#include <cstdio>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "registration/check_digits.h"

namespace orbidex::cli {

size_t TextColumns(std::string_view utf8) {
    size_t characters = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return characters;
}

std::string PadColumns(std::string_view utf8, size_t columns) {
    const size_t characters = TextColumns(utf8);
    std::string out(utf8);
    if (characters < columns) out.append(columns - characters, ' ');
    return out;
}

int RunDigitCheck(const std::vector<std::string>& args, const char* name,
                  bool (*check)(std::string_view digits, bool lenient)) {
    bool lenient = false;
    std::vector<std::string> texts;
    for (const auto& a : args) {
        if (a == "--lenient")
            lenient = true;
        else
            texts.push_back(a);
    }
    if (texts.size() != 1)
        return UsageError(std::string("informe um ") + name + " (e, se quiser, --lenient)");
    bool ok = check(DigitsOf(texts[0]), lenient);
    const std::string verdict = std::string(name) + (ok ? " correto!" : " inválido!");
    if (JsonMode()) {
        JsonDocument() = {{"input", texts[0]},
                          {"digits", std::string(DigitsOf(texts[0]))},
                          {"lenient", lenient},
                          {"valid", ok}};
        if (!ok) detail::NoteJsonError(verdict);
        return ok ? 0 : 1;
    }
    std::printf("%s\n", verdict.c_str());
    return ok ? 0 : 1;
}

}  // namespace orbidex::cli
