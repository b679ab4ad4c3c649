/*
 * Implements the program's dialogs, settings, beep and dialog translation with Qt. Dialogs may be
 * asked for on any thread: they run on the user-interface thread while the caller waits, and after
 * a shutdown request they return at once without a box. One question at a time can be marked to
 * give way; its callback waits in file-wide state until the next message box takes it, and a
 * dismissal runs it and closes that box. The settings store takes a lock around each read and
 * write.
 */
#include "app/ui/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QSpacerItem>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTranslator>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/beep.h"
#include "platform/shutdown.h"
#include "shell/ui/screen_window.h"

namespace orbidex {
namespace {

// Runs `work` on the user-interface thread and waits for it.
template <typename Work>
void OnUiThread(Work work) {
    QCoreApplication* app = QCoreApplication::instance();
    // The direct call is required, not just quicker: a blocking queued call to one's own thread
    // would wait for itself for ever. Without an application object the work also runs in place.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Returns only after the work has run, which is why callers may capture their locals by
    // reference. A caller must not hold a lock that the user-interface thread needs.
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

QString Text(const std::string& text) {
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QMessageBox::Icon BoxIcon(DialogIcon icon) {
    switch (icon) {
        case DialogIcon::Information:
            return QMessageBox::Information;
        case DialogIcon::Warning:
            return QMessageBox::Warning;
        case DialogIcon::Error:
            return QMessageBox::Critical;
        case DialogIcon::Question:
            return QMessageBox::Question;
        case DialogIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton BoxButton(DialogAnswer answer) {
    switch (answer) {
        case DialogAnswer::Ok:
            return QMessageBox::Ok;
        case DialogAnswer::Cancel:
            return QMessageBox::Cancel;
        case DialogAnswer::Yes:
            return QMessageBox::Yes;
        case DialogAnswer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons BoxButtons(DialogButtons buttons) {
    switch (buttons) {
        case DialogButtons::Ok:
            return QMessageBox::Ok;
        case DialogButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case DialogButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case DialogButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Maps the box's result back. A dismissed box ends with NoButton, which matches no case and so
// yields the fallback.
DialogAnswer Answer(int button, DialogAnswer fallback) {
    switch (button) {
        case QMessageBox::Ok:
            return DialogAnswer::Ok;
        case QMessageBox::Cancel:
            return DialogAnswer::Cancel;
        case QMessageBox::Yes:
            return DialogAnswer::Yes;
        case QMessageBox::No:
            return DialogAnswer::No;
        default:
            return fallback;
    }
}

// Chooses the answer that starts nothing: No where there is no Cancel, Cancel where there is one.
DialogAnswer QuietAnswer(DialogButtons buttons) {
    switch (buttons) {
        case DialogButtons::Ok:
            return DialogAnswer::Ok;
        case DialogButtons::YesNo:
            return DialogAnswer::No;
        case DialogButtons::OkCancel:
        case DialogButtons::YesNoCancel:
            return DialogAnswer::Cancel;
    }
    return DialogAnswer::Cancel;
}

// Folder "." and name "a.bmp" give "./a.bmp". A slash already at the end is not doubled, and
// either part may stand alone.
QString InitialPath(const FileDialogRequest& request) {
    QString folder = QString::fromStdString(request.initialFolder);
    if (request.fileName.empty()) return folder;
    if (folder.isEmpty()) return QString::fromStdString(request.fileName);
    if (!folder.endsWith('/')) folder += '/';
    return folder + QString::fromStdString(request.fileName);
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request,
                                         QFileDialog::AcceptMode mode) {
    std::optional<std::string> chosen;
    // An empty result means cancelled as well as shutting down; callers can't tell the two apart.
    if (ShuttingDown()) return chosen;
    OnUiThread([&] {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                           InitialPath(request), QtFileFilter(request.filter));
        dialog.setAcceptMode(mode);
        // Room for the caption and the list's columns (name, size, type, date) whole.
        dialog.resize(QSize(820, 480).expandedTo(QSize(TitleWidth(dialog.windowTitle()), 0)));
        // Opening accepts only a file that exists; saving must also accept a new name.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            // As the system writes paths: a Windows user reads C:\Users\..., not C:/Users/...
            chosen = QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
    });
    return chosen;
}

// Two stages share these variables: gMarkNext and gNextOnDismissed wait for the next box,
// gWaitingQuestion and gOnDismissed belong to the box on screen. No lock guards them, so they are
// for the user-interface thread only.
bool gMarkNext = false;
std::function<void()> gOnDismissed;
std::function<void()> gNextOnDismissed;
QPointer<QMessageBox> gWaitingQuestion;

}  // namespace

void MarkNextQuestionDismissible(std::function<void()> dismissed) {
    gMarkNext = true;
    gNextOnDismissed = std::move(dismissed);
}

// Withdraws a mark that no box has taken. A question already on screen keeps its callback.
void ClearDismissibleMark() {
    gMarkNext = false;
    gNextOnDismissed = nullptr;
}

void DismissWaitingQuestion() {
    if (!gWaitingQuestion) return;
    QPointer<QMessageBox> box = gWaitingQuestion;
    // The shared state is emptied before the callback runs, so a call that leads back here finds
    // nothing left to dismiss.
    gWaitingQuestion = nullptr;
    // Runs before the box ends, so the asker's flag is set by the time its Message call returns.
    if (auto dismissed = std::exchange(gOnDismissed, nullptr)) dismissed();
    box->done(QMessageBox::NoButton);
}

DialogAnswer QtDialogs::Message(const std::string& title, const std::string& text, DialogIcon icon,
                                DialogButtons buttons, DialogAnswer defaultAnswer) {
    // Once the operator chose to leave, no box holds the exit up: the text goes to stderr and
    // a question gets the answer that does nothing more.
    if (ShuttingDown()) {
        std::fprintf(stderr, "orbidex: %s: %s\n", title.c_str(), text.c_str());
        return QuietAnswer(buttons);
    }
    DialogAnswer answer = defaultAnswer;
    OnUiThread([&] {
        // A question that only waits for work to end gives way to the box the work brings.
        DismissWaitingQuestion();
        QMessageBox box(BoxIcon(icon), Text(title), Text(text), BoxButtons(buttons),
                        QApplication::activeWindow());
        box.setDefaultButton(BoxButton(defaultAnswer));
        // Wide enough for its title whole ("Aviso — Orbidex"), however short its text.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(TitleWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                          QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
        if (gMarkNext) {
            // Lowered before exec, or a second box opened while this one is up would be marked as
            // well.
            gMarkNext = false;
            gOnDismissed = std::exchange(gNextOnDismissed, nullptr);
            gWaitingQuestion = &box;
        }
        // exec runs a nested event loop, so another thread's message can arrive and dismiss this
        // box. Its own exec then returns only after the newer box, nested inside it, has ended.
        answer = Answer(box.exec(), defaultAnswer);
        // Cleared only if this box is still the waiting one; a dismissal may have emptied the
        // state, or a later question taken it. The pointer must not outlast the box, which is a
        // local.
        if (gWaitingQuestion == &box) {
            gWaitingQuestion = nullptr;
            gOnDismissed = nullptr;
        }
    });
    return answer;
}

std::optional<std::string> QtDialogs::OpenFile(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogs::SaveFile(const FileDialogRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptSave);
}

QString QtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Reads the parts in pairs; a last part without a partner is ignored, and an empty filter
    // gives an empty result.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed().replace(';', ' ');
        if (!description.endsWith(')')) description += " (" + patterns + ")";
        filters << description;
    }
    return filters.join(QStringLiteral(";;"));
}

QtSettingsStore::QtSettingsStore() : settings_(QStringLiteral("KESTRA"), QStringLiteral("VORNA")) {}

// A missing key and a value that is no integer both come back empty, so the caller supplies the
// default. The name "HorarioVerao" is looked up as "TR/HorarioVerao".
std::optional<int32_t> QtSettingsStore::ReadInt(const std::string& name) {
    std::lock_guard lock(mutex_);
    const QString key = QStringLiteral("TR/") + QString::fromStdString(name);
    if (!settings_.contains(key)) return std::nullopt;
    bool ok = false;
    const int value = settings_.value(key).toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

void QtSettingsStore::WriteInt(const std::string& name, int32_t value) {
    std::lock_guard lock(mutex_);
    settings_.setValue(QStringLiteral("TR/") + QString::fromStdString(name), value);
    // Writes the change out now instead of leaving it to Qt's own later moment.
    settings_.sync();
}

void InstallQtBeep() {
    // Queued from other threads: a beep is never worth waiting for.
    SetBeepHook([] {
        // Looked up at each beep, not when the hook is installed, so a beep without an application
        // object does nothing.
        QCoreApplication* app = QCoreApplication::instance();
        if (app)
            QMetaObject::invokeMethod(
                app, [] { QApplication::beep(); }, Qt::AutoConnection);
    });
}

// Needs the application object to exist. Calling it again is harmless: it reports true while the
// first translator lives.
bool InstallQtTranslation() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // One translator for the process, installed once; the application's own texts are
    // Portuguese already, whatever the system's locale says.
    static QPointer<QTranslator> translator;
    if (translator) return true;
    auto loaded = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // On failure the unique_ptr frees the translator and the static pointer stays null, so a later
    // call tries again.
    if (!loaded->load(QStringLiteral("qtbase_pt_BR"), folder)) {
        std::fprintf(stderr,
                     "orbidex: %s/qtbase_pt_BR.qm not found; Qt's dialogs stay in English\n",
                     qUtf8Printable(folder));
        return false;
    }
    translator = loaded.release();
    // The application now owns the translator; when it is destroyed the QPointer falls back to
    // null.
    translator->setParent(app);
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace orbidex
