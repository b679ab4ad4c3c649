#pragma once
// "--json": a command fills one document, main writes it on stdout when the command ends. While
// the command runs, stdout goes to stderr so that nothing but the document reaches stdout; a
// failure (Fail, UsageError) becomes {"error": {"code": N, "message": "..."}} beside whatever
// the command had gathered, with the same exit status.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orbidex::cli {

bool JsonMode();
// The document being built (an object).
nlohmann::json& JsonDocument();

// Printer text (Windows-1252) as UTF-8 for the document.
std::string JsonText(std::string_view wire);

namespace detail {
void BeginJson();
void NoteJsonError(const std::string& message);
// Writes the document (or the error document for a non-zero `status`) on the real stdout.
void EndJson(int status);
}  // namespace detail

}  // namespace orbidex::cli
