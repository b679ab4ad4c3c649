#pragma once
// The frame shared by the console's document screens: a ScreenWindow whose printer work runs
// on the printer job queue while "Aguarde..." shows and the screen's buttons are disabled.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "fiscal/ui/command_status.h"
#include "shell/ui/printer_job.h"
#include "shell/ui/screen_window.h"

namespace orbidex {

class DocumentScreen : public ScreenWindow {
    Q_OBJECT
  public:
    using ScreenWindow::ScreenWindow;

    // True while printer work of this screen is queued or running.
    bool Working() const { return working_ > 0; }
    // The result of the last action ("Comando aceito." or the printer's error); null until
    // the screen is first shown.
    CommandStatusLine* StatusLine() const { return lbStatus_; }

  signals:
    void workDone();

  protected:
    // Call once the controls exist: adds the "Aguarde..." line at the bottom of `layout`.
    QLabel* MakeWaitLabel();

    // Runs `work` on the printer queue, then `done(result)` on the user-interface thread.
    template <class Work, class Done>
    void Run(Work work, Done done) {
        SetWorking(true);
        if (lbStatus_) lbStatus_->Begin();
        RunPrinterJob(this, std::move(work),
                      [this, done = std::move(done)](auto&&... result) mutable {
                          SetWorking(false);
                          if (lbStatus_) lbStatus_->End();
                          done(std::forward<decltype(result)>(result)...);
                          emit workDone();
                      });
    }

    void showEvent(QShowEvent* event) override;

  private:
    void SetWorking(bool on);

    CommandStatusLine* lbStatus_ = nullptr;
    int working_ = 0;
    std::vector<std::pair<QPointer<QPushButton>, bool>> saved_;  // enabled before the work
    QLabel* lbAguarde_ = nullptr;
};

}  // namespace orbidex
