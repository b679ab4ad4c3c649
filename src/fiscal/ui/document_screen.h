#pragma once
// The frame shared by the console's document screens: a ScreenWindow whose printer work runs
// on the printer job queue while "Aguarde..." shows and the screen's buttons are disabled.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "shell/ui/screen_window.h"
#include "shell/ui/printer_job.h"

namespace orbidex {

class DocumentScreen : public ScreenWindow {
    Q_OBJECT
  public:
    using ScreenWindow::ScreenWindow;

    // True while printer work of this screen is queued or running.
    bool Working() const { return working_ > 0; }

  signals:
    void workDone();

  protected:
    // Call once the controls exist: adds the "Aguarde..." line at the bottom of `layout`.
    QLabel* MakeWaitLabel();

    // Runs `work` on the printer queue, then `done(result)` on the user-interface thread.
    template <class Work, class Done>
    void Run(Work work, Done done) {
        SetWorking(true);
        RunPrinterJob(this, std::move(work),
                      [this, done = std::move(done)](auto&&... result) mutable {
                          SetWorking(false);
                          done(std::forward<decltype(result)>(result)...);
                          emit workDone();
                      });
    }

  private:
    void SetWorking(bool on);

    int working_ = 0;
    std::vector<std::pair<QPointer<QPushButton>, bool>> saved_;  // enabled before the work
    QLabel* lbAguarde_ = nullptr;
};

}  // namespace orbidex
