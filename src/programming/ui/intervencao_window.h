#pragma once
// TfmIntervencao ("Intervenção Técnica"): the printer and PC clocks, the clock adjustment, and
// after it clearing parts of the programming, the ECF number, the transport mode and the MFD
// registration (programming/intervencao.h). Printer work goes on the printer job queue.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "shell/ui/screen_window.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

class Session;

class TfmIntervencao : public ScreenWindow {
    Q_OBJECT
  public:
    TfmIntervencao(Session* session, QWidget* mainWindow);

    // Handlers.
    void btAjusteRelogioClick();
    void btLimparConfClick();
    void btNumECFClick();
    void btModoTransporteClick();
    void btCadastroMFDClick();
    void meNumECFExit();
    void btSairClick() { hide(); }

    bool ClockAdjusted() const { return clockAdjusted_; }
    // Work queued from this screen that has not reported back yet.
    int PendingJobs() const { return pendingJobs_; }

    QLabel* lbHoraPC;
    QLabel* lbHoraImpr;
    QLabel* lbDiferenca;
    QCheckBox* cbLimparAliq;
    QCheckBox* cbLimparFP;
    QCheckBox* cbLimparCNFNV;
    QCheckBox* cbLimparRG;
    QCheckBox* cbLimparNumECF;
    QCheckBox* cbLimparCliche;
    QCheckBox* cbTodos;
    QPushButton* btLimparConf;
    QPushButton* btAjusteRelogio;
    MaskEdit* meNumECF;
    QPushButton* btNumECF;
    QLabel* lbModoTransporte;
    QLabel* lbUF;
    QComboBox* comboUF;
    QPushButton* btModoTransporte;
    QPushButton* btCadastroMFD;
    QPushButton* btSair;

  signals:
    // A job of this screen reported back (tests wait on it).
    void jobDone();

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    // The guard of every action button: a printer, and (for all but the clock) an adjustment.
    bool ActionAllowed(bool needsAdjustment);
    void SetTransportOffered(bool offered);
    void ShowStatusLine();
    template <class Work, class Done>
    void Job(Work work, Done done);

    QPointer<Session> session_;
    bool clockAdjusted_ = false;
    bool transportOffered_ = false;
    int pendingJobs_ = 0;
};

}  // namespace orbidex
