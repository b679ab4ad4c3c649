/*
 * Builds the technical intervention screen and runs its printer work without reading a widget
 * inside the queued work. A click handler first passes ActionAllowed; those that queue work then
 * copy what the widgets hold into plain values, turn their button off and hand two callables to
 * Job, the second of which updates the screen. A successful clock adjustment sets clockAdjusted_,
 * which the other actions require and which FormShow clears again. The transport controls follow
 * transportOffered_, read from the printer when the screen opens.
 */
#include "programming/ui/intervencao_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "shell/ui/session.h"
#include "shell/ui/screen_registry.h"
#include "commands/programming.h"
#include "link/error_report.h"
#include "commands/registers.h"
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "shell/ui/printer_job.h"
#include "programming/intervencao.h"

namespace orbidex {

namespace {

// fromStdString decodes UTF-8, so the text passed in has to be UTF-8 for accented letters to
// survive.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Carries both answers of the opening job from the work callable to the done callable as one
// value. The false defaults match the state FormShow sets before the job is queued.
struct ShowReading {
    bool mit = false;
    bool transport = false;
};

// The data editor's "Limpar Telas", asked for by name: the editor is another screen.
void ClearEditorPages() {
    // When the editor screen is not found there is nothing to clear, and the caller carries on
    // with its own success message.
    QWidget* editor = FindScreen(QStringLiteral("fmPrgLote"));
    if (!editor) return;
    // invokeMethod finds the handler by name through Qt's meta-object and returns false when it is
    // not a slot or invokable method. The button click below is then the second way to the same
    // action; click() does nothing on a disabled button.
    if (QMetaObject::invokeMethod(editor, "btLimparTodosClick")) return;
    if (auto* button = editor->findChild<QPushButton*>(QStringLiteral("btLimparTodos")))
        button->click();
}

}  // namespace

// Widgets get this window or the group box as parent, so Qt deletes them with it. The session may
// be null: here and in the methods below it is tested before use.
TfmIntervencao::TfmIntervencao(Session* session, QWidget* mainWindow)
    : ScreenWindow(mainWindow, QPoint(10, -10), QStringLiteral("fmIntervencao"),
                   QStringLiteral("Intervenção Técnica")),
      session_(session) {
    // Sets the object name and hands back the same typed pointer, so a widget can be created,
    // named and stored in one expression. Name-based lookups such as findChild depend on these
    // names.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* root = new QVBoxLayout(this);

    auto* clocks = new QGridLayout;
    lbHoraPC = named(new QLabel(this), "lbHoraPC");
    lbHoraImpr = named(new QLabel(this), "lbHoraImpr");
    lbDiferenca = named(new QLabel(this), "lbDiferenca");
    const char* captions[] = {"Relógio PC:", "Relógio Impr.:", "Diferença (s):"};
    QLabel* values[] = {lbHoraPC, lbHoraImpr, lbDiferenca};
    for (int i = 0; i < 3; ++i) {
        clocks->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i, 0);
        values[i]->setMinimumWidth(150);
        clocks->addWidget(values[i], i, 1);
    }
    btAjusteRelogio =
        named(new QPushButton(QStringLiteral("  Aj. Relógio "), this), "btAjusteRelogio");
    clocks->addWidget(btAjusteRelogio, 0, 2, 3, 1, Qt::AlignVCenter);
    clocks->setColumnStretch(1, 1);
    root->addLayout(clocks);

    auto* clear = new QGroupBox(this);
    auto* clearGrid = new QGridLayout(clear);
    cbLimparAliq = named(new QCheckBox(QStringLiteral("Limpar Alíquotas"), clear), "cbLimparAliq");
    cbLimparFP = named(new QCheckBox(QStringLiteral("Limpar Formas de Pag."), clear), "cbLimparFP");
    cbLimparCNFNV = named(new QCheckBox(QStringLiteral("Limpar CNFNV"), clear), "cbLimparCNFNV");
    cbLimparRG =
        named(new QCheckBox(QStringLiteral("Limpar Relatórios Ger."), clear), "cbLimparRG");
    cbLimparNumECF =
        named(new QCheckBox(QStringLiteral("Limpar Número do ECF"), clear), "cbLimparNumECF");
    cbLimparCliche = named(new QCheckBox(QStringLiteral("Limpar Clichê"), clear), "cbLimparCliche");
    cbTodos = named(new QCheckBox(QStringLiteral("Limpar todos"), clear), "cbTodos");
    cbTodos->setVisible(false);
    QCheckBox* boxes[] = {cbLimparAliq, cbLimparFP,     cbLimparCNFNV,
                          cbLimparRG,   cbLimparNumECF, cbLimparCliche};
    // Fills the grid column by column: index 4, cbLimparNumECF, lands in row 1, column 1. cbTodos
    // is not in the array, so it stays hidden and starts unchecked while these six start checked.
    for (int i = 0; i < 6; ++i) {
        boxes[i]->setChecked(true);
        clearGrid->addWidget(boxes[i], i % 3, i / 3);
    }
    btLimparConf = named(new QPushButton(QStringLiteral("Limpar Config."), clear), "btLimparConf");
    clearGrid->addWidget(btLimparConf, 0, 2, 3, 1, Qt::AlignVCenter);
    root->addWidget(clear);

    auto* ecf = new QHBoxLayout;
    ecf->addWidget(new QLabel(QStringLiteral("Num. do ECF: "), this));
    meNumECF = named(new MaskEdit(QStringLiteral("000;0;"), this), "meNumECF");
    meNumECF->SetText(QStringLiteral("001"));
    meNumECF->setMaximumWidth(60);
    ecf->addWidget(meNumECF);
    btNumECF = named(new QPushButton(QStringLiteral("   Enviar    "), this), "btNumECF");
    ecf->addWidget(btNumECF);
    ecf->addStretch(1);
    root->addLayout(ecf);

    auto* transport = new QHBoxLayout;
    lbModoTransporte =
        named(new QLabel(QStringLiteral("Habilitar Modo Transporte"), this), "lbModoTransporte");
    lbUF = named(new QLabel(QStringLiteral("UF"), this), "lbUF");
    comboUF = named(new QComboBox(this), "comboUF");
    for (const char* uf : kFederalStates) comboUF->addItem(QString::fromLatin1(uf));
    // Must come after the states are added, because adding the first item to an empty combo box
    // selects it. Without the reset the first state would count as chosen and btModoTransporte
    // could be enabled at once.
    comboUF->setCurrentIndex(-1);  // no state chosen yet
    comboUF->setEditable(false);
    btModoTransporte =
        named(new QPushButton(QStringLiteral("   Enviar    "), this), "btModoTransporte");
    transport->addWidget(lbModoTransporte);
    transport->addWidget(lbUF);
    transport->addWidget(comboUF);
    transport->addWidget(btModoTransporte);
    transport->addStretch(1);
    root->addLayout(transport);

    auto* buttons = new QHBoxLayout;
    btCadastroMFD = named(new QPushButton(QStringLiteral(" Cadastro MFD"), this), "btCadastroMFD");
    btCadastroMFD->setVisible(false);
    btSair = named(new QPushButton(QStringLiteral("   Sair        "), this), "btSair");
    buttons->addWidget(btCadastroMFD);
    buttons->addStretch(1);
    buttons->addWidget(btSair);
    root->addLayout(buttons);

    // Runs once the label, combo box and button all exist, since it touches each of them.
    SetTransportOffered(false);

    connect(btAjusteRelogio, &QPushButton::clicked, this, &TfmIntervencao::btAjusteRelogioClick);
    connect(btLimparConf, &QPushButton::clicked, this, &TfmIntervencao::btLimparConfClick);
    connect(btNumECF, &QPushButton::clicked, this, &TfmIntervencao::btNumECFClick);
    connect(btModoTransporte, &QPushButton::clicked, this, &TfmIntervencao::btModoTransporteClick);
    connect(btCadastroMFD, &QPushButton::clicked, this, &TfmIntervencao::btCadastroMFDClick);
    connect(meNumECF, &QLineEdit::editingFinished, this, &TfmIntervencao::meNumECFExit);
    connect(btSair, &QPushButton::clicked, this, &TfmIntervencao::btSairClick);
    // A new choice changes only whether the button may be on, so the stored offer is applied again
    // unchanged.
    connect(comboUF, &QComboBox::currentIndexChanged, this,
            [this] { SetTransportOffered(transportOffered_); });
    if (session_) {
        connect(session_, &Session::clockTexts, this,
                [this](const QString& pc, const QString& printer, const QString& difference) {
                    // Clock texts arriving while the screen is hidden are dropped; FormShow blanks
                    // the labels, so no old reading shows on reopening.
                    if (!isVisible()) return;
                    lbHoraPC->setText(pc);
                    lbHoraImpr->setText(printer);
                    lbDiferenca->setText(difference);
                });
    }
}

// Queues printer work and counts it until its result is back. The count drops before done runs and
// jobDone comes after it, so with a single job done already sees 0 pending, and a listener to
// jobDone finds the widgets updated. The parameter pack passes on whatever the work yields.
template <class Work, class Done>
void TfmIntervencao::Job(Work work, Done done) {
    ++pendingJobs_;
    RunPrinterJob(this, std::move(work), [this, done = std::move(done)](auto&&... result) mutable {
        --pendingJobs_;
        done(std::forward<decltype(result)>(result)...);
        emit jobDone();
    });
}

// Remembers the offer so that it can be applied again when the combo box changes or a transport
// job ends. With an offer and index -1 the combo box is on and the button off; choosing index 0
// turns the button on.
void TfmIntervencao::SetTransportOffered(bool offered) {
    transportOffered_ = offered;
    lbModoTransporte->setEnabled(offered);
    lbUF->setEnabled(offered);
    comboUF->setEnabled(offered);
    // Two letters are always sent: the button waits for a state to be chosen.
    btModoTransporte->setEnabled(offered && comboUF->currentIndex() >= 0);
}

// Starts from a locked state on every showing: the adjustment has to be done again, and the MFD
// button and transport controls stay off until the printer has answered. Without a connection they
// remain so.
void TfmIntervencao::FormShow() {
    lbHoraPC->clear();
    lbHoraImpr->clear();
    lbDiferenca->clear();
    clockAdjusted_ = false;
    btCadastroMFD->setVisible(false);
    SetTransportOffered(false);
    if (session_) session_->SetClockRunning(true);
    if (!App().connected) return;
    // Copied before the job is queued, so the work callable uses the model known at this moment
    // instead of reading the shared state later.
    const int model = App().PrinterModel;
    Job(
        [model] {
            ReadPrinterClockReading();
            ShowReading r;
            r.mit = InMit();
            r.transport = TransportModeOffered(model);
            return r;
        },
        [this](ShowReading r) {
            btCadastroMFD->setVisible(r.mit);
            SetTransportOffered(r.transport);
        });
}

void TfmIntervencao::FormHide() {
    if (session_) session_->SetClockRunning(false);
}

// Tests the connection before the adjustment, so a missing printer is reported first and closes
// the screen. A missing adjustment only shows its message and leaves the screen open for the user
// to make one.
bool TfmIntervencao::ActionAllowed(bool needsAdjustment) {
    if (!App().connected) {
        ShowError(NoPrinterText());
        hide();
        return false;
    }
    if (needsAdjustment && !clockAdjusted_) {
        ShowError("Efetue um ajuste do relógio primeiro!");
        return false;
    }
    return true;
}

void TfmIntervencao::ShowStatusLine() {
    if (session_) session_->ShowStatusText(Q(CurrentStatusLine()));
}

void TfmIntervencao::btAjusteRelogioClick() {
    // Passes false because this is the action that satisfies the adjustment rule; asking for it
    // here would lock the whole screen.
    if (!ActionAllowed(false)) return;
    // Off until the job reports back, so that repeated clicks do not queue the adjustment twice.
    // The done callable turns it on again whatever the result.
    btAjusteRelogio->setEnabled(false);
    const bool daylightInForce = session_ && session_->DaylightSavingInForce();
    Job([daylightInForce] { return AdjustPrinterClock(daylightInForce); },
        [this](ClockAdjustment result) {
            // A later failure leaves an earlier success standing.
            if (result == ClockAdjustment::Adjusted) clockAdjusted_ = true;
            btAjusteRelogio->setEnabled(true);
        });
}

void TfmIntervencao::btLimparConfClick() {
    if (!ActionAllowed(true)) return;
    ClearChoice choice;
    choice.taxRates = cbLimparAliq->isChecked();
    choice.paymentMethods = cbLimparFP->isChecked();
    choice.vouchers = cbLimparCNFNV->isChecked();
    choice.reports = cbLimparRG->isChecked();
    choice.ecfNumber = cbLimparNumECF->isChecked();
    choice.header = cbLimparCliche->isChecked();
    choice.all = cbTodos->isChecked();
    // The mask is fixed here, so ticking boxes while the job waits does not change what is
    // cleared.
    const std::string mask = ClearMask(choice);
    btLimparConf->setEnabled(false);
    Job([mask] { return ClearConfiguration(mask); },
        [this](std::optional<std::string> ecf) {
            btLimparConf->setEnabled(true);
            // No value means the clearing did not succeed: the button is back on, but the field,
            // the status line and the editor's pages keep their contents.
            if (!ecf) return;
            ShowStatusLine();
            meNumECF->SetText(Q(*ecf));
            ClearEditorPages();
            ShowWarning("Comando executado!");
        });
}

void TfmIntervencao::btNumECFClick() {
    if (!ActionAllowed(true)) return;
    // Called directly so that "000" is already "001" when the digits are read, even if the field
    // has not sent editingFinished before this handler runs.
    meNumECFExit();
    const std::string digits = meNumECF->Text().toStdString();
    btNumECF->setEnabled(false);
    Job([digits] { return SendEcfNumberAndRead(digits); },
        [this](std::optional<std::string> ecf) {
            btNumECF->setEnabled(true);
            if (!ecf) return;
            ShowStatusLine();
            ShowWarning("Comando executado!");
            Beep();
        });
}

void TfmIntervencao::btModoTransporteClick() {
    if (!ActionAllowed(true)) return;
    if (comboUF->currentIndex() < 0) return;  // the button stays off until a state is chosen
    const std::string uf = comboUF->currentText().toStdString();
    btModoTransporte->setEnabled(false);
    Job([uf] { return SetTransportMode(uf); },
        [this](bool ok) {
            // Applies the current offer instead of simply enabling the button, because the offer
            // or the chosen state may have changed while the job ran.
            SetTransportOffered(transportOffered_);
            if (ok) ShowWarning("Modo Transporte Habilitado!");
        });
}

void TfmIntervencao::btCadastroMFDClick() {
    if (!ActionAllowed(true)) return;
    const DialogAnswer answer = GetDialogs().Message(
        "Aviso",
        "Esse procedimento é exclusivo para cadastro de\r\nnova MFD nos casos de DANO ou "
        "ESGOTAMENTO da MFD anterior.\r\nPara instalação de nova MFD no caso de NOVO USUÁRIO "
        "utilizar o procedimento\r\nGravar Usuário na tela principal.\r\n\n\n  Deseja continuar?",
        DialogIcon::Warning, DialogButtons::YesNo, DialogAnswer::No);
    if (answer == DialogAnswer::No) return;
    ShowScreen(QStringLiteral("fmCadastroMFD"), this);
}

// Replaces only the exact text "000"; other contents, such as "012", are left alone. It serves
// both the end of editing and the send button.
void TfmIntervencao::meNumECFExit() {
    if (meNumECF->Text() == QStringLiteral("000")) meNumECF->SetText(QStringLiteral("001"));
}

}  // namespace orbidex
