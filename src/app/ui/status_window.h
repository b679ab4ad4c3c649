#pragma once
// TfmStatus ("Status Fiscais"): the 23 status lights and the owner's identifiers, read once
// each time the screen is shown. The reads run on the shared printer job queue so the window
// stays responsive. A printer that does not answer leaves no old reading on screen: the
// values are cleared, lbAviso says so and "Ler Impr." shows to read again.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "session/status_screen.h"

namespace orbidex {

class TfmStatus : public QWidget {
    Q_OBJECT
  public:
    explicit TfmStatus(QWidget* mainWindow);
    ~TfmStatus() override;

    void btLerImprClick();
    void btSairClick();
    // Shows a reading (the worker's result, on the user-interface thread).
    void ShowReading(const StatusReading& reading);
    bool Reading() const { return reading_; }

    std::array<QLabel*, kStatusLightCount> leds{};    // Led01 ... LedModoBuffering
    std::array<QLabel*, kStatusLightCount> labels{};  // their captions
    QLabel* lbGabinete;
    QLabel* lbBateria;
    QLabel* lbModoBuffering;
    QLabel* lbCNPJ;
    QLabel* lbIE;
    QLabel* lbIM;
    QLabel* lbUltCOO;
    QLabel* lbDataUltRegMF;
    QLabel* lbAviso;  // "Aguarde...", or why the reading is missing or incomplete
    QPushButton* btLerImpr;
    QPushButton* btSair;

  signals:
    void readingShown();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void FormShow();
    void FormHide();
    void SetLight(size_t index, bool on);
    void ClearReading();

    QPointer<QWidget> mainWindow_;
    bool reading_ = false;
};

}  // namespace orbidex
