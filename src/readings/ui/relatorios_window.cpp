/*
 * Runs the reports screen, where each report button hands its printer work to Run and a completion
 * lambda updates the widgets. A report marks the last reply number with BeginOutcome, disables its
 * button and "Sair", does the work, then calls ShowOutcome, enables both buttons and queues
 * RefreshMemoryLabels as a further job. jobs_ counts the open jobs and decides when "Aguarde..."
 * goes away. The enabled state of btSair doubles as the lock that closeEvent obeys.
 */
#include "readings/ui/relatorios_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "shell/ui/session.h"
#include "shell/ui/screen_registry.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "link/error_report.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shell/ui/printer_job.h"
#include "readings/config_report.h"
#include "readings/mfd_info.h"

namespace orbidex {
namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(34);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// What a register the printer did not answer shows instead of a value.
QString Shown(const std::string& value) {
    return value.empty() ? QStringLiteral("---") : QString::fromStdString(value);
}

}  // namespace

TfmRelatorios::TfmRelatorios(Session* session, QWidget* mainWindow)
    : ScreenWindow(mainWindow, QPoint(15, 25), QStringLiteral("fmRelatorios"),
                   QStringLiteral("Comandos de Relatórios")),
      session_(session) {
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked back, so
    // "Sair" is the visible way out.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    PanelRelPC = new QFrame(this);
    PanelRelPC->setObjectName(QStringLiteral("PanelRelPC"));
    PanelRelPC->setFrameShape(QFrame::StyledPanel);
    PanelRelPC->setFrameShadow(QFrame::Sunken);
    Label2 = Label(PanelRelPC, "Label2", QStringLiteral("Relógio PC:"));
    // The sample texts here and in the value labels below give the layout its width before the
    // window size is fixed; FormShow and the register readings replace them.
    lbHoraPC = Label(PanelRelPC, "lbHoraPC", QStringLiteral("DD/MM/AAAA HH:MM:SS"));
    auto* clockRow = new QHBoxLayout(PanelRelPC);
    clockRow->addWidget(Label2);
    clockRow->addWidget(lbHoraPC, 1);

    btLX = Button(this, "btLX", QStringLiteral("Leitura X"));
    btRZ = Button(this, "btRZ", QStringLiteral("Redução Z"));
    btLMF = Button(this, "btLMF", QStringLiteral("Leitura MF"));
    btFitaDetalhe = Button(this, "btFitaDetalhe", QStringLiteral("Fita Detalhe"));
    btGerencialConf = Button(this, "btGerencialConf", QStringLiteral("Gerenc. Conf."));
    btSair = Button(this, "btSair", QStringLiteral("Sair"));

    Label4 = Label(this, "Label4", QStringLiteral("Capacidade da MFD:"));
    lbCapacidadeMFD = Label(this, "lbCapacidadeMFD", QStringLiteral("xxxMB"));
    Label1 = Label(this, "Label1", QStringLiteral("Ocupação da MFD:"));
    lbOcupacaoMFD = Label(this, "lbOcupacaoMFD", QStringLiteral("00,00%"));
    LabelPH1 = Label(this, "LabelPH1", QStringLiteral("PH:"));
    LabelPH2 = Label(this, "LabelPH2", QStringLiteral("00000000H"));
    LabelPL1 = Label(this, "LabelPL1", QStringLiteral("PL:"));
    LabelPL2 = Label(this, "LabelPL2", QStringLiteral("00000000H"));
    lbAguarde = Label(this, "lbAguarde", QString());
    lbResultado = Label(this, "lbResultado", QString());
    lbResultado->setTextFormat(Qt::PlainText);
    // Never widens the screen: a long error is cut here and read whole in its box.
    lbResultado->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The label is empty when the window size is fixed, so one line of height is reserved for the
    // later outcome.
    lbResultado->setMinimumHeight(lbResultado->fontMetrics().height());

    auto* buttons = new QGridLayout;
    buttons->addWidget(btLX, 0, 0);
    buttons->addWidget(btRZ, 0, 1);
    buttons->addWidget(btLMF, 1, 0);
    buttons->addWidget(btFitaDetalhe, 1, 1);
    buttons->addWidget(btGerencialConf, 2, 0);
    buttons->addWidget(btSair, 2, 1);

    auto* memory = new QGridLayout;
    memory->addWidget(Label4, 0, 0);
    memory->addWidget(lbCapacidadeMFD, 0, 1);
    memory->addWidget(Label1, 1, 0);
    memory->addWidget(lbOcupacaoMFD, 1, 1);
    memory->addWidget(LabelPH1, 2, 0);
    memory->addWidget(LabelPH2, 2, 1);
    memory->addWidget(LabelPL1, 3, 0);
    memory->addWidget(LabelPL2, 3, 1);
    memory->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PanelRelPC);
    layout->addLayout(buttons);
    layout->addLayout(memory);
    layout->addWidget(lbAguarde);
    layout->addWidget(lbResultado);
    // Sized with the pointer labels in place, so "-PMFD" finds room for them.
    setFixedSize(sizeHint().expandedTo(QSize(362, 274)));
    // Hidden only after setFixedSize has used their hints; FormShow decides on each show whether
    // they appear.
    for (QLabel* label : {LabelPH1, LabelPH2, LabelPL1, LabelPL2}) label->hide();

    connect(btLX, &QPushButton::clicked, this, &TfmRelatorios::btLXClick);
    connect(btRZ, &QPushButton::clicked, this, &TfmRelatorios::btRZClick);
    connect(btGerencialConf, &QPushButton::clicked, this, &TfmRelatorios::btGerencialConfClick);
    connect(btLMF, &QPushButton::clicked, this, &TfmRelatorios::btLMFClick);
    connect(btFitaDetalhe, &QPushButton::clicked, this, &TfmRelatorios::btFitaDetalheClick);
    connect(btSair, &QPushButton::clicked, this, &TfmRelatorios::btSairClick);
    // The session may be null, and the QPointer becomes null if it is destroyed first, so each use
    // of it in this class is guarded.
    if (session_) {
        connect(session_, &Session::clockTexts, this,
                [this](const QString& pc, const QString&, const QString&) {
                    if (isVisible()) lbHoraPC->setText(pc);
                });
    }
}

// Passes whatever work returns on to done. The parameter pack lets one template serve work that
// returns nothing, such as the reports, and work that returns a value, such as the MfdInfo of
// RefreshMemoryLabels. Work must leave the widgets alone; they belong in done.
template <class Work, class Done>
void TfmRelatorios::Run(Work work, Done done) {
    ++jobs_;
    lbAguarde->setText(QStringLiteral("Aguarde..."));
    RunPrinterJob(this, std::move(work), [this, done = std::move(done)](auto&&... result) mutable {
        done(std::forward<decltype(result)>(result)...);
        // The decrement comes after done on purpose. When a report's done calls
        // RefreshMemoryLabels, jobs_ goes from 1 to 2 and then back to 1 here, so "Aguarde..."
        // stays until the refresh brings it to 0.
        if (--jobs_ == 0) lbAguarde->clear();
        // Emitted once per job, so a report and the memory refresh it queues give two signals;
        // Busy() tells whether work remains.
        emit jobDone();
    });
}

void TfmRelatorios::FormShow() {
    lbHoraPC->clear();
    if (session_) {
        session_->SetClockRunning(true);
        // The file dialogs' settings live in the session and not in this window, so they are set
        // again on every show.
        session_->sdSave.initialFolder = App().applicationFolder;
        session_->odOpen.initialFolder = App().applicationFolder;
        session_->odOpen.fileName.clear();
    }
    const bool pointers = App().switches.PMFD;
    for (QLabel* label : {LabelPH1, LabelPH2, LabelPL1, LabelPL2}) label->setVisible(pointers);
    // With no printer answering, the labels keep their earlier texts and no job is queued.
    if (PrinterAnswering()) RefreshMemoryLabels();
}

void TfmRelatorios::FormHide() {
    if (session_) session_->SetClockRunning(false);
}

void TfmRelatorios::closeEvent(QCloseEvent* event) {
    // Like "Sair": not while a report is being printed.
    if (!btSair->isEnabled()) {
        event->ignore();
        return;
    }
    ScreenWindow::closeEvent(event);
}

void TfmRelatorios::RefreshMemoryLabels() {
    // The work captures nothing from the window; the answers come back as a value and reach the
    // labels in the second lambda.
    Run([] { return ReadMfdInfo(false); },
        [this](MfdInfo info) {
            lbOcupacaoMFD->setText(Shown(info.occupancy));
            lbCapacidadeMFD->setText(Shown(info.capacity));
            LabelPL2->setText(Shown(info.pointerLow));
            LabelPH2->setText(Shown(info.pointerHigh));
        });
}

void TfmRelatorios::BeginOutcome() {
    // The mark must be taken before the job is queued, or a quick reply could be counted as
    // already seen.
    outcomeMark_ = LastCheckedReply().number;
    lbResultado->clear();
    lbResultado->setToolTip({});
}

void TfmRelatorios::ShowOutcome(const QString& report) {
    // The reply number works as a counter: a mark of 41 and a last number still at 41 mean no
    // checked reply came, so the line stays empty. At 42 or more, the last reply decides the text
    // and the colour.
    const CheckedReply last = LastCheckedReply();
    if (last.number == outcomeMark_) return;  // nothing was sent
    outcomeMark_ = last.number;
    // Gives "Leitura X: comando aceito." on success, or "Leitura X: " followed by the reply's
    // error text.
    const QString text =
        report + (last.ok ? QStringLiteral(": comando aceito.")
                          : QStringLiteral(": ") + QString::fromStdString(last.error));
    lbResultado->setText(text);
    lbResultado->setToolTip(text);
    lbResultado->setStyleSheet(last.ok ? QStringLiteral("color: #006000;")
                                       : QStringLiteral("color: #b00000;"));
}

void TfmRelatorios::btLXClick() {
    if (!RequirePrinter()) return;
    BeginOutcome();
    // Blocks a second click from queueing the same report again while this one is under way; the
    // completion lambda enables it.
    btLX->setEnabled(false);
    btSair->setEnabled(false);
    // ThreadLX
    Run(
        [] {
            // The wait and the one-second pause are part of the work, so the outcome and the
            // register readings come after them. A report that fails skips both and shows its
            // error sooner.
            if (PrintXReport()) {
                WaitIdle();
                SleepMs(1000);
            }
        },
        [this] {
            ShowOutcome(QStringLiteral("Leitura X"));
            btLX->setEnabled(true);
            btSair->setEnabled(true);
            RefreshMemoryLabels();
        });
}

void TfmRelatorios::btRZClick() {
    if (!RequirePrinter()) return;
    DialogAnswer answer = GetDialogs().Message(
        "REDUÇÃO Z", "Confirma a operação?\r\nA impressora poderá ficar bloqueada até as 24:00h",
        DialogIcon::Question, DialogButtons::YesNo, DialogAnswer::No);
    // Anything but Yes leaves before BeginOutcome, so the outcome line of the previous report
    // stays on screen.
    if (answer != DialogAnswer::Yes) return;
    BeginOutcome();
    btRZ->setEnabled(false);
    btSair->setEnabled(false);
    // ThreadRZ: the PC's date and time when the report starts.
    Run(
        [] {
            // The time is taken inside the work, so the time spent on the question or in the queue
            // does not make it stale.
            if (PrintZReport(ZReportDateTimeNow())) {
                WaitIdle();
                SleepMs(1000);
            }
        },
        [this] {
            ShowOutcome(QStringLiteral("Redução Z"));
            btRZ->setEnabled(true);
            btSair->setEnabled(true);
            RefreshMemoryLabels();
        });
}

void TfmRelatorios::btGerencialConfClick() {
    if (!RequirePrinter()) return;
    BeginOutcome();
    btGerencialConf->setEnabled(false);
    btSair->setEnabled(false);
    // No result is passed back: ShowOutcome goes by the last checked reply alone, even if the
    // report sends several commands.
    Run([] { RunConfigurationReport(); },
        [this] {
            ShowOutcome(QStringLiteral("Relatório de configuração"));
            btGerencialConf->setEnabled(true);
            btSair->setEnabled(true);
            RefreshMemoryLabels();
        });
}

void TfmRelatorios::btLMFClick() {
    // Unlike the report buttons, neither this click nor btFitaDetalheClick calls RequirePrinter.
    ShowScreen(QStringLiteral("fmLMF"), this);
}

void TfmRelatorios::btFitaDetalheClick() {
    ShowScreen(QStringLiteral("fmFitaDetalhe"), this);
}

void TfmRelatorios::btSairClick() {
    // Hides the window and keeps the object, so the last outcome and memory values are still there
    // at the next show.
    hide();
}

}  // namespace orbidex
