#pragma once
// The Qt side of the platform: message boxes and file dialogs on the user-interface thread,
// the settings store on QSettings and the beep.
#include <QSettings>
#include <functional>
#include <mutex>

#include "platform/dialogs.h"
#include "platform/settings.h"

namespace orbidex {

// Runs every box and file dialog on the user-interface thread; a call from another thread
// waits for the operator's answer. Never call it while holding the link lock.
class QtDialogs : public Dialogs {
  public:
    DialogAnswer Message(const std::string& title, const std::string& text, DialogIcon icon,
                         DialogButtons buttons, DialogAnswer defaultAnswer) override;
    std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
};

// One box at a time: the next box QtDialogs shows (on the user-interface thread) is a question
// that only waits for work to end, and gives way when another box comes up or when
// DismissWaitingQuestion() is called; `dismissed` runs then and the box answers its default.
void MarkNextQuestionDismissible(std::function<void()> dismissed);
void DismissWaitingQuestion();
// Forgets a mark no box took (another Dialogs was installed).
void ClearDismissibleMark();

// The VCL-style filter "Bitmaps (*.bmp)|*.bmp" as a Qt filter "Bitmaps (*.bmp)".
QString QtFileFilter(const std::string& filter);

// The store under organisation "KESTRA", application "VORNA", group "TR".
class QtSettingsStore : public SettingsStore {
  public:
    QtSettingsStore();
    std::optional<int32_t> ReadInt(const std::string& name) override;
    void WriteInt(const std::string& name, int32_t value) override;

  private:
    std::mutex mutex_;
    QSettings settings_;
};

// Installs QApplication::beep as the platform beep.
void InstallQtBeep();

// Loads Qt's own Brazilian Portuguese texts (the standard buttons, the file dialogs and their
// questions) from Qt's translations folder; false, with a line on stderr, when the file is
// missing (Qt's dialogs then speak English). Call once the application object exists.
bool InstallQtTranslation();

}  // namespace orbidex
