#pragma once
// TfmSensores ("Teste de Sensores e Acionamentos"): a live view of the printer's sensors while
// ThreadSensores polls, with the drawer and guillotine buttons. Detection is suspended while
// the screen is shown.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <memory>

#include "shell/ui/screen_window.h"
#include "shell/ui/session.h"
#include "fiscal/sensors.h"

namespace orbidex {

class TfmSensores : public ScreenWindow {
    Q_OBJECT
  public:
    TfmSensores(Session* session, QWidget* mainWindow);
    ~TfmSensores() override;

    void btGavetaClick();
    void btGuilhotClick();
    void btSairClick();
    // Stops ThreadSensores and resumes detection (hide, exit).
    void StopWatch();
    bool Polling() const { return watch_ != nullptr; }
    int Polls() const { return polls_; }
    // The cheque-unit labels follow the model (detection's cheque controls).
    void SetChequeLabels(bool enabled);
    void ShowStates(const std::array<uint8_t, 14>& nibbles);
    // A poll the printer did not answer: the lights keep their state and lbMSG says so.
    void ShowSilence();
    void ShowDrawerResult(bool answered);
    void ShowCutResult(const std::string& failure);

    QGroupBox* frSensores;
    std::array<QLabel*, kSensorCount> leds{};
    std::array<QLabel*, kSensorCount> labels{};
    QLabel* lbTampaOKI;
    QLabel* lbCheque;
    QLabel* lbAutenticacao;
    QLabel* lbGabinete;
    QLabel* lbMSG;  // the printer's silence, one line under the lights
    QPushButton* btGaveta;
    QPushButton* btGuilhot;
    QPushButton* btSair;

  signals:
    void statesShown();
    void silenceShown();
    void cutShown();

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    QPointer<Session> session_;
    void SetLed(size_t index, bool lit);
    void SuspendDetection(bool suspended);

    std::unique_ptr<SensorWatch> watch_;
    int polls_ = 0;
};

}  // namespace orbidex
