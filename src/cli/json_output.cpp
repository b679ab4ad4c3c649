#include "cli/json_output.h"

#include <cstdio>

#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "platform/process.h"

namespace orbidex::cli {

namespace {
bool gJson = false;
int gSavedStdout = -1;
std::string gMessages;

// The reasons the command's own boxes give (a printer's refusal through CheckReply, "Erro ao
// ajustar relógio!") belong in the document's error as much as on stderr.
class NotingDialogs final : public StderrDialogs {
  public:
    DialogAnswer Message(const std::string& title, const std::string& text, DialogIcon icon,
                         DialogButtons buttons, DialogAnswer defaultAnswer) override {
        if (icon == DialogIcon::Error) {
            std::string flat;
            for (char c : text) {
                if (c == '\r') continue;
                if (c == '\n') {
                    if (!flat.empty() && flat.back() != ' ') flat += ' ';
                    continue;
                }
                flat += c;
            }
            detail::NoteJsonError(flat);
        }
        return StderrDialogs::Message(title, text, icon, buttons, defaultAnswer);
    }
};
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
    static NotingDialogs dialogs;
    SetDialogs(&dialogs);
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
