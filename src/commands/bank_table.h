#pragma once
// The bank table file: the printer's own cheque-layout data, uploaded as a whole and never
// examined or changed here.
#include <optional>
#include <string>
#include <string_view>

namespace orbidex {

// "<application folder>/c2k/bancos.txt", where the file dialogs propose it.
std::string DefaultBankTablePath(std::string_view applicationFolder);

// The whole file, unchanged. Files above kMaxBankTableSize are refused before any upload (the
// printer's table is a few kilobytes; a wrong file of gigabytes must not be read into memory).
constexpr size_t kMaxBankTableSize = 1u << 20;
bool ReadBankTable(const std::string& path, std::string& data, std::string* error = nullptr);

// The bank table file before any upload: the refusal text for a file that is missing, a
// folder, empty or larger than the printer's table takes; nullopt when it may be sent.
constexpr size_t kPrinterBankTableLimit = 64 * 1024;
std::optional<std::string> CheckBankTableFile(const std::string& path);

}  // namespace orbidex
