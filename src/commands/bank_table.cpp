/*
 * Locates, checks and reads the cheque-layout file that is uploaded to the printer.
 * CheckBankTableFile gives a specific refusal text for the user; ReadBankTable then loads the
 * bytes under a size limit of its own.
 */
#include "commands/bank_table.h"

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/regular_file.h"

namespace orbidex {

std::string DefaultBankTablePath(std::string_view applicationFolder) {
    return JoinPath(std::string(applicationFolder), "c2k/bancos.txt");
}

bool ReadBankTable(const std::string& path, std::string& data, std::string* error) {
    return ReadWholeFile(path, data, error, kMaxBankTableSize);
}

std::optional<std::string> CheckBankTableFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = Utf8Path(path);
    if (path.empty() || !fs::exists(file, ec)) return std::string("Arquivo de Cheques Inexistente");
    if (fs::is_directory(file, ec))
        return "Arquivo de Cheques inválido: \"" + path + "\" é uma pasta.";
    // A target that is not a regular file is refused only when CheckRegularTarget also refuses it,
    // and that call supplies the reason.
    if (std::string why; !fs::is_regular_file(file, ec) && !CheckRegularTarget(path, &why))
        return "Arquivo de Cheques inválido: " + why;
    const auto size = fs::file_size(file, ec);
    // Must precede the size tests: after an error file_size returns the largest possible number,
    // which would read as "too large".
    if (ec) return "Arquivo de Cheques ilegível: " + ec.message();
    if (size == 0) return "Arquivo de Cheques vazio: \"" + path + "\".";
    // The limit itself is accepted: 65536 bytes pass, 65537 are refused.
    if (size > kPrinterBankTableLimit)
        return "Arquivo de Cheques grande demais: " + std::to_string(size) +
               " bytes (a impressora aceita até " + std::to_string(kPrinterBankTableLimit) +
               " bytes).";
    return std::nullopt;
}

}  // namespace orbidex
