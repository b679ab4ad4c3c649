#pragma once
// Every message box and file dialog goes through this interface. The desktop application
// installs a Qt implementation (runs on the user-interface thread, callable from any
// thread); tests install RecordingDialogs; orbidexctl installs StderrDialogs.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orbidex {

enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class DialogAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    std::string title;
    std::string filter;            // "Arquivos C2K (*.c2k)|*.c2k" style
    std::string defaultExtension;  // without the dot
    std::string initialFolder;
    std::string fileName;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Texts are UTF-8. Blocks until the operator answers.
    virtual DialogAnswer Message(const std::string& title, const std::string& text, DialogIcon icon,
                                 DialogButtons buttons = DialogButtons::Ok,
                                 DialogAnswer defaultAnswer = DialogAnswer::Ok) = 0;
    // Empty when the operator cancels.
    virtual std::optional<std::string> OpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> SaveFile(const FileDialogRequest& request) = 0;
};

// The installed implementation; StderrDialogs until something else is installed.
Dialogs& GetDialogs();
// Installs `dialogs` (not owned); nullptr restores the default.
void SetDialogs(Dialogs* dialogs);

// Shorthands for the two standard boxes.
void ShowError(const std::string& text);  // "Erro", error icon
void ShowWarning(const std::string& text,
                 DialogIcon icon = DialogIcon::Information);  // "Aviso"

// Prints "title: text" on stderr and answers the default; file dialogs answer nothing.
class StderrDialogs : public Dialogs {
  public:
    DialogAnswer Message(const std::string& title, const std::string& text, DialogIcon icon,
                         DialogButtons buttons, DialogAnswer defaultAnswer) override;
    std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
};

// Keeps what was shown and answers from a script (then the default answer). Thread-safe.
class RecordingDialogs : public Dialogs {
  public:
    struct Shown {
        std::string title;
        std::string text;
        DialogIcon icon;
        DialogButtons buttons;
    };

    DialogAnswer Message(const std::string& title, const std::string& text, DialogIcon icon,
                         DialogButtons buttons, DialogAnswer defaultAnswer) override;
    std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;

    void QueueAnswer(DialogAnswer answer);
    void QueueFile(std::optional<std::string> path);
    std::vector<Shown> Messages() const;
    std::vector<FileDialogRequest> FileRequests() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::vector<FileDialogRequest> fileRequests_;
    std::deque<DialogAnswer> answers_;
    std::deque<std::optional<std::string>> files_;
};

// Installs a recorder for the lifetime of the object (tests).
class ScopedDialogs {
  public:
    explicit ScopedDialogs(Dialogs& dialogs) { SetDialogs(&dialogs); }
    ~ScopedDialogs() { SetDialogs(nullptr); }
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;
};

}  // namespace orbidex
