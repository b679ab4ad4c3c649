#pragma once
// TfmGravaUSR ("Gravação do Usuário"): the four-step owner-data wizard. "Gravar" records the
// owner in the fiscal memory; "Salvar Dados" and "Importar Dados" write and read the ".usr"
// file. Closing after a recording reports OK to the opener (finished(true)); every other way
// out reports not OK.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "registration/owner_data.h"
#include "registration/ui/wizard_parts.h"

namespace orbidex {

// Asked before "Gravar" records the owner: the fiscal memory keeps it for good.
inline constexpr const char* kOwnerRecordQuestion =
    "Os dados do usuário serão gravados na memória fiscal da impressora.\r\nEsta gravação é "
    "permanente e não pode ser desfeita nem corrigida.\r\n\r\nGravar o usuário agora?";

class TfmGravaUSR : public WizardWindow, public AuthorisedCompanyFields {
    Q_OBJECT
  public:
    explicit TfmGravaUSR(QWidget* mainWindow);
    // Hidden while still whole, so its opener hears the end.
    ~TfmGravaUSR() override { hide(); }

    // The fields as the screen holds them, and back.
    OwnerData Collect() const;
    void ShowData(const OwnerData& data);
    bool ManualEntry() const { return manualEntry_; }
    // The step shown (1 to 4).
    int Step() const;
    // The MFD serial read that starts with every opening has come back.
    bool Ready() const { return ready_; }

    // Handlers.
    void btContinuar2Click(int fromStep);
    void btVoltar4Click(int fromStep);
    void PanelUsuarioEnter();
    void meCNPJExit();
    void btVerificaCNPJClick(MaskEdit* field);
    void meNCasasValoresChange();
    void meNCasasQtdesChange();
    void cbModoTransporteClick();
    void comboUFChange();
    void btLimpar1Click();
    void btLimpar2Click();
    void btLimpar4Click();
    void btLimpar5Click();
    void btGravarClick();
    void btSairClick();
    void btSalvarDadosClick();
    void btImportarClick();

    // Step 1.
    QWidget* PanelGravaUSR;
    MaskEdit* meCNPJ;
    QPushButton* btVerificaCNPJ;
    QLineEdit* edIE;
    QLineEdit* edIM;
    MaskEdit* meNCasasValores;
    MaskEdit* meNCasasQtdes;
    QLabel* lbCalculo;
    QRadioButton* rbArredondamento;
    QRadioButton* rbTruncamento;
    MaskEdit* meNSImpr;
    MaskEdit* meNSMFD;
    QLabel* lbOffline1;
    QLabel* lbOffline2;
    MaskEdit* meCodGT;
    QCheckBox* cbModoTransporte;
    QLabel* lbUF;
    QComboBox* comboUF;
    QCheckBox* cbModoBuffering;
    MaskEdit* meDescMoeda;
    QPushButton* btLimpar1;
    QPushButton* btContinuar1;
    // Step 2.
    QWidget* PanelUsuario;
    QLineEdit* edRazaoSocialUsuario;
    QLineEdit* edNomeFantasiaUsuario;
    MaskEdit* meTelefoneUsuario;
    QLineEdit* edEnderecoComUsuario;
    QLineEdit* edNumComplUsuario;
    QLineEdit* edMunicipioUsuario;
    QLineEdit* edUFUsuario;
    MaskEdit* meCEPUsuario;
    QLineEdit* edNomeRespUsuario;
    MaskEdit* meCPFRespUsuario;
    QLineEdit* edEMAILUsuario;
    QLineEdit* edModeloImpr;
    MaskEdit* meVersaoSB;
    MaskEdit* edNumLacreExt;
    MaskEdit* edNumLacreFW;
    MaskEdit* edNumLacreMFD;
    QPushButton* btLimpar2;
    QPushButton* btVoltar2;
    QPushButton* btContinuar2;
    // Step 3.
    QWidget* PanelAutorizada;
    // The authorised company's fields: AuthorisedCompanyFields.
    QPushButton* btLimpar4;
    QPushButton* btVoltar3;
    QPushButton* btContinuar3;
    // Step 4.
    QWidget* PanelEmitente;
    QLineEdit* edRazaoSocialEmit;
    QLineEdit* edNumNF;
    MaskEdit* meDataEmissao;
    QLineEdit* edSerieNF;
    MaskEdit* meCNPJEmit;
    QPushButton* btVerificaCNPJ3;
    QLineEdit* edIEEmit;
    MaskEdit* meValorNF;
    QPushButton* btSalvarDados;
    QPushButton* btLimpar5;
    QPushButton* btVoltar4;
    // Below the panels.
    QPushButton* btGravar;
    QPushButton* btSair;
    QPushButton* btImportar;
    QLabel* lbAguarde;

    ReasonDialog* fmGravaUSR_motivo;

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    void BuildStep1();
    void BuildStep2();
    void BuildStep3();
    void BuildStep4();
    void ShowStep(int step, QWidget* focus);
    void GoTo(const WizardStop& stop);
    void ApplyMfdSerial(const std::optional<std::string>& serial);
    void SetWorking(bool working);

    QWidget* mainWindow_;
    bool manualEntry_ = false;
    bool ready_ = false;
};

}  // namespace orbidex
