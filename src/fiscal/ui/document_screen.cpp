/*
 * Locks a document screen's buttons while its printer jobs are pending and restores them
 * afterwards. Run() counts a job in through SetWorking(true) and out through SetWorking(false)
 * before handing over its result, so jobs may overlap.
 */
#include "fiscal/ui/document_screen.h"

namespace orbidex {

QLabel* DocumentScreen::MakeWaitLabel() {
    lbAguarde_ = new QLabel(QStringLiteral("Aguarde..."), this);
    lbAguarde_->setObjectName(QStringLiteral("lbAguarde"));
    lbAguarde_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lbAguarde_->setVisible(false);
    return lbAguarde_;
}

void DocumentScreen::showEvent(QShowEvent* event) {
    if (!lbStatus_) {  // the screen's own layout exists by now
        lbStatus_ = new CommandStatusLine(this);
        AppendBelow(this, lbStatus_);
    }
    ScreenWindow::showEvent(event);
}

void DocumentScreen::SetWorking(bool on) {
    const bool wasBusy = working_ > 0;
    working_ += on ? 1 : -1;
    const bool busy = working_ > 0;
    // Only the first job saves the button states. For two overlapping jobs the count goes 0, 1, 2,
    // 1, 0; saving again at 2 would record the buttons as disabled.
    if (busy && !wasBusy) {
        saved_.clear();
        for (QPushButton* button : findChildren<QPushButton*>()) {
            saved_.emplace_back(button, button->isEnabled());
            button->setEnabled(false);
        }
    } else if (!busy && wasBusy) {
        // A button destroyed during the work has left a null QPointer and is skipped.
        for (auto& [button, enabled] : saved_)
            if (button) button->setEnabled(enabled);
        saved_.clear();
    }
    if (lbAguarde_) lbAguarde_->setVisible(busy);
}

}  // namespace orbidex
