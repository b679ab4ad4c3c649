/*
 * Keeps a map from objectName to window and shows windows through it. The entries are guarded
 * pointers, so a destroyed window reads as null and is treated like a name never registered.
 */
#include "shell/ui/screen_registry.h"

#include <QMap>
#include <QPointer>

#include "shell/ui/screen_window.h"
#include "platform/dialogs.h"

namespace orbidex {
namespace {

QMap<QString, QPointer<QWidget>>& Registry() {
    static QMap<QString, QPointer<QWidget>> registry;
    return registry;
}

}  // namespace

void RegisterScreen(QWidget* window) { Registry()[window->objectName()] = window; }

QWidget* FindScreen(const QString& name) { return Registry().value(name); }

QWidget* ShowScreen(const QString& name, QWidget* owner) {
    QWidget* window = FindScreen(name);
    if (!window) {
        ShowWarning("Tela não disponível nesta versão.");
        return nullptr;
    }
    // The owner is set before show(), because the show event already disables it.
    if (auto* screen = qobject_cast<ScreenWindow*>(window)) screen->SetOwner(owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace orbidex
