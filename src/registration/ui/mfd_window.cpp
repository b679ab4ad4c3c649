/*
 * Runs the two-step screen that registers an MFD in the printer or exchanges the same data through
 * a ".cmfd" file. FormShow starts a printer reading that fills the read-only fields of step 1;
 * step 2 holds the authorised company. Collect and ShowData carry the fields to and from an
 * MfdData, and recording, saving, importing and clearing step 2 work on that copy. The printer
 * jobs hand their result to a callback, which ends the busy state set before the job began.
 */
#include "registration/ui/mfd_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <filesystem>

#include "commands/registration.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"
#include "shell/ui/printer_job.h"

namespace orbidex {
namespace {

FileDialogRequest CmfdDialog(const std::string& fileName) {
    return RegistrationFileDialog("Configurações", "Arquivo de configuração (*.cmfd)|*.cmfd", "cmfd",
                                  fileName);
}

}  // namespace

TfmCadastroMFD::TfmCadastroMFD(QWidget* mainWindow)
    : WizardWindow(mainWindow, QPoint(10, -50), QStringLiteral("fmCadastroMFD"),
                   QStringLiteral("Cadastro MFD")),
      mainWindow_(mainWindow) {
    auto* layout = new QVBoxLayout(this);

    WizardPanel p1 = MakeWizardPanel(QStringLiteral("PanelGravaUSR"),
                                     QStringLiteral("Dados do Usuário e da Impressora"),
                                     QStringLiteral("Passo 1/2"));
    PanelGravaUSR = p1.panel;
    QWidget* w = p1.panel;
    QGridLayout* g = p1.grid;
    meCNPJ = MakeMaskEdit(w, "meCNPJ", "00.000.000/0000-00;1;",
                          QString::fromLatin1(kEmptyCnpj.data()), 18);
    // The four read-only fields of this step are filled from the printer or an imported file; the
    // MFD seal is the one entry typed here.
    meCNPJ->setReadOnly(true);
    AddField(g, 0, 0, QStringLiteral("CNPJ:"), meCNPJ);
    edIE = MakeEdit(w, "edIE", 20);
    edIE->setReadOnly(true);
    AddField(g, 1, 0, QStringLiteral("IE:"), edIE);
    meNSImpr =
        MakeMaskEdit(w, "meNSImpr", kShownPrinterSerialMask, QString(20, QLatin1Char('0')), 21);
    meNSImpr->setReadOnly(true);
    AddField(g, 2, 0, QStringLiteral("Núm. Série Impr:"), meNSImpr);
    meNSMFD = MakeMaskEdit(w, "meNSMFD", kShownMfdSerialMask, QString(20, QLatin1Char('0')), 20);
    meNSMFD->setReadOnly(true);
    AddField(g, 3, 0, QStringLiteral("Núm. Série MFD:"), meNSMFD);
    edNumLacreMFD =
        MakeMaskEdit(w, "edNumLacreMFD", "0000000;1;_", QString::fromLatin1(kEmptySeal.data()), 7);
    AddField(g, 4, 0, QStringLiteral("Lacre MFD:"), edNumLacreMFD);
    g->setColumnStretch(2, 1);
    btLimpar1 = MakeButton(w, "btLimpar1", QStringLiteral("Limpar"));
    btVoltar1 = MakeButton(w, "btVoltar1", QStringLiteral("Voltar"));
    btVoltar1->hide();
    btVoltar1->setEnabled(false);
    btContinuar1 = MakeButton(w, "btContinuar1", QStringLiteral("Continuar"));
    p1.buttons->addWidget(btLimpar1);
    p1.buttons->addWidget(btVoltar1);
    p1.buttons->addWidget(btContinuar1);

    WizardPanel p2 =
        MakeWizardPanel(QStringLiteral("PanelAutorizada"), QStringLiteral("Dados da Autorizada"),
                        QStringLiteral("Passo 2/2"));
    PanelAutorizada = p2.panel;
    w = p2.panel;
    g = p2.grid;
    BuildAuthorisedCompanyFields(w, g);
    meCPFTecnico = MakeMaskEdit(w, "meCPFTecnico", "000.000.000-00;1;_",
                                QString::fromLatin1(kEmptyCpf.data()), 14);
    LabelCPF = AddField(g, 10, 0, QStringLiteral("CPF (Técn. Resp.)"), meCPFTecnico);
    LabelCPF->setObjectName(QStringLiteral("LabelCPF"));
    g->setColumnStretch(4, 1);
    btSalvarDados = MakeButton(w, "btSalvarDados", QStringLiteral("Salvar Dados"));
    btLimpar2 = MakeButton(w, "btLimpar2", QStringLiteral("Limpar"));
    btVoltar2 = MakeButton(w, "btVoltar2", QStringLiteral("Voltar"));
    p2.buttons->addWidget(btSalvarDados);
    p2.buttons->addWidget(btLimpar2);
    p2.buttons->addWidget(btVoltar2);
    SetTechnicianShown(false);

    layout->addWidget(PanelGravaUSR);
    layout->addWidget(PanelAutorizada);
    const WizardBottom bottom =
        AddWizardBottom(this, layout, QStringLiteral("Cadastrar"), QStringLiteral("Sair"));
    btImportar = bottom.btImportar;
    lbAguarde = bottom.lbAguarde;
    btGravar = bottom.btGravar;
    btSair = bottom.btSair;

    // The number beside each reason is stored as one byte of the record, so it has to lie in 1 to
    // 255; btSalvarDadosClick takes 0 as no choice.
    fmCadastroMFD_motivo = new ReasonDialog(QStringLiteral("fmCadastroMFD_motivo"),
                                            QStringLiteral("MOTIVO DA TROCA DA MFD"),
                                            QStringLiteral("rgMotivoCadastroMFD"),
                                            {{"Esgotamento", 20},
                                             {"Defeito em MFD já iniciada", 21},
                                             {"Defeito durante a atualização de SB", 22}});
    // Qt::Dialog keeps it a window of its own, as setParent without flags would embed it in this
    // screen. The parent also deletes it.
    fmCadastroMFD_motivo->setParent(this, Qt::Dialog);

    // The handler numbers do not follow the button numbers: btContinuar1 runs btContinuar2Click
    // and btVoltar2 runs btVoltar4Click.
    connect(btContinuar1, &QPushButton::clicked, this, &TfmCadastroMFD::btContinuar2Click);
    connect(btVoltar2, &QPushButton::clicked, this, &TfmCadastroMFD::btVoltar4Click);
    connect(btGravar, &QPushButton::clicked, this, &TfmCadastroMFD::btGravarClick);
    connect(btSair, &QPushButton::clicked, this, &TfmCadastroMFD::btSairClick);
    connect(btSalvarDados, &QPushButton::clicked, this, &TfmCadastroMFD::btSalvarDadosClick);
    connect(btImportar, &QPushButton::clicked, this, &TfmCadastroMFD::btImportarClick);
    connect(btLimpar1, &QPushButton::clicked, this, &TfmCadastroMFD::btLimpar1Click);
    connect(btLimpar2, &QPushButton::clicked, this, &TfmCadastroMFD::btLimpar2Click);
    connect(btVerificaCNPJ2, &QPushButton::clicked, this, &TfmCadastroMFD::btVerificaCNPJ2Click);
    // editingFinished comes on Enter or loss of focus, not after setText, so the import and
    // btLimpar2Click call SetTechnicianShown themselves.
    connect(edNumAtestadoAut, &QLineEdit::editingFinished, this,
            &TfmCadastroMFD::edNumAtestadoAutExit);
    connect(this, &ScreenWindow::hidden, this, [this] { SetOwner(mainWindow_); });
    ShowStep(1, edNumLacreMFD);
}

// A step other than 1 or 2 would hide both panels, and a null focus leaves the focus where it is.
// adjustSize comes last so that the window fits the panel now shown.
void TfmCadastroMFD::ShowStep(int step, QWidget* focus) {
    PanelGravaUSR->setVisible(step == 1);
    PanelAutorizada->setVisible(step == 2);
    if (focus) focus->setFocus();
    adjustSize();
}

// Hides the field without emptying it, so Collect still returns a CPF entered earlier.
void TfmCadastroMFD::SetTechnicianShown(bool shown) {
    meCPFTecnico->setVisible(shown);
    LabelCPF->setVisible(shown);
}

// A call with true needs one with false in the job's callback, or btGravar and btSair stay
// disabled.
void TfmCadastroMFD::SetWorking(bool working) {
    SetBusy(working);
    lbAguarde->setVisible(working);
    btGravar->setEnabled(!working);
    btSair->setEnabled(!working);
}

MfdData TfmCadastroMFD::Collect() const {
    MfdData d;
    d.cnpj = S(meCNPJ->Text());
    d.ie = S(edIE->text());
    d.printerSerial = S(meNSImpr->Text());
    d.mfdSerial = S(meNSMFD->Text());
    d.mfdSeal = S(edNumLacreMFD->Text());
    CollectAuthorisedCompany(d);
    d.technicianCpf = S(meCPFTecnico->Text());
    return d;
}

// Mirror of Collect: a field handled by only one of them would be lost when btImportarClick or
// btLimpar2Click collects, changes and shows the data. Whether the technician's CPF is visible is
// left to the caller.
void TfmCadastroMFD::ShowData(const MfdData& d) {
    meCNPJ->SetText(Q(d.cnpj));
    edIE->setText(Q(d.ie));
    meNSImpr->SetText(Q(d.printerSerial));
    meNSMFD->SetText(Q(d.mfdSerial));
    edNumLacreMFD->SetText(Q(d.mfdSeal));
    ShowAuthorisedCompany(d);
    meCPFTecnico->SetText(Q(d.technicianCpf));
}

void TfmCadastroMFD::FormShow() {
    ready_ = false;
    SetWorking(true);
    RunPrinterJob(
        this, [] { return ReadMfdPrinterData(); },
        [this](MfdPrinterReading reading) {
            SetWorking(false);
            // Set once the reading has come back, whether or not it brought a serial.
            ready_ = true;
            const QString zeros(20, QLatin1Char('0'));
            meNSMFD->SetText(reading.mfdSerial ? Q(*reading.mfdSerial) : zeros);
            // The printer serial depends on the MFD serial having been read, so both show their
            // values or both show twenty zeros; the CNPJ and IE are shown as the reading gives
            // them.
            meNSImpr->SetText(reading.mfdSerial ? Q(App().PrinterSerial()) : zeros);
            meCNPJ->SetText(Q(reading.cnpj));
            edIE->setText(Q(reading.ie));
        });
    ShowStep(1, edNumLacreMFD);
}

void TfmCadastroMFD::FormHide() {
    ReportHide();
}

void TfmCadastroMFD::btContinuar2Click() {
    ShowStep(2, edRazaoSocialAut);
}

void TfmCadastroMFD::btVoltar4Click() {
    ShowStep(1, meCNPJ);
}

void TfmCadastroMFD::btGravarClick() {
    if (Busy()) return;
    if (!RequirePrinter()) return;
    // Built before the job starts, so the job carries its own copy of the block and does not touch
    // the widgets.
    const std::string block = MfdCommandBlock(Collect());
    SetWorking(true);
    RunPrinterJob(
        this, [block] { return RegisterMfd(block); },
        [this](bool registered) {
            SetWorking(false);
            Close(registered);
        });
}

void TfmCadastroMFD::btSairClick() {
    Close(false);
}

void TfmCadastroMFD::btSalvarDadosClick() {
    const MfdData data = Collect();
    // isHidden gives the field's own state as SetTechnicianShown left it; isVisible would also be
    // false whenever its panel is hidden.
    if (auto stop = CheckMfdSave(data, LenientCnpj(), !meCPFTecnico->isHidden())) {
        // The control is looked up by object name; a name that is not found gives null, and then
        // only the step changes.
        ShowStep(stop->step, findChild<QWidget*>(
                                 QString::fromLatin1(stop->control.data(), stop->control.size())));
        return;
    }
    if (!RequirePrinter()) return;
    const std::string serial = App().PrinterSerial();
    auto path = GetDialogs().SaveFile(CmfdDialog(ProposedRegistrationFileName(serial, ".cmfd")));
    if (!path) return;
    RegistrationRecord record = BuildMfdRecord(data, App().PrinterModel, serial,
                                               App().Identity().firmwareText, App().versionText, 0);
    const int reason = fmCadastroMFD_motivo->Ask(this);
    // With 0 no file is written. The screen returns to step 1 in either case, also after a write
    // error.
    if (reason != 0) {
        // Stored as a raw byte, 20 as 0x14 and not as the text "20", since the field is one byte
        // wide. It has to come before the write, which seals the CRC over it.
        record.SetByte(reg::MfdReason.offset, static_cast<uint8_t>(reason));
        std::string error;
        if (!WriteRegistrationFile(*path, record, &error))
            ShowError("Não foi possível gravar o arquivo!\r\n" + error);
    }
    ShowStep(1, edNumLacreMFD);
}

void TfmCadastroMFD::btImportarClick() {
    auto path = GetDialogs().OpenFile(CmfdDialog(""));
    if (!path) return;
    std::error_code ec;
    // The overload with ec does not throw; a path that cannot be examined counts as no directory
    // and goes on to ReadWholeFile.
    if (std::filesystem::is_directory(Utf8Path(*path), ec)) {
        ShowError(kRecordFormatInvalid);
        return;
    }
    std::string bytes, error;
    if (!ReadWholeFile(*path, bytes, &error, 1 << 20)) {
        ShowError("Não foi possível ler o arquivo!\r\n" + error);
        return;
    }
    // The data starts from the fields on screen and goes back to them only on Ok, so a refused
    // file changes nothing shown.
    MfdData data = Collect();
    const ImportResult result = ImportMfdRecord(bytes, data);
    if (result != ImportResult::Ok) {
        ShowError(ImportMessage(result));
        return;
    }
    ShowData(data);
    SetTechnicianShown(TechnicianCpfShown(data.autAttestation));
}

void TfmCadastroMFD::btLimpar1Click() {
    edNumLacreMFD->SetText(QString::fromLatin1(kEmptySeal.data()));
}

// ShowData rewrites step 1 as well, so those values survive only as long as ClearMfdStep2 leaves
// them alone.
void TfmCadastroMFD::btLimpar2Click() {
    MfdData d = Collect();
    ClearMfdStep2(d);
    ShowData(d);
    SetTechnicianShown(false);
}

void TfmCadastroMFD::btVerificaCNPJ2Click() {
    // The mask's punctuation is dropped before the check. The result is only announced: the field
    // keeps its text either way.
    const bool valid = CheckCnpj(DigitsOf(S(meCNPJAut->Text())), LenientCnpj());
    GetDialogs().Message("AVISO", valid ? "CNPJ correto!" : "CNPJ inválido!",
                         valid ? DialogIcon::Warning : DialogIcon::Error);
}

void TfmCadastroMFD::edNumAtestadoAutExit() {
    SetTechnicianShown(TechnicianCpfShown(S(edNumAtestadoAut->text())));
}

}  // namespace orbidex
