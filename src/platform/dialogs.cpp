/*
 * Passes message boxes and file dialogs to the installed Dialogs object, or to one that prints on
 * stderr when none is installed. RecordingDialogs stands in for an operator: it stores each
 * request and answers from queues filled beforehand. One mutex guards its records and its queues,
 * so requests may come from several threads.
 */
#include "platform/dialogs.h"

#include <atomic>
#include <cstdio>

namespace orbidex {
namespace {

StderrDialogs gStderrDialogs;
// Null stands for the default, which GetDialogs fills in on each call. The object is not owned, so
// it must outlive its installation.
std::atomic<Dialogs*> gDialogs{nullptr};

}  // namespace

Dialogs& GetDialogs() {
    Dialogs* d = gDialogs.load();
    return d ? *d : gStderrDialogs;
}

void SetDialogs(Dialogs* dialogs) {
    gDialogs.store(dialogs);
}

void ShowError(const std::string& text) {
    // Leaves the buttons and the default answer to the interface's defaults, a single Ok.
    GetDialogs().Message("Erro", text, DialogIcon::Error);
}

void ShowWarning(const std::string& text, DialogIcon icon) {
    GetDialogs().Message("Aviso", text, icon);
}

DialogAnswer StderrDialogs::Message(const std::string& title, const std::string& text, DialogIcon,
                                    DialogButtons, DialogAnswer defaultAnswer) {
    // Carriage returns are dropped so that Windows line ends print as plain ones: "a\r\nb" becomes
    // "a\nb".
    std::string flat;
    for (char c : text)
        if (c != '\r') flat += c;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), flat.c_str());
    return defaultAnswer;
}

// No file can be chosen here, so both file dialogs act as if the operator had cancelled.
std::optional<std::string> StderrDialogs::OpenFile(const FileDialogRequest&) {
    return {};
}
std::optional<std::string> StderrDialogs::SaveFile(const FileDialogRequest&) {
    return {};
}

DialogAnswer RecordingDialogs::Message(const std::string& title, const std::string& text,
                                       DialogIcon icon, DialogButtons buttons,
                                       DialogAnswer defaultAnswer) {
    std::lock_guard lock(mutex_);
    shown_.push_back({title, text, icon, buttons});
    // Answers are used in the order they were queued, whatever the message or its buttons. With
    // Yes and No queued, the third message gets its own default answer.
    if (answers_.empty()) return defaultAnswer;
    DialogAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::optional<std::string> RecordingDialogs::OpenFile(const FileDialogRequest& request) {
    std::lock_guard lock(mutex_);
    fileRequests_.push_back(request);
    // An empty queue counts as a cancel. A queued nullopt also cancels, but uses up its place, so
    // a cancel can be scripted between two paths.
    if (files_.empty()) return {};
    auto f = files_.front();
    files_.pop_front();
    return f;
}

std::optional<std::string> RecordingDialogs::SaveFile(const FileDialogRequest& request) {
    // Shares the queue and the record with OpenFile, so the two kinds of request are not told
    // apart. The lock is left to OpenFile, because this mutex cannot be locked twice by one
    // thread.
    return OpenFile(request);
}

void RecordingDialogs::QueueAnswer(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

void RecordingDialogs::QueueFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(path));
}

std::vector<RecordingDialogs::Shown> RecordingDialogs::Messages() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which the caller can read without the lock while further messages arrive.
    return shown_;
}

std::vector<FileDialogRequest> RecordingDialogs::FileRequests() const {
    std::lock_guard lock(mutex_);
    return fileRequests_;
}

// Drops the unused answers and paths as well as the records, so nothing queued earlier reaches a
// later request.
void RecordingDialogs::Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    fileRequests_.clear();
    answers_.clear();
    files_.clear();
}

}  // namespace orbidex
