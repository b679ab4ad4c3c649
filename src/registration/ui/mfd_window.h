#pragma once
// TfmCadastroMFD ("Cadastro MFD"): the two-step wizard that saves the ".cmfd" file of a replaced
// detail-tape memory and registers it with FS M 207. The owner's CNPJ and IE come from the
// printer. "Cadastrar" reports OK to the opener when the printer accepted the registration.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "registration/mfd_data.h"
#include "registration/ui/wizard_parts.h"

namespace orbidex {

class TfmCadastroMFD : public WizardWindow, public AuthorisedCompanyFields {
    Q_OBJECT
  public:
    explicit TfmCadastroMFD(QWidget* mainWindow);
    // Hidden while still whole, so its opener hears the end.
    ~TfmCadastroMFD() override { hide(); }

    MfdData Collect() const;
    void ShowData(const MfdData& data);
    int Step() const { return PanelGravaUSR->isHidden() ? 2 : 1; }
    bool Ready() const { return ready_; }

    void btContinuar2Click();
    void btVoltar4Click();
    void btGravarClick();
    void btSairClick();
    void btSalvarDadosClick();
    void btImportarClick();
    void btLimpar1Click();
    void btLimpar2Click();
    void btVerificaCNPJ2Click();
    void edNumAtestadoAutExit();

    // Step 1.
    QWidget* PanelGravaUSR;
    MaskEdit* meCNPJ;
    QLineEdit* edIE;
    MaskEdit* meNSImpr;
    MaskEdit* meNSMFD;
    MaskEdit* edNumLacreMFD;
    QPushButton* btLimpar1;
    QPushButton* btVoltar1;
    QPushButton* btContinuar1;
    // Step 2.
    QWidget* PanelAutorizada;
    // The authorised company's fields: AuthorisedCompanyFields.
    QLabel* LabelCPF;
    MaskEdit* meCPFTecnico;
    QPushButton* btSalvarDados;
    QPushButton* btLimpar2;
    QPushButton* btVoltar2;
    // Below the panels.
    QPushButton* btGravar;
    QPushButton* btSair;
    QPushButton* btImportar;
    QLabel* lbAguarde;

    ReasonDialog* fmCadastroMFD_motivo;

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    void ShowStep(int step, QWidget* focus);
    void SetTechnicianShown(bool shown);
    void SetWorking(bool working);

    QWidget* mainWindow_;
    bool ready_ = false;
};

}  // namespace orbidex
