#pragma once
// TfmAutenticacao: prints an authentication text on a document inserted in the printer and
// waits, with the window live, until the document is inserted or "Cancelar" is pressed.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <memory>
#include <thread>

#include "shell/ui/screen_window.h"
#include "commands/vouchers.h"

namespace orbidex {

// "Frontal (slip)": TR-20T from firmware 01.03.00, and VEGA 3.
bool FrontSlipAvailable(int model, int firmwareVersion);

class TfmAutenticacao : public ScreenWindow {
    Q_OBJECT
  public:
    explicit TfmAutenticacao(QWidget* owner);
    ~TfmAutenticacao() override;

    bool Waiting() const { return waiting_; }
    AuthenticationSide Side() const;

    void btEnviarClick();
    void btSairClick();  // hides, or cancels while waiting
    // Cancels a waiting authentication and waits for the worker (exit).
    void StopWorker();

    QRadioButton* rbAutentRight;
    QRadioButton* rbAutentLeft;
    QRadioButton* rbAutentFront;
    QLineEdit* edTextoAut;
    QPushButton* btEnviar;
    QPushButton* btSair;

  signals:
    void authenticationEnded(bool ok);

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    void ThreadEnded(bool ok);

    std::thread worker_;  // ThreadAutenticacao
    std::shared_ptr<std::atomic<bool>> workerDone_;
    bool waiting_ = false;
};

}  // namespace orbidex
