#include "cli/json_output.h"

#include <cstdio>

#include "platform/encoding.h"
#include "platform/process.h"

namespace orbidex::cli {

namespace {
bool gJson = false;
int gSavedStdout = -1;
std::string gMessages;
}  // namespace

bool JsonMode() {
    return gJson;
}

nlohmann::json& JsonDocument() {
    static nlohmann::json document = nlohmann::json::object();
    return document;
}

std::string JsonText(std::string_view wire) {
    return FromWire(wire);
}

namespace detail {

void BeginJson() {
    gJson = true;
    gSavedStdout = DivertStdoutToStderr();
}

void NoteJsonError(const std::string& message) {
    if (!gJson) return;
    gMessages += (gMessages.empty() ? "" : "; ") + message;
}

void EndJson(int status) {
    if (!gJson) return;
    RestoreStdout(gSavedStdout);
    gSavedStdout = -1;
    nlohmann::json& document = JsonDocument();
    if (status != 0) {
        std::string message = gMessages;
        if (message.empty()) message = status == 2 ? "uso incorreto" : "a operação falhou";
        document["error"] = {{"code", status}, {"message", message}};
    }
    // Invalid UTF-8 (never expected: texts pass JsonText) is replaced rather than thrown.
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace detail
}  // namespace orbidex::cli
