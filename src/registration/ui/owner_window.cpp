/*
 * Collects the data of a printer's owner over four panels and then either records it on the
 * printer or writes it to a ".usr" file. The panels are built once in the constructor and ShowStep
 * shows one of them at a time. Collect and ShowData move the data between the controls and an
 * OwnerData value, and clearing, importing, saving and recording go through that value. Each
 * opening starts a printer job that reads the MFD serial; its result sets manualEntry_, which
 * unlocks the serial fields, selects where the model comes from and rules out recording. A failed
 * check returns a WizardStop, which GoTo turns into a panel and a focused control.
 */
#include "registration/ui/owner_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <filesystem>

#include "commands/registration.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "registration/owner_recording.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "shell/ui/printer_job.h"

namespace orbidex {
namespace {

// Named for what it holds: the owner's data (not a configuration).
const char* const kUsrTitle = "Dados do Usuário";
const char* const kUsrFilter = "Arquivo de dados do usuário (*.usr)|*.usr";

// Shared by saving, which passes the proposed file name, and importing, which has no name to
// propose.
FileDialogRequest UsrDialog(const std::string& fileName) {
    return RegistrationFileDialog(kUsrTitle, kUsrFilter, "usr", fileName);
}

}  // namespace

TfmGravaUSR::TfmGravaUSR(QWidget* mainWindow)
    : WizardWindow(mainWindow, QPoint(10, -50), QStringLiteral("fmGravaUSR"),
                   QStringLiteral("Gravação do Usuário")),
      mainWindow_(mainWindow) {
    auto* layout = new QVBoxLayout(this);
    // The Build methods assign the control pointers, so they must run before the loop and the
    // connects below, which dereference them.
    BuildStep1();
    BuildStep2();
    BuildStep3();
    BuildStep4();
    // All four panels share one vertical layout. A hidden widget takes no room in a Qt layout, so
    // ShowStep only has to switch visibility.
    for (QWidget* panel : {PanelGravaUSR, PanelUsuario, PanelAutorizada, PanelEmitente})
        layout->addWidget(panel);
    // Added after the panels so that the shared buttons come below whichever step is shown. The
    // returned pointers are kept because SetWorking and the connects need them.
    const WizardBottom bottom =
        AddWizardBottom(this, layout, QStringLiteral("  Gravar"), QStringLiteral(" Sair"));
    btImportar = bottom.btImportar;
    lbAguarde = bottom.lbAguarde;
    btGravar = bottom.btGravar;
    btSair = bottom.btSair;

    // Each text is paired with the code Ask returns for it. btSalvarDadosClick takes 0 as no
    // reason given and stores other codes in a single byte, so a new code must lie between 1 and
    // 255.
    fmGravaUSR_motivo = new ReasonDialog(
        QStringLiteral("fmGravaUSR_motivo"), QStringLiteral("MOTIVO DA GRAVAÇÃO DE USUÁRIO"),
        QStringLiteral("rgMotivoGravaUSR"),
        {{"Primeiro Usuário", 10},
         {"Troca de Usuário", 11},
         {"Erro de cadastro na gravação anterior - CNPJ e/ou IE", 12},
         {"Defeito na iniciação anterior - impressora substituída por uma nova", 13}});
    // The parent gives the dialog an owner that deletes it. The flag must be passed again here,
    // since a plain setParent would turn the dialog into a widget embedded in the wizard.
    fmGravaUSR_motivo->setParent(this, Qt::Dialog);

    // One handler serves the three forward buttons. The number is the step being left, so 2 means
    // going from step 2 to step 3.
    connect(btContinuar1, &QPushButton::clicked, this, [this] { btContinuar2Click(1); });
    connect(btContinuar2, &QPushButton::clicked, this, [this] { btContinuar2Click(2); });
    connect(btContinuar3, &QPushButton::clicked, this, [this] { btContinuar2Click(3); });
    // Here too the number is the step being left, which for these buttons equals the number in
    // their name: btVoltar4 sits on step 4.
    connect(btVoltar2, &QPushButton::clicked, this, [this] { btVoltar4Click(2); });
    connect(btVoltar3, &QPushButton::clicked, this, [this] { btVoltar4Click(3); });
    connect(btVoltar4, &QPushButton::clicked, this, [this] { btVoltar4Click(4); });
    // editingFinished comes when the field loses focus or Enter is pressed, so the GT code is not
    // proposed anew for each typed digit.
    connect(meCNPJ, &QLineEdit::editingFinished, this, &TfmGravaUSR::meCNPJExit);
    connect(btVerificaCNPJ, &QPushButton::clicked, this, [this] { btVerificaCNPJClick(meCNPJ); });
    connect(btVerificaCNPJ2, &QPushButton::clicked, this,
            [this] { btVerificaCNPJClick(meCNPJAut); });
    connect(btVerificaCNPJ3, &QPushButton::clicked, this,
            [this] { btVerificaCNPJClick(meCNPJEmit); });
    // textChanged also fires for text set from code, so decimals that ShowData puts in pass the
    // same check as typed ones.
    connect(meNCasasValores, &QLineEdit::textChanged, this, &TfmGravaUSR::meNCasasValoresChange);
    connect(meNCasasQtdes, &QLineEdit::textChanged, this, &TfmGravaUSR::meNCasasQtdesChange);
    // clicked is emitted for the user's action and not by setChecked, so code that changes the box
    // must also enable or disable the state list itself.
    connect(cbModoTransporte, &QCheckBox::clicked, this, &TfmGravaUSR::cbModoTransporteClick);
    // activated is emitted for a choice by the user and not by setCurrentIndex, so restoring the
    // kept state below does not write the setting again.
    connect(comboUF, &QComboBox::activated, this, &TfmGravaUSR::comboUFChange);
    connect(btLimpar1, &QPushButton::clicked, this, &TfmGravaUSR::btLimpar1Click);
    connect(btLimpar2, &QPushButton::clicked, this, &TfmGravaUSR::btLimpar2Click);
    connect(btLimpar4, &QPushButton::clicked, this, &TfmGravaUSR::btLimpar4Click);
    connect(btLimpar5, &QPushButton::clicked, this, &TfmGravaUSR::btLimpar5Click);
    connect(btGravar, &QPushButton::clicked, this, &TfmGravaUSR::btGravarClick);
    connect(btSair, &QPushButton::clicked, this, &TfmGravaUSR::btSairClick);
    connect(btSalvarDados, &QPushButton::clicked, this, &TfmGravaUSR::btSalvarDadosClick);
    connect(btImportar, &QPushButton::clicked, this, &TfmGravaUSR::btImportarClick);
    // An opener that borrowed the wizard (the send run) gives it back to the main window.
    connect(this, &ScreenWindow::hidden, this, [this] { SetOwner(mainWindow_); });

    // The state list starts at the state kept in the settings.
    const int state = Settings().ReadInt("Estado").value_or(-1);
    // A missing setting arrives as -1, and an index equal to count() is already one past the last
    // entry. Both end as -1, which leaves the list without a selection.
    comboUF->setCurrentIndex(state >= 0 && state < comboUF->count() ? state : -1);
    // Hides the other three panels, which have all been visible candidates in the layout up to
    // this point.
    ShowStep(1, meCNPJ);
}

void TfmGravaUSR::BuildStep1() {
    WizardPanel p = MakeWizardPanel(QStringLiteral("PanelGravaUSR"),
                                    QStringLiteral("Gravação do Usuário na Impressora"),
                                    QStringLiteral("Passo 1/4"));
    PanelGravaUSR = p.panel;
    QWidget* w = p.panel;
    QGridLayout* g = p.grid;
    // The 18 characters are 14 digits and 4 separators. The checks work on digits alone, so the
    // text passes through DigitsOf before CheckCnpj.
    meCNPJ = MakeMaskEdit(w, "meCNPJ", "00.000.000/0000-00;1;",
                          QString::fromLatin1(kEmptyCnpj.data()), 18);
    btVerificaCNPJ = MakeButton(w, "btVerificaCNPJ", QStringLiteral("✔"));
    btVerificaCNPJ->setToolTip(QStringLiteral("Verificar CNPJ"));
    auto* cnpjRow = new QHBoxLayout;
    cnpjRow->addWidget(meCNPJ);
    cnpjRow->addWidget(btVerificaCNPJ);
    cnpjRow->addStretch();
    auto* cnpjBox = new QWidget(w);
    cnpjBox->setLayout(cnpjRow);
    cnpjRow->setContentsMargins(0, 0, 0, 0);
    AddField(g, 0, 0, QStringLiteral("CNPJ:"), cnpjBox);
    edIE = MakeEdit(w, "edIE", 20, true);
    AddField(g, 1, 0, QStringLiteral("IE:"), edIE);
    edIM = MakeEdit(w, "edIM", 20, true);
    AddField(g, 2, 0, QStringLiteral("IM:"), edIM);

    // The starting values 2 and 3 are the same ones the change handlers put back when a digit is
    // not accepted. Change them together.
    meNCasasValores = MakeMaskEdit(w, "meNCasasValores", "0;0;_", QStringLiteral("2"), 1);
    meNCasasQtdes = MakeMaskEdit(w, "meNCasasQtdes", "0;0;_", QStringLiteral("3"), 1);
    auto* decimals = new QHBoxLayout;
    decimals->setContentsMargins(0, 0, 0, 0);
    decimals->addWidget(new QLabel(QStringLiteral("Valor"), w));
    decimals->addWidget(meNCasasValores);
    decimals->addSpacing(12);
    decimals->addWidget(new QLabel(QStringLiteral("Qtde"), w));
    decimals->addWidget(meNCasasQtdes);
    decimals->addStretch();
    auto* decimalsBox = new QWidget(w);
    decimalsBox->setLayout(decimals);
    AddField(g, 3, 0, QStringLiteral("Nº. casas:"), decimalsBox);

    lbCalculo = new QLabel(QStringLiteral("Critério Cálculo:"), w);
    lbCalculo->setObjectName(QStringLiteral("lbCalculo"));
    rbArredondamento = new QRadioButton(QStringLiteral("Arredondamento"), w);
    rbArredondamento->setObjectName(QStringLiteral("rbArredondamento"));
    rbTruncamento = new QRadioButton(QStringLiteral("Truncamento"), w);
    rbTruncamento->setObjectName(QStringLiteral("rbTruncamento"));
    // Radio buttons with the same parent exclude each other, so one of the two stays checked and
    // Collect needs to read only rbTruncamento.
    rbArredondamento->setChecked(true);
    auto* criterion = new QHBoxLayout;
    criterion->setContentsMargins(0, 0, 0, 0);
    criterion->addWidget(rbArredondamento);
    criterion->addWidget(rbTruncamento);
    criterion->addStretch();
    g->addWidget(lbCalculo, 4, 0, Qt::AlignRight | Qt::AlignVCenter);
    g->addLayout(criterion, 4, 1);

    // Both serials start as 20 zeros and locked. ApplyMfdSerial either fills them from the printer
    // or unlocks them for typing.
    meNSImpr =
        MakeMaskEdit(w, "meNSImpr", kShownPrinterSerialMask, QString(20, QLatin1Char('0')), 21);
    meNSMFD = MakeMaskEdit(w, "meNSMFD", kShownMfdSerialMask, QString(20, QLatin1Char('0')), 20);
    meNSImpr->setReadOnly(true);
    meNSMFD->setReadOnly(true);
    lbOffline1 = new QLabel(QStringLiteral("(Digitação manual ativada)"), w);
    lbOffline1->setObjectName(QStringLiteral("lbOffline1"));
    lbOffline2 = new QLabel(QStringLiteral("(Digitação manual ativada)"), w);
    lbOffline2->setObjectName(QStringLiteral("lbOffline2"));
    // Shown by ApplyMfdSerial only while the serials have to be typed by hand.
    for (QLabel* l : {lbOffline1, lbOffline2}) {
        l->setStyleSheet(QStringLiteral("color: red;"));
        l->hide();
    }
    AddField(g, 5, 0, QStringLiteral("Núm. Série Impr:"), meNSImpr);
    g->addWidget(lbOffline1, 5, 2);
    AddField(g, 6, 0, QStringLiteral("Núm. Série MFD:"), meNSMFD);
    g->addWidget(lbOffline2, 6, 2);

    meCodGT = MakeMaskEdit(w, "meCodGT", ">CCCCCCCCCC;0;_",
                           QString::fromLatin1(kDefaultGtCode.data(), kDefaultGtCode.size()), 10);
    AddField(g, 7, 0, QStringLiteral("Codific. GT:"), meCodGT);

    cbModoTransporte = new QCheckBox(QStringLiteral("Modo Transporte"), w);
    cbModoTransporte->setObjectName(QStringLiteral("cbModoTransporte"));
    lbUF = new QLabel(QStringLiteral("UF"), w);
    lbUF->setObjectName(QStringLiteral("lbUF"));
    comboUF = new QComboBox(w);
    comboUF->setObjectName(QStringLiteral("comboUF"));
    // The position in this list is what is kept in the "Estado" setting and passed on as
    // transportState. Reordering kTransportStates would make a kept index point to another state.
    for (const char* uf : kTransportStates) comboUF->addItem(QString::fromLatin1(uf));
    // Matches the unchecked transport box; cbModoTransporteClick keeps the two in step afterwards.
    comboUF->setEnabled(false);
    lbUF->setEnabled(false);
    auto* transport = new QHBoxLayout;
    transport->setContentsMargins(0, 0, 0, 0);
    transport->addWidget(cbModoTransporte);
    transport->addSpacing(12);
    transport->addWidget(lbUF);
    transport->addWidget(comboUF);
    transport->addStretch();
    g->addLayout(transport, 8, 1, 1, 2);

    cbModoBuffering = new QCheckBox(QStringLiteral("Habilita modo pré-venda"), w);
    cbModoBuffering->setObjectName(QStringLiteral("cbModoBuffering"));
    // FormShow decides on each opening whether this box appears. Collect reads it even while it is
    // hidden.
    cbModoBuffering->hide();
    g->addWidget(cbModoBuffering, 9, 1, 1, 2);
    meDescMoeda = MakeMaskEdit(w, "meDescMoeda", "CC;0;_", QString(), 2);
    meDescMoeda->setText(QString::fromLatin1(kOwnerCurrencySymbol.data(), 2));
    meDescMoeda->setEnabled(false);
    meDescMoeda->hide();
    g->setColumnStretch(3, 1);

    btLimpar1 = MakeButton(w, "btLimpar1", QStringLiteral("Limpar"));
    btContinuar1 = MakeButton(w, "btContinuar1", QStringLiteral("Continuar"));
    p.buttons->addWidget(btLimpar1);
    p.buttons->addWidget(btContinuar1);
}

void TfmGravaUSR::BuildStep2() {
    WizardPanel p = MakeWizardPanel(QStringLiteral("PanelUsuario"),
                                    QStringLiteral("Dados do Usuário da Impressora"),
                                    QStringLiteral("Passo 2/4"));
    PanelUsuario = p.panel;
    QWidget* w = p.panel;
    QGridLayout* g = p.grid;
    edRazaoSocialUsuario = MakeEdit(w, "edRazaoSocialUsuario", 50);
    AddField(g, 0, 0, QStringLiteral("Razão Social"), edRazaoSocialUsuario, 3);
    edNomeFantasiaUsuario = MakeEdit(w, "edNomeFantasiaUsuario", 50);
    AddField(g, 1, 0, QStringLiteral("Nome Fantasia"), edNomeFantasiaUsuario, 3);
    edEnderecoComUsuario = MakeEdit(w, "edEnderecoComUsuario", 50);
    AddField(g, 2, 0, QStringLiteral("Endereço Com."), edEnderecoComUsuario, 3);
    edNumComplUsuario = MakeEdit(w, "edNumComplUsuario", 20);
    AddField(g, 3, 0, QStringLiteral("Núm/Compl"), edNumComplUsuario);
    meTelefoneUsuario = MakeMaskEdit(w, "meTelefoneUsuario", "(00)#########;1; ", QString(), 13);
    auto* phone = new QHBoxLayout;
    phone->setContentsMargins(0, 0, 0, 0);
    phone->addWidget(meTelefoneUsuario);
    auto* optional = new QLabel(QStringLiteral("(Opcional)"), w);
    phone->addWidget(optional);
    auto* phoneBox = new QWidget(w);
    phoneBox->setLayout(phone);
    AddField(g, 3, 2, QStringLiteral("Tel"), phoneBox);
    edMunicipioUsuario = MakeEdit(w, "edMunicipioUsuario", 30);
    AddField(g, 4, 0, QStringLiteral("Município"), edMunicipioUsuario);
    edUFUsuario = MakeEdit(w, "edUFUsuario", 2, true);
    AddField(g, 4, 2, QStringLiteral("UF"), edUFUsuario);
    meCEPUsuario =
        MakeMaskEdit(w, "meCEPUsuario", "00000-000;1;_", QString::fromLatin1(kEmptyCep.data()), 9);
    AddField(g, 5, 0, QStringLiteral("CEP"), meCEPUsuario);
    edNomeRespUsuario = MakeEdit(w, "edNomeRespUsuario", 50);
    AddField(g, 6, 0, QStringLiteral("Nome (Resp./\nProcurador)"), edNomeRespUsuario, 3);
    meCPFRespUsuario = MakeMaskEdit(w, "meCPFRespUsuario", "000.000.000-00;1;_",
                                    QString::fromLatin1(kEmptyCpf.data()), 14);
    AddField(g, 7, 0, QStringLiteral("CPF (Resp./\nProcurador)"), meCPFRespUsuario);
    // Neither shown nor placed in the grid, but Collect and ShowData carry its text, so an e-mail
    // held in OwnerData survives the trip through the controls.
    edEMAILUsuario = MakeEdit(w, "edEMAILUsuario", 50);
    edEMAILUsuario->hide();

    auto* printerTitle = new QLabel(QStringLiteral("Dados da Impressora"), w);
    QFont bold = printerTitle->font();
    bold.setBold(true);
    printerTitle->setFont(bold);
    printerTitle->setStyleSheet(QStringLiteral("color: navy;"));
    g->addWidget(printerTitle, 8, 0, 1, 4);
    edModeloImpr = MakeEdit(w, "edModeloImpr", 10);
    // Filled by PanelUsuarioEnter when step 2 appears, from the connected model or from the typed
    // serial.
    edModeloImpr->setReadOnly(true);
    AddField(g, 9, 0, QStringLiteral("Modelo"), edModeloImpr);
    meVersaoSB = MakeMaskEdit(w, "meVersaoSB", "00.00.00;1;_",
                              QString::fromLatin1(kEmptyFirmware.data()), 8);
    // Unlocked together with the serials in ApplyMfdSerial, since without a reading there is no
    // firmware text to show.
    meVersaoSB->setReadOnly(true);
    AddField(g, 9, 2, QStringLiteral("Versão SB."), meVersaoSB);
    edNumLacreExt =
        MakeMaskEdit(w, "edNumLacreExt", "0000000;1;_", QString::fromLatin1(kEmptySeal.data()), 7);
    AddField(g, 10, 0, QStringLiteral("Lacre Externo"), edNumLacreExt);
    edNumLacreFW =
        MakeMaskEdit(w, "edNumLacreFW", "0000000;1;_", QString::fromLatin1(kEmptySeal.data()), 7);
    AddField(g, 10, 2, QStringLiteral("Lacre Firmware"), edNumLacreFW);
    edNumLacreMFD =
        MakeMaskEdit(w, "edNumLacreMFD", "0000000;1;_", QString::fromLatin1(kEmptySeal.data()), 7);
    AddField(g, 11, 0, QStringLiteral("Lacre MFD"), edNumLacreMFD);
    g->setColumnStretch(4, 1);

    btLimpar2 = MakeButton(w, "btLimpar2", QStringLiteral("Limpar"));
    btVoltar2 = MakeButton(w, "btVoltar2", QStringLiteral("Voltar"));
    btContinuar2 = MakeButton(w, "btContinuar2", QStringLiteral("Continuar"));
    p.buttons->addWidget(btLimpar2);
    p.buttons->addWidget(btVoltar2);
    p.buttons->addWidget(btContinuar2);
}

void TfmGravaUSR::BuildStep3() {
    WizardPanel p =
        MakeWizardPanel(QStringLiteral("PanelAutorizada"), QStringLiteral("Dados da Autorizada"),
                        QStringLiteral("Passo 3/4"));
    PanelAutorizada = p.panel;
    QWidget* w = p.panel;
    QGridLayout* g = p.grid;
    // Creates the controls shared with the MFD wizard, among them meCNPJAut, btVerificaCNPJ2 and
    // edRazaoSocialAut, which the constructor and the step changes here rely on. Their data
    // travels through CollectAuthorisedCompany and ShowAuthorisedCompany.
    BuildAuthorisedCompanyFields(w, g);
    g->setColumnStretch(4, 1);

    btLimpar4 = MakeButton(w, "btLimpar4", QStringLiteral("Limpar"));
    btVoltar3 = MakeButton(w, "btVoltar3", QStringLiteral("Voltar"));
    btContinuar3 = MakeButton(w, "btContinuar3", QStringLiteral("Continuar"));
    p.buttons->addWidget(btLimpar4);
    p.buttons->addWidget(btVoltar3);
    p.buttons->addWidget(btContinuar3);
}

void TfmGravaUSR::BuildStep4() {
    WizardPanel p = MakeWizardPanel(
        QStringLiteral("PanelEmitente"),
        QStringLiteral("Dados do Emitente da\nNota Fiscal de Venda ao Cliente Final"),
        QStringLiteral("Passo 4/4"));
    PanelEmitente = p.panel;
    QWidget* w = p.panel;
    QGridLayout* g = p.grid;
    edRazaoSocialEmit = MakeEdit(w, "edRazaoSocialEmit", 50);
    AddField(g, 0, 0, QStringLiteral("Razão Social"), edRazaoSocialEmit, 3);
    edNumNF = MakeEdit(w, "edNumNF", 20);
    AddField(g, 1, 0, QStringLiteral("Num. da NF"), edNumNF);
    // The doubled backslash is one backslash in the mask and makes the 0 after it a fixed
    // character. The year is therefore a fixed "20" plus two typed digits, and the shown text has
    // 10 characters, as in 31/12/2024.
    meDataEmissao = MakeMaskEdit(w, "meDataEmissao", "00/00/2\\000;1;_", QString(), 10);
    AddField(g, 1, 2, QStringLiteral("Data Emissão NF"), meDataEmissao);
    // The series is not offered on screen; it goes into the data as "0" unless ShowData has put in
    // another value.
    edSerieNF = MakeEdit(w, "edSerieNF", 10);
    edSerieNF->setText(QStringLiteral("0"));
    edSerieNF->hide();
    meCNPJEmit = MakeMaskEdit(w, "meCNPJEmit", "00.000.000/0000-00;1;_", QString(), 18);
    btVerificaCNPJ3 = MakeButton(w, "btVerificaCNPJ3", QStringLiteral("✔"));
    btVerificaCNPJ3->setToolTip(QStringLiteral("Verificar CNPJ"));
    auto* cnpj = new QHBoxLayout;
    cnpj->setContentsMargins(0, 0, 0, 0);
    cnpj->addWidget(meCNPJEmit);
    cnpj->addWidget(btVerificaCNPJ3);
    auto* cnpjBox = new QWidget(w);
    cnpjBox->setLayout(cnpj);
    AddField(g, 2, 0, QStringLiteral("CNPJ"), cnpjBox);
    edIEEmit = MakeEdit(w, "edIEEmit", 20);
    AddField(g, 2, 2, QStringLiteral("IE"), edIEEmit);
    meValorNF = MakeMaskEdit(w, "meValorNF", "000.000,00;1;",
                             QString::fromLatin1(kEmptyInvoiceValue.data()), 10);
    AddField(g, 3, 0, QStringLiteral("Valor da Impressora"), meValorNF);
    g->setColumnStretch(4, 1);

    btSalvarDados = MakeButton(w, "btSalvarDados", QStringLiteral("Salvar Dados"));
    btLimpar5 = MakeButton(w, "btLimpar5", QStringLiteral("Limpar"));
    btVoltar4 = MakeButton(w, "btVoltar4", QStringLiteral("Voltar"));
    p.buttons->addWidget(btSalvarDados);
    p.buttons->addWidget(btLimpar5);
    p.buttons->addWidget(btVoltar4);
}

// isHidden tells whether a panel itself was hidden, whereas isVisible would be false for all
// panels while the window is closed. The step is therefore right even before the wizard is shown.
// Step 1 is the answer when no later panel is open.
int TfmGravaUSR::Step() const {
    if (!PanelUsuario->isHidden()) return 2;
    if (!PanelAutorizada->isHidden()) return 3;
    if (!PanelEmitente->isHidden()) return 4;
    return 1;
}

// Every change of step goes through here, so work tied to entering a step belongs in this method.
// A null focus leaves the focus alone.
void TfmGravaUSR::ShowStep(int step, QWidget* focus) {
    QWidget* panels[] = {PanelGravaUSR, PanelUsuario, PanelAutorizada, PanelEmitente};
    // Steps count from 1 and the array from 0: step 3 shows panels[2] and hides the other three.
    for (int i = 0; i < 4; ++i) panels[i]->setVisible(i + 1 == step);
    // Done on each entry, forward, back or through GoTo, because the serial on step 1 may have
    // been retyped since the last time.
    if (step == 2) PanelUsuarioEnter();
    if (focus) focus->setFocus();
    // The panels differ in height, so the window is fitted to the one now shown.
    adjustSize();
}

// Finds the control by its Qt object name, so the names given in the Build methods must match
// those the checks return. Renaming a control on one side only would still open the right step,
// but findChild would give null and no field would get the focus.
void TfmGravaUSR::GoTo(const WizardStop& stop) {
    ShowStep(stop.step,
             findChild<QWidget*>(QString::fromLatin1(stop.control.data(), stop.control.size())));
}

// Reads all four panels whether shown, hidden or disabled, so it gives the complete data from any
// step. It does not validate; callers run the check that fits their action.
OwnerData TfmGravaUSR::Collect() const {
    OwnerData d;
    d.cnpj = S(meCNPJ->Text());
    d.ie = S(edIE->text());
    d.im = S(edIM->text());
    d.valueDecimals = S(meNCasasValores->Text());
    d.quantityDecimals = S(meNCasasQtdes->Text());
    d.truncation = rbTruncamento->isChecked();
    d.printerSerial = S(meNSImpr->Text());
    d.mfdSerial = S(meNSMFD->Text());
    d.gtCode = S(meCodGT->Text());
    d.transportMode = cbModoTransporte->isChecked();
    // The index in kTransportStates, or -1 when none is selected. It is passed on even while
    // transport mode is off.
    d.transportState = comboUF->currentIndex();
    d.preSale = cbModoBuffering->isChecked();
    d.ownerName = S(edRazaoSocialUsuario->text());
    d.tradeName = S(edNomeFantasiaUsuario->text());
    d.phone = S(meTelefoneUsuario->Text());
    d.address = S(edEnderecoComUsuario->text());
    d.number = S(edNumComplUsuario->text());
    d.city = S(edMunicipioUsuario->text());
    d.uf = S(edUFUsuario->text());
    d.cep = S(meCEPUsuario->Text());
    d.responsible = S(edNomeRespUsuario->text());
    d.responsibleCpf = S(meCPFRespUsuario->Text());
    d.email = S(edEMAILUsuario->text());
    d.model = S(edModeloImpr->text());
    d.firmware = S(meVersaoSB->Text());
    d.externalSeal = S(edNumLacreExt->Text());
    d.firmwareSeal = S(edNumLacreFW->Text());
    d.mfdSeal = S(edNumLacreMFD->Text());
    CollectAuthorisedCompany(d);
    d.dealerName = S(edRazaoSocialEmit->text());
    d.invoiceNumber = S(edNumNF->text());
    d.invoiceDate = S(meDataEmissao->Text());
    d.invoiceSeries = S(edSerieNF->text());
    d.dealerCnpj = S(meCNPJEmit->Text());
    d.dealerIe = S(edIEEmit->text());
    d.invoiceValue = S(meValorNF->Text());
    return d;
}

// The counterpart of Collect, except that the serials, model, firmware, transport mode and
// transport state are not written. Those controls keep their content when a step is cleared or a
// file is imported.
void TfmGravaUSR::ShowData(const OwnerData& d) {
    meCNPJ->SetText(Q(d.cnpj));
    edIE->setText(Q(d.ie));
    edIM->setText(Q(d.im));
    meNCasasValores->SetText(Q(d.valueDecimals));
    meNCasasQtdes->SetText(Q(d.quantityDecimals));
    (d.truncation ? rbTruncamento : rbArredondamento)->setChecked(true);
    // Setting the CNPJ from code does not emit editingFinished, so meCNPJExit does not run and the
    // GT code of the data is shown instead of a newly proposed one.
    meCodGT->SetText(Q(d.gtCode));
    cbModoBuffering->setChecked(d.preSale);
    edRazaoSocialUsuario->setText(Q(d.ownerName));
    edNomeFantasiaUsuario->setText(Q(d.tradeName));
    meTelefoneUsuario->SetText(Q(d.phone));
    edEnderecoComUsuario->setText(Q(d.address));
    edNumComplUsuario->setText(Q(d.number));
    edMunicipioUsuario->setText(Q(d.city));
    edUFUsuario->setText(Q(d.uf));
    meCEPUsuario->SetText(Q(d.cep));
    edNomeRespUsuario->setText(Q(d.responsible));
    meCPFRespUsuario->SetText(Q(d.responsibleCpf));
    edEMAILUsuario->setText(Q(d.email));
    edNumLacreExt->SetText(Q(d.externalSeal));
    edNumLacreFW->SetText(Q(d.firmwareSeal));
    edNumLacreMFD->SetText(Q(d.mfdSeal));
    ShowAuthorisedCompany(d);
    edRazaoSocialEmit->setText(Q(d.dealerName));
    edNumNF->setText(Q(d.invoiceNumber));
    meDataEmissao->SetText(Q(d.invoiceDate));
    edSerieNF->setText(Q(d.invoiceSeries));
    meCNPJEmit->SetText(Q(d.dealerCnpj));
    edIEEmit->setText(Q(d.dealerIe));
    meValorNF->SetText(Q(d.invoiceValue));
}

// Brackets each printer job: true before RunPrinterJob and false first thing in the result
// handler. A path that skipped the second call would leave Gravar and Sair disabled.
void TfmGravaUSR::SetWorking(bool working) {
    SetBusy(working);
    lbAguarde->setVisible(working);
    btGravar->setEnabled(!working);
    btSair->setEnabled(!working);
}

// Runs on each opening, since another printer may be connected by then. The wizard is not ready
// until ApplyMfdSerial has received the result of the reading.
void TfmGravaUSR::FormShow() {
    ready_ = false;
    SetWorking(true);
    // The first function only talks to the printer and captures nothing from the window; the
    // second receives its result and touches the controls. An empty optional stands for a failed
    // reading.
    RunPrinterJob(
        this,
        []() -> std::optional<std::string> {
            std::string serial;
            if (ReadMfdSerial(&serial)) return serial;
            return std::nullopt;
        },
        [this](std::optional<std::string> serial) { ApplyMfdSerial(serial); });

    const int model = App().PrinterModel;
    // With this switch on, IE and IM are set to "0000" on each opening, replacing what they held.
    if (App().switches.CNPJ0) {
        edIE->setText(QStringLiteral("0000"));
        edIM->setText(QStringLiteral("0000"));
    }
    // Needs both the switch and a model with the feature; either one missing hides the box.
    cbModoBuffering->setVisible(App().switches.MB && HasPreSale(model));
    // Hiding the choice does not reset it, so Collect still reports the button that was last
    // checked.
    for (QWidget* w : std::initializer_list<QWidget*>{lbCalculo, rbArredondamento, rbTruncamento})
        w->setVisible(HasCalculationChoice(model));
    ShowStep(1, meCNPJ);
}

// Takes the result of the reading begun in FormShow and puts the wizard into one of two modes:
// serials shown from the printer, or serials typed by hand.
void TfmGravaUSR::ApplyMfdSerial(const std::optional<std::string>& serial) {
    SetWorking(false);
    ready_ = true;
    // The wizard may have been closed while the reading ran. The busy state is released above in
    // any case, but the fields and manualEntry_ stay as they were, and the next opening reads
    // again.
    if (!isVisible()) return;
    manualEntry_ = !serial;
    lbOffline1->setVisible(manualEntry_);
    lbOffline2->setVisible(manualEntry_);
    if (serial) {
        // An earlier opening may have left the manual masks in place, so the masks are restored
        // before the texts are set to fit them.
        meNSImpr->SetEditMask(QString::fromLatin1(kShownPrinterSerialMask));
        meNSMFD->SetEditMask(QString::fromLatin1(kShownMfdSerialMask));
        meNSMFD->SetText(Q(*serial));
        // Only the MFD serial comes from the job. The printer serial and the firmware text are
        // taken from the application state.
        meNSImpr->SetText(Q(App().PrinterSerial()));
        meVersaoSB->SetText(Q(App().Identity().firmwareText));
    } else {
        // A model without manual masks keeps the masks the fields have now.
        if (auto masks = ManualSerialMasks(App().PrinterModel)) {
            meNSMFD->SetEditMask(QString::fromLatin1(masks->mfd));
            meNSImpr->SetEditMask(QString::fromLatin1(masks->printer));
        }
        // Clears serials left from an earlier opening, so that those of another printer are not
        // mistaken for typed ones.
        meNSImpr->SetText(QString(20, QLatin1Char('0')));
        meNSMFD->SetText(QString(20, QLatin1Char('0')));
        meVersaoSB->SetText(QString::fromLatin1(kEmptyFirmware.data()));
    }
    // One flag drives all three fields: a failed reading makes manualEntry_ true and so read-only
    // false.
    meNSImpr->setReadOnly(!manualEntry_);
    meNSMFD->setReadOnly(!manualEntry_);
    meVersaoSB->setReadOnly(!manualEntry_);
    adjustSize();
}

void TfmGravaUSR::FormHide() {
    ReportHide();
}

void TfmGravaUSR::btContinuar2Click(int fromStep) {
    // A disabled field cannot take the focus, so the phone field gets it when the owner's name is
    // disabled.
    if (fromStep == 1)
        ShowStep(2, edRazaoSocialUsuario->isEnabled() ? static_cast<QWidget*>(edRazaoSocialUsuario)
                                                      : meTelefoneUsuario);
    else if (fromStep == 2)
        ShowStep(3, edRazaoSocialAut);
    else
        ShowStep(4, edRazaoSocialEmit);
}

// Going back from step 3 reuses the forward move from step 1, so step 2 gets the same choice of
// focus both ways: btVoltar4Click(3) calls btContinuar2Click(1), which shows step 2.
void TfmGravaUSR::btVoltar4Click(int fromStep) {
    if (fromStep == 2)
        ShowStep(1, meCNPJ);
    else if (fromStep == 3)
        btContinuar2Click(1);
    else
        ShowStep(3, edRazaoSocialAut);
}

// Works out the model text for step 2. Under manual entry the only source is the start of the
// typed serial; otherwise it is the connected model.
void TfmGravaUSR::PanelUsuarioEnter() {
    if (manualEntry_) {
        edModeloImpr->setText(Q(ModelFromSerialPrefix(S(meNSImpr->Text()))));
        return;
    }
    const int model = App().PrinterModel;
    // With no model known the field keeps its present text.
    if (model != ModelNone) edModeloImpr->setText(Q(std::string(ModelText(model))));
}

// Proposes the GT code from the CNPJ each time its editing ends, which replaces a code typed by
// hand before. It also applies the rule for the CNPJ made of ones.
void TfmGravaUSR::meCNPJExit() {
    const QString cnpj = meCNPJ->Text();
    meCodGT->SetText(Q(ProposeGtCode(S(cnpj))));
    const bool ones = cnpj == QString::fromLatin1(kOnesCnpj.data());
    // For this CNPJ, IE and IM are filled with 20 ones, the length limit of both fields, and
    // locked. Another CNPJ only unlocks them and leaves their text alone.
    if (ones) {
        edIE->setText(QString(20, QLatin1Char('1')));
        edIM->setText(QString(20, QLatin1Char('1')));
    }
    edIE->setEnabled(!ones);
    edIM->setEnabled(!ones);
}

// Serves the check buttons of three steps. The lenient rule can apply only to the owner's CNPJ;
// those of the authorised company and the invoice issuer are checked strictly.
void TfmGravaUSR::btVerificaCNPJClick(MaskEdit* field) {
    const bool lenient = field == meCNPJ && LenientCnpj();
    const bool valid = CheckCnpj(DigitsOf(S(field->Text())), lenient);
    GetDialogs().Message("AVISO", valid ? "CNPJ correto!" : "CNPJ inválido!",
                         valid ? DialogIcon::Warning : DialogIcon::Error);
}

// The normaliser serves only as a test: if it would alter the text, the field returns to "2",
// whatever the normalised value is. A text it leaves unchanged stays.
void TfmGravaUSR::meNCasasValoresChange() {
    const std::string text = S(meNCasasValores->Text());
    if (NormalizedValueDecimals(text) != text) meNCasasValores->SetText(QStringLiteral("2"));
}

// The same test as for the value decimals, with "3" as the digit put back.
void TfmGravaUSR::meNCasasQtdesChange() {
    const std::string text = S(meNCasasQtdes->Text());
    if (NormalizedQuantityDecimals(text) != text) meNCasasQtdes->SetText(QStringLiteral("3"));
}

// Only enables or disables the list; the selected state stays for when the box is checked again.
void TfmGravaUSR::cbModoTransporteClick() {
    comboUF->setEnabled(cbModoTransporte->isChecked());
    lbUF->setEnabled(cbModoTransporte->isChecked());
}

// Stores the position and not the state's letters; the constructor reads it back when the wizard
// is next created.
void TfmGravaUSR::comboUFChange() {
    Settings().WriteInt("Estado", comboUF->currentIndex());
}

// The clear buttons share one pattern: collect everything, reset one step's part of the data and
// show it all again, so the other steps keep their values.
void TfmGravaUSR::btLimpar1Click() {
    OwnerData d = Collect();
    ClearOwnerStep1(d);
    ShowData(d);
    // The ones rule may have locked these fields, and clearing the CNPJ from code does not run
    // meCNPJExit, so they are unlocked here.
    edIE->setEnabled(true);
    edIM->setEnabled(true);
}

// Model and firmware stay on screen, because ShowData does not write them.
void TfmGravaUSR::btLimpar2Click() {
    OwnerData d = Collect();
    ClearOwnerStep2(d);
    ShowData(d);
}

// The button numbers run one ahead of the steps here: btLimpar4 clears step 3 and btLimpar5 clears
// step 4.
void TfmGravaUSR::btLimpar4Click() {
    OwnerData d = Collect();
    ClearOwnerStep3(d);
    ShowData(d);
}

void TfmGravaUSR::btLimpar5Click() {
    OwnerData d = Collect();
    ClearOwnerStep4(d);
    ShowData(d);
}

// Records the owner on the printer. The order matters: the printer is required, the data checked
// and the user asked before the job starts, so each refusal leaves the printer's recorded data and
// the wizard's fields as they were.
void TfmGravaUSR::btGravarClick() {
    // Typed serials mean that the printer could not be read, so there is nothing to record on. The
    // busy test stops a second recording while a job runs.
    if (manualEntry_ || Busy()) return;
    if (!RequirePrinter()) return;
    const OwnerData data = Collect();
    if (auto stop = CheckOwnerRecording(data, LenientCnpj(), App().TransportFeatures)) {
        GoTo(*stop);
        return;
    }
    // No is the default answer, and whatever is not an explicit Yes ends here.
    if (GetDialogs().Message("Aviso", kOwnerRecordQuestion, DialogIcon::Question,
                             DialogButtons::YesNo, DialogAnswer::No) != DialogAnswer::Yes)
        return;
    // A missing setting counts as daylight saving off.
    const bool daylight = Settings().ReadInt("HorarioVerao").value_or(0) != 0;
    // Built before the job starts and captured by value, so edits made to the fields while the
    // printer works do not change what is recorded.
    const OwnerRecording recording = MakeOwnerRecording(data, App().PrinterModel, daylight);
    SetWorking(true);
    RunPrinterJob(
        this, [recording] { return RecordOwner(recording); },
        [this](const RecordingReport& report) {
            // Ends the busy state before a message opens or the wizard closes. An empty text means
            // nothing to tell, and the wizard then closes without a message.
            SetWorking(false);
            const std::string text =
                RecordingReportText(report, "tela Status: \"Nenhum usuário prog.\"");
            // Recorded with refused steps: said, and a waiting send run goes on (the printer
            // has its owner and a cleared programming); otherwise it stops.
            if (!text.empty()) {
                if (report.Recorded())
                    GetDialogs().Message("Aviso", text, DialogIcon::Warning);
                else
                    GetDialogs().Message("Erro", text, DialogIcon::Error);
            }
            Close(report.Recorded());
        });
}

void TfmGravaUSR::btSairClick() {
    // The same result a failed recording gives, so an opener waiting for the owner to be recorded
    // does not go on.
    Close(false);
}

// Writes the data to a file without touching the printer, so unlike recording it also works with
// typed serials. The check is told about manual entry for that reason.
void TfmGravaUSR::btSalvarDadosClick() {
    const OwnerData data = Collect();
    if (auto stop = CheckOwnerSave(data, LenientCnpj(), manualEntry_)) {
        GoTo(*stop);
        return;
    }
    // The proposed file name is derived from the typed serial under manual entry and from the
    // connected printer's serial otherwise.
    const std::string serial = manualEntry_ ? data.printerSerial : App().PrinterSerial();
    auto path = GetDialogs().SaveFile(UsrDialog(ProposedRegistrationFileName(serial, ".usr")));
    // Cancelling here leaves the current step open, while giving no reason below writes nothing
    // but still returns to step 1.
    if (!path) return;
    RegistrationRecord record = BuildOwnerRecord(data, App().PrinterModel, App().versionText, 0);
    const int reason = fmGravaUSR_motivo->Ask(this);
    if (reason != 0) {
        // Put into the finished record at the fixed offset of the reason field, so it must precede
        // the write. "Troca de Usuário", for example, stores the byte 11.
        record.SetByte(reg::OwnerReason.offset, static_cast<uint8_t>(reason));
        std::string error;
        if (!WriteRegistrationFile(*path, record, &error))
            ShowError("Não foi possível gravar o arquivo!\r\n" + error);
    }
    ShowStep(1, meCNPJ);
}

// Loads a ".usr" file into the fields. The controls are written only after the file has been read
// and accepted, so a failed import leaves the typed data unchanged.
void TfmGravaUSR::btImportarClick() {
    auto path = GetDialogs().OpenFile(UsrDialog(""));
    if (!path) return;
    std::string bytes, error;
    std::error_code ec;
    // A directory is reported as an invalid format. The overload with an error code does not throw
    // and returns false on failure, so a path that does not exist goes on to the read below and
    // gets its message there.
    if (std::filesystem::is_directory(Utf8Path(*path), ec)) {
        ShowError(kRecordFormatInvalid);
        return;
    }
    if (!ReadWholeFile(*path, bytes, &error, 1 << 20)) {
        ShowError("Não foi possível ler o arquivo!\r\n" + error);
        return;
    }
    // The import fills a copy of the current data, so what it does not set keeps the value now in
    // the fields.
    OwnerData data = Collect();
    const ImportResult result = ImportOwnerRecord(bytes, App().PrinterModel, data);
    if (result != ImportResult::Ok) {
        ShowError(ImportMessage(result));
        return;
    }
    ShowData(data);
    // Repeats the locking rule of meCNPJExit, which does not run for text set from code. The IE
    // and IM of the file are shown as imported and not overwritten with ones.
    const bool ones = meCNPJ->Text() == QString::fromLatin1(kOnesCnpj.data());
    edIE->setEnabled(!ones);
    edIM->setEnabled(!ones);
    // Only a warning: the imported data stays on screen to be corrected, and saving and recording
    // run their own checks later.
    if (!CheckCnpj(DigitsOf(data.cnpj), LenientCnpj()))
        GetDialogs().Message("AVISO", "CNPJ inválido!", DialogIcon::Error);
}

}  // namespace orbidex
