#include "shell/ui/screen_window.h"

#include <QShowEvent>

#include "shared/app_state.h"
#include "platform/dialogs.h"

namespace orbidex {

ScreenWindow::ScreenWindow(QWidget* owner, QPoint offset, const QString& objectName, const QString& caption)
    : QWidget(nullptr), owner_(owner), offset_(offset) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
}

bool ScreenWindow::RequirePrinter() {
    if (App().connected) return true;
    ShowError("Não existe impressora!");
    return false;
}

void ScreenWindow::Finish(bool ok) {
    hide();
    emit finished(ok);
}

void ScreenWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // restored from minimised: not a new show
    if (owner_) {
        owner_->setEnabled(false);
        move(owner_->frameGeometry().topLeft() + offset_);
    }
    FormShow();
    emit shown();
}

void ScreenWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    FormHide();
    if (owner_) owner_->setEnabled(true);
    emit hidden();
}

}  // namespace orbidex
