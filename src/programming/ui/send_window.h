#pragma once
// TfmProgramacao ("Iniciação da Impressora"): programs the printer from a configuration file
// in one run (programming/send_run.h). The run goes on the printer job queue; the screen shows
// its progress and hands the owner-data step to the "fmGravaUSR" screen.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

#include "shell/ui/screen_window.h"
#include "platform/ui/mask_edit.h"
#include "programming/send_run.h"

namespace orbidex {

class Session;

// Asked before a run starts: it clears the printer's programming first.
inline constexpr const char* kSendQuestion =
    "A iniciação apaga toda a programação atual da impressora (alíquotas, formas de pagamento, "
    "relatórios gerenciais, totalizadores não fiscais e demais opções) antes de enviar a do "
    "arquivo.\r\nA programação apagada não pode ser recuperada.\r\n\r\nContinuar a iniciação?";

class TfmProgramacao : public ScreenWindow {
    Q_OBJECT
  public:
    // `mainWindow` (may be null in tests) gives the clock timer, the daylight-saving box and
    // the status line.
    TfmProgramacao(Session* session, QWidget* mainWindow);
    ~TfmProgramacao() override;

    // Handlers.
    void btOpenArqConfClick();
    void btLogotipoClick();
    // "Preparar Logotipo...": any picture made into the logo file of the run.
    void btPrepararLogoClick();
    void btArqBancosClick();
    void btHelpClick();
    void btGravaUSRClick();
    void meNumECFExit();
    void btProcederClick2();
    void btSairClick() { hide(); }

    bool Running() const { return running_; }
    // The options the controls give for a run.
    SendOptions CurrentOptions() const;

    QLineEdit* edArqConf;
    QPushButton* btOpenArqConf;
    MaskEdit* meNumECF;
    QCheckBox* cbIncremento;
    QCheckBox* cbCliche;
    QCheckBox* cbLogotipo;
    QLineEdit* edArqLogotipo;
    QPushButton* btLogotipo;
    QPushButton* btPrepararLogo;
    QCheckBox* cbArqBancos;
    QLineEdit* edArqBancos;
    QPushButton* btArqBancos;
    QCheckBox* cbHorarioVerao;
    QPushButton* btHelp;
    QCheckBox* cbGeraArqConf;
    QLabel* lbHoraPC;
    QLabel* lbMSG;
    QProgressBar* ProgressBar;
    QPushButton* btProceder;
    QPushButton* btSair;
    QPushButton* btGravaUSR;

  signals:
    // The run ended (successfully or not); the screen's buttons are back.
    void runEnded(bool success);

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    class Observer;
    void ApplyChequeModel(bool enabled);
    void OnRunResult(const SendResult& result);
    void AskOwner();
    void EndRun(bool success);

    QPointer<Session> session_;
    std::shared_ptr<Observer> observer_;
    std::shared_ptr<SendRun> run_;
    bool running_ = false;
    int chequeModel_ = -1;  // the model whose cheque rule the bank-table controls follow
};

}  // namespace orbidex
