#pragma once
// TfmRelatorios ("Comandos de Relatórios"): the X and Z reports on their workers, the
// configuration management report, the detail-tape memory's capacity and occupancy, and the
// doors to the fiscal-memory and detail-tape readings.
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "shell/ui/screen_window.h"

namespace orbidex {

class Session;

class TfmRelatorios : public ScreenWindow {
    Q_OBJECT
  public:
    TfmRelatorios(Session* session, QWidget* mainWindow);

    void btLXClick();
    void btRZClick();
    void btGerencialConfClick();
    void btLMFClick();
    void btFitaDetalheClick();
    void btSairClick();
    // Reads registers "103" to "106" (on the printer queue) and shows them.
    void RefreshMemoryLabels();
    // Printer work of this screen still running.
    bool Busy() const { return jobs_ > 0; }

    QFrame* PanelRelPC;
    QLabel* Label2;
    QLabel* lbHoraPC;
    QPushButton* btLX;
    QPushButton* btRZ;
    QPushButton* btLMF;
    QPushButton* btFitaDetalhe;
    QPushButton* btGerencialConf;
    QPushButton* btSair;
    QLabel* Label4;
    QLabel* lbCapacidadeMFD;
    QLabel* Label1;
    QLabel* lbOcupacaoMFD;
    QLabel* LabelPH1;
    QLabel* LabelPH2;
    QLabel* LabelPL1;
    QLabel* LabelPL2;
    QLabel* lbAguarde;  // "Aguarde..." while the printer works for this screen
    QLabel* lbResultado;  // how the last report ended: accepted, or the printer's error

  signals:
    // A job of this screen has ended and its results are on screen.
    void jobDone();

  protected:
    void FormShow() override;
    void FormHide() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    template <class Work, class Done>
    void Run(Work work, Done done);
    // The outcome line: cleared when a report starts, and what its replies said at its end.
    void BeginOutcome();
    void ShowOutcome(const QString& report);
    uint64_t outcomeMark_ = 0;

    QPointer<Session> session_;
    int jobs_ = 0;
};

}  // namespace orbidex
