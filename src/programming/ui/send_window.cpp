/*
 * Collects a configuration file, a logo, a bank table and options, then sends them to the printer
 * as one run. btProcederClick2 copies the widgets into SendOptions and starts a SendRun as a
 * printer job, while the Observer posts progress back to the screen. OnRunResult either finishes
 * or, when the printer has no owner, passes to the fmGravaUSR screen through AskOwner and later
 * continues the same SendRun. running_, run_ and observer_ span all these steps, and a started run
 * is closed by EndRun, which frees the buttons and reports the outcome.
 */
#include "programming/ui/send_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "link/error_report.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "shell/ui/session.h"
#include "shell/ui/screen_registry.h"
#include "shell/ui/printer_job.h"
#include "commands/bank_table.h"
#include "programming/config_record.h"
#include "programming/logo.h"
#include "programming/picture/logo_picture.h"
#include "programming/ui/logo_prepare_window.h"

namespace orbidex {

namespace {

const char* const kConfigFilter = "Arquivo de configuração (*.c2k)|*.c2k";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
std::string S(const QString& text) {
    return text.toStdString();
}

// The name is appended directly, so applicationFolder has to end with a path separator.
std::string C2kFolder() {
    return App().applicationFolder + "c2k";
}

}  // namespace

// The run's side of the screen: called on the printer job's thread, it reaches the widgets
// only through queued calls.
class TfmProgramacao::Observer final : public SendObserver {
  public:
    explicit Observer(TfmProgramacao* screen) : screen_(screen) {}
    void RunStarted() override {
        Post([](TfmProgramacao* s) {
            s->lbMSG->setVisible(true);
            // Reset before it is shown, so the bar does not flash the end value of an earlier run.
            s->ProgressBar->setValue(0);
            s->ProgressBar->setVisible(true);
        });
    }
    void Advance() override {
        // Each step adds 10 to match the range of kSendProgressSteps * 10 set in the constructor.
        // The old value is read inside the posted call, so two quick steps still add up to 20.
        Post([](TfmProgramacao* s) { s->ProgressBar->setValue(s->ProgressBar->value() + 10); });
    }
    // This screen can have the owner recorded: OnRunResult answers OwnerNeeded by opening the
    // owner screen.
    bool CanRecordOwner() const override { return true; }

  private:
    // The function runs later on the application object's thread, so it must carry its data by
    // value; references to the caller's locals would be dead by then.
    template <class F>
    void Post(F f) {
        QPointer<TfmProgramacao> screen = screen_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [screen, f] {
                // Tested when the call is delivered, not when it is posted, because the screen may
                // be destroyed while the call waits in the queue.
                if (screen) f(screen.data());
            },
            Qt::QueuedConnection);
    }
    QPointer<TfmProgramacao> screen_;
};

// The Observer receives the screen before its widgets exist; that works because it only stores the
// pointer until a run starts.
TfmProgramacao::TfmProgramacao(Session* session, QWidget* mainWindow)
    : ScreenWindow(mainWindow, QPoint(0, -30), QStringLiteral("fmProgramacao"),
                   QStringLiteral("Iniciação da Impressora")),
      session_(session),
      observer_(std::make_shared<Observer>(this)) {
    auto named = [this](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* root = new QVBoxLayout(this);

    auto* files = new QGridLayout;
    files->addWidget(new QLabel(QStringLiteral("Arquivo de Configuração:"), this), 0, 0);
    edArqConf = new QLineEdit(this);
    named(edArqConf, "edArqConf");
    // The path comes only from the file dialog; cancelling that dialog is how the user empties the
    // field.
    edArqConf->setReadOnly(true);
    edArqConf->setMinimumWidth(320);
    files->addWidget(edArqConf, 0, 1);
    btOpenArqConf = new QPushButton(QStringLiteral("..."), this);
    named(btOpenArqConf, "btOpenArqConf");
    btOpenArqConf->setFixedWidth(32);
    files->addWidget(btOpenArqConf, 0, 2, Qt::AlignLeft);

    cbLogotipo = new QCheckBox(QStringLiteral("Enviar Logotipo"), this);
    named(cbLogotipo, "cbLogotipo");
    files->addWidget(cbLogotipo, 1, 0);
    edArqLogotipo = new QLineEdit(this);
    named(edArqLogotipo, "edArqLogotipo");
    edArqLogotipo->setReadOnly(true);
    files->addWidget(edArqLogotipo, 1, 1);
    auto* logoButtons = new QHBoxLayout;
    btLogotipo = new QPushButton(QStringLiteral("..."), this);
    named(btLogotipo, "btLogotipo");
    btHelp = new QPushButton(QStringLiteral("?"), this);
    named(btHelp, "btHelp");
    btHelp->setFixedWidth(28);
    btLogotipo->setFixedWidth(32);
    logoButtons->addWidget(btLogotipo);
    logoButtons->addWidget(btHelp);
    btPrepararLogo = new QPushButton(QStringLiteral("Preparar Logotipo..."), this);
    named(btPrepararLogo, "btPrepararLogo");
    btPrepararLogo->setToolTip(QStringLiteral("Faz o logotipo a partir de uma imagem qualquer"));
    logoButtons->addWidget(btPrepararLogo);
    logoButtons->addStretch(1);
    files->addLayout(logoButtons, 1, 2);

    cbArqBancos = new QCheckBox(QStringLiteral("Enviar Tab. Bancos"), this);
    named(cbArqBancos, "cbArqBancos");
    files->addWidget(cbArqBancos, 2, 0);
    edArqBancos = new QLineEdit(this);
    named(edArqBancos, "edArqBancos");
    edArqBancos->setReadOnly(true);
    files->addWidget(edArqBancos, 2, 1);
    btArqBancos = new QPushButton(QStringLiteral("..."), this);
    named(btArqBancos, "btArqBancos");
    btArqBancos->setFixedWidth(32);
    files->addWidget(btArqBancos, 2, 2, Qt::AlignLeft);
    root->addLayout(files);

    auto* options = new QGridLayout;
    auto* ecfLabel = new QLabel(QStringLiteral("Núm. do ECF:"), this);
    options->addWidget(ecfLabel, 0, 0);
    meNumECF = new MaskEdit(QStringLiteral("000;0;"), this);
    named(meNumECF, "meNumECF");
    meNumECF->SetText(QStringLiteral("001"));
    meNumECF->setMaximumWidth(60);
    options->addWidget(meNumECF, 0, 1);
    cbIncremento = new QCheckBox(QStringLiteral("Incremento Automático"), this);
    named(cbIncremento, "cbIncremento");
    options->addWidget(cbIncremento, 0, 2);
    cbCliche = new QCheckBox(QStringLiteral("Enviar Clichê"), this);
    named(cbCliche, "cbCliche");
    cbCliche->setChecked(true);
    options->addWidget(cbCliche, 1, 0, 1, 2);
    cbHorarioVerao = new QCheckBox(QStringLiteral("Programar Horário de Verão"), this);
    named(cbHorarioVerao, "cbHorarioVerao");
    options->addWidget(cbHorarioVerao, 1, 2);
    cbGeraArqConf = new QCheckBox(QStringLiteral("Gerar Arquivo .C2K com Núm. de Série"), this);
    named(cbGeraArqConf, "cbGeraArqConf");
    options->addWidget(cbGeraArqConf, 2, 0, 1, 3);
    options->setColumnStretch(3, 1);
    root->addLayout(options);

    auto* clock = new QHBoxLayout;
    clock->addWidget(new QLabel(QStringLiteral("Relógio PC:"), this));
    lbHoraPC = new QLabel(this);
    named(lbHoraPC, "lbHoraPC");
    lbHoraPC->setMinimumWidth(150);
    clock->addWidget(lbHoraPC);
    clock->addStretch(1);
    root->addLayout(clock);

    auto* progress = new QHBoxLayout;
    lbMSG = new QLabel(QStringLiteral("Aguarde..."), this);
    named(lbMSG, "lbMSG");
    lbMSG->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lbMSG->setVisible(false);
    ProgressBar = new QProgressBar(this);
    named(ProgressBar, "ProgressBar");
    // Ten units per step, the amount Observer::Advance adds.
    ProgressBar->setRange(0, kSendProgressSteps * 10);
    ProgressBar->setVisible(false);
    progress->addWidget(lbMSG);
    progress->addWidget(ProgressBar, 1);
    root->addLayout(progress);

    auto* buttons = new QHBoxLayout;
    btGravaUSR = new QPushButton(QStringLiteral("Gravar Usuário"), this);
    named(btGravaUSR, "btGravaUSR");
    btGravaUSR->setVisible(false);
    btProceder = new QPushButton(QStringLiteral("Continuar"), this);
    named(btProceder, "btProceder");
    btSair = new QPushButton(QStringLiteral(" Sair"), this);
    named(btSair, "btSair");
    buttons->addWidget(btGravaUSR);
    buttons->addStretch(1);
    buttons->addWidget(btProceder);
    buttons->addWidget(btSair);
    root->addLayout(buttons);

    connect(btOpenArqConf, &QPushButton::clicked, this, &TfmProgramacao::btOpenArqConfClick);
    connect(btLogotipo, &QPushButton::clicked, this, &TfmProgramacao::btLogotipoClick);
    connect(btPrepararLogo, &QPushButton::clicked, this, &TfmProgramacao::btPrepararLogoClick);
    connect(btArqBancos, &QPushButton::clicked, this, &TfmProgramacao::btArqBancosClick);
    connect(btHelp, &QPushButton::clicked, this, &TfmProgramacao::btHelpClick);
    connect(btGravaUSR, &QPushButton::clicked, this, &TfmProgramacao::btGravaUSRClick);
    // Fires on Return or when the field loses the focus, so a partly typed number is not rewritten
    // under the user's hands.
    connect(meNumECF, &QLineEdit::editingFinished, this, &TfmProgramacao::meNumECFExit);
    connect(btProceder, &QPushButton::clicked, this, &TfmProgramacao::btProcederClick2);
    connect(btSair, &QPushButton::clicked, this, &TfmProgramacao::btSairClick);
    // The screen also works without a session: the clock then stays blank and the daylight saving
    // box is not preset.
    if (session_) {
        connect(session_, &Session::clockTexts, this,
                [this](const QString& pc, const QString&, const QString&) {
                    if (isVisible()) lbHoraPC->setText(pc);
                });
        // Detection decides the bank-table controls with the cheque unit.
        connect(session_, &Session::chequeControlsChanged, this,
                [this](bool enabled) { ApplyChequeModel(enabled); });
    }
    // Sets the starting state from the model known now; remembering the model on the next line
    // keeps FormShow from applying the same rule a second time.
    ApplyChequeModel(HasChequeUnit(App().PrinterModel));
    chequeModel_ = App().PrinterModel;
}

TfmProgramacao::~TfmProgramacao() = default;

// Besides enabling the controls it sets the tick, overriding the user's choice. It should
// therefore run only when the printer changes, not at each showing.
void TfmProgramacao::ApplyChequeModel(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(cbArqBancos), static_cast<QWidget*>(edArqBancos),
                       static_cast<QWidget*>(btArqBancos)})
        w->setEnabled(enabled);
    cbArqBancos->setChecked(enabled);
}

void TfmProgramacao::FormShow() {
    lbHoraPC->clear();
    if (session_) {
        // Paired with FormHide, which stops the clock again.
        session_->SetClockRunning(true);
        cbHorarioVerao->setChecked(session_->DaylightSavingInForce());
    }
    // A printer found since the last showing brings its own cheque rule.
    if (chequeModel_ != App().PrinterModel) {
        chequeModel_ = App().PrinterModel;
        ApplyChequeModel(HasChequeUnit(chequeModel_));
    }
    // The default path returns at every showing and replaces a table chosen earlier.
    edArqBancos->setText(Q(DefaultBankTablePath(App().applicationFolder)));
    // A run can still be going when the screen is shown again, so its progress is brought back
    // rather than hidden.
    lbMSG->setVisible(running_);
    ProgressBar->setVisible(running_);
}

void TfmProgramacao::FormHide() {
    if (session_) session_->SetClockRunning(false);
}

void TfmProgramacao::btOpenArqConfClick() {
    FileDialogRequest request;
    request.title = "Configurações";
    request.defaultExtension = "c2k";
    request.filter = kConfigFilter;
    request.initialFolder = C2kFolder();
    const std::optional<std::string> path = GetDialogs().OpenFile(request);
    // Cancelling drops the file chosen earlier, but leaves the ECF number as it was.
    if (!path) {
        edArqConf->clear();
        return;
    }
    edArqConf->setText(Q(*path));
    ConfigRecord record;
    std::string error;
    // After a failed read the path stays in the field and the ECF number keeps its old value.
    if (!ReadConfigFile(*path, record, &error)) {
        // The run refuses it again with its own message; say it now as well.
        ShowError("Arquivo de configuração inválido: " + error);
        return;
    }
    meNumECF->SetText(Q(record.ecfNumber));
    // Text set by code does not emit editingFinished, so the number from the file is normalized by
    // a direct call.
    meNumECFExit();
}

void TfmProgramacao::btLogotipoClick() {
    FileDialogRequest request;
    request.title = "Logotipo";
    request.defaultExtension = "bmp";
    request.filter = "Arquivo de logotipo (*.bmp)|*.bmp";
    request.initialFolder = C2kFolder();
    const std::optional<std::string> path = GetDialogs().OpenFile(request);
    if (!path) {
        edArqLogotipo->clear();
        return;
    }
    edArqLogotipo->setText(Q(*path));
    // Lower-cased so that "LOGO.BMP" is checked too. The path stays in the field whatever the
    // check finds, and a file of another type is not checked at this point.
    const QString lower = Q(*path).toLower();
    if (lower.contains(QStringLiteral(".bmp")))
        CheckBitmap(*path, false);
    else if (lower.contains(QStringLiteral(".bin")))
        CheckLogoStream(*path);
}

void TfmProgramacao::btPrepararLogoClick() {
    // The run sends a top or side logo; the prepared file becomes the run's logo.
    OpenLogoPreparation(this, LogoKind::Top, 1, [this](const QString& path) {
        edArqLogotipo->setText(path);
        // A logo is sent only when this box is ticked; choosing a file through btLogotipoClick
        // leaves the tick to the user.
        cbLogotipo->setChecked(true);
    });
}

void TfmProgramacao::btArqBancosClick() {
    FileDialogRequest request;
    request.title = "Tabela de Bancos";
    request.defaultExtension = "txt";
    request.filter = "Arquivo de configuração (*.txt)|*.txt";
    request.initialFolder = C2kFolder();
    const std::optional<std::string> path = GetDialogs().OpenFile(request);
    // Cancelling empties the path but does not clear cbArqBancos.
    edArqBancos->setText(path ? Q(*path) : QString());
}

void TfmProgramacao::btHelpClick() {
    GetDialogs().Message("LOGOTIPO (.BMP)", kLogoHelpText, DialogIcon::Information);
}

void TfmProgramacao::btGravaUSRClick() {
    ShowScreen(QStringLiteral("fmGravaUSR"), this);
}

void TfmProgramacao::meNumECFExit() {
    const std::string digits = S(meNumECF->Text());
    const std::string normalized = NormalizeEcfField(digits);
    // Written back only when it differs, so a number already in the right form leaves the field
    // untouched.
    if (normalized != digits) meNumECF->SetText(Q(normalized));
}

// Takes a copy of all widget values on the screen's thread, because the run works on the job's
// thread and must not touch widgets. Changes made on the screen after the start have no effect on
// the run.
SendOptions TfmProgramacao::CurrentOptions() const {
    SendOptions o;
    o.configPath = S(edArqConf->text());
    std::string ecf = S(meNumECF->Text());
    ecf.erase(std::remove(ecf.begin(), ecf.end(), ' '), ecf.end());
    // Pads on the left to three digits: "7" gets two zeros and becomes "007", "12" becomes "012",
    // and an empty field becomes "000" before NormalizeEcfField sees it. The min keeps the
    // unsigned subtraction from wrapping round if the text were longer than three.
    o.ecfNumber = NormalizeEcfField(std::string(3 - std::min<size_t>(3, ecf.size()), '0') + ecf);
    o.autoIncrement = cbIncremento->isChecked();
    o.sendHeader = cbCliche->isChecked();
    o.sendLogo = cbLogotipo->isChecked();
    o.logoPath = S(edArqLogotipo->text());
    // Any other picture becomes the logo as "Preparar Logotipo" would make it by default.
    o.convertPicture = [](const std::string& path, std::string& stream) {
        return PictureToLogoStream(path, stream);
    };
    o.sendBankTable = cbArqBancos->isChecked();
    o.bankTablePath = S(edArqBancos->text());
    o.daylightSaving = cbHorarioVerao->isChecked();
    // The box says what the user wants, this what the session reports as current; without a
    // session it is false.
    o.daylightSavingInForce = session_ && session_->DaylightSavingInForce();
    o.saveSerialCopy = cbGeraArqConf->isChecked();
    return o;
}

void TfmProgramacao::btProcederClick2() {
    // The disabled button stops a second click, and this stops a direct call while a run is open,
    // including the time spent waiting for the owner.
    if (running_) return;
    // Without a printer the run stops at its first step and says so; with one, it clears the
    // programming, which cannot be undone: asked first.
    if (LookForPrinter() &&
        GetDialogs().Message("Aviso", kSendQuestion, DialogIcon::Question, DialogButtons::YesNo,
                             DialogAnswer::No) != DialogAnswer::Yes)
        return;
    running_ = true;
    btProceder->setEnabled(false);
    btSair->setEnabled(false);
    // The run is given the observer as a plain reference, so something else has to keep the
    // observer alive as long as the job.
    run_ = std::make_shared<SendRun>(CurrentOptions(), *observer_);
    // The job holds its own share of the run, so resetting run_ in EndRun or destroying the screen
    // cannot free it in mid-work.
    auto run = run_;
    auto observer = observer_;  // outlives the job even if the screen goes
    RunPrinterJob(
        this, [run, observer] { return run->Start(); },
        [this](SendResult result) { OnRunResult(result); });
}

// Receives the result of both Start and ContinueAfterOwner, on the screen's side of the job.
void TfmProgramacao::OnRunResult(const SendResult& result) {
    // Returns without EndRun: running_ stays true, the buttons stay off and run_ is kept, since
    // ContinueAfterOwner needs the same object.
    if (result.status == SendResult::Status::OwnerNeeded) {
        AskOwner();
        return;
    }
    // With refused steps the run still went to its end: the number and the status line are
    // the printer's now, but the run is no success.
    if (result.status == SendResult::Status::Success ||
        result.status == SendResult::Status::Refused) {
        // Puts the number for the next printer in the field. With any other status the number
        // stays, so a repeated run uses the same one.
        meNumECF->SetText(Q(result.nextEcfNumber));
        if (session_) session_->ShowStatusText(Q(result.statusLine));
    }
    // Refused updates the number as Success does, yet is reported as false to whoever listens to
    // runEnded.
    EndRun(result.status == SendResult::Status::Success);
}

void TfmProgramacao::AskOwner() {
    // Null both when no such screen is registered and when it is not a ScreenWindow; either way
    // the run cannot go on and is closed below.
    auto* owner = qobject_cast<ScreenWindow*>(FindScreen(QStringLiteral("fmGravaUSR")));
    if (!owner) {
        ShowError(
            "A impressora não tem usuário gravado e a tela de gravação do usuário "
            "(\"Gravar Usuário\", fmGravaUSR) não está disponível nesta versão.\r\n"
            "A iniciação foi interrompida com a programação da impressora apagada: grave o "
            "usuário e repita a iniciação.");
        EndRun(false);
        return;
    }
    // One answer per hand-off: the wizard's finished(), or its hiding without one.
    auto answered = std::make_shared<bool>(false);
    // Shared because the handlers are created before the list is filled, and each of them must be
    // able to cut both connections. Left connected, a later use of the owner screen would act on a
    // run long finished.
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    auto disconnectAll = [connections] {
        for (const auto& c : *connections) QObject::disconnect(c);
    };
    connections->push_back(
        connect(owner, &ScreenWindow::finished, this, [this, answered, disconnectAll](bool ok) {
            // Disconnecting does not recall a queued call already posted. When the wizard
            // succeeds, hiding posts the second handler, finished(true) sets the flag and resumes
            // the run, and the late call then finds the flag set and does nothing.
            if (*answered) return;
            *answered = true;
            disconnectAll();
            // The user gave up in the wizard, so the run ends unsuccessfully and is not resumed.
            if (!ok) {
                EndRun(false);
                return;
            }
            // Fresh shares for the second job, for the same reason as in btProcederClick2; run_ is
            // still set because EndRun has not been called.
            auto run = run_;
            auto observer = observer_;
            RunPrinterJob(
                this, [run, observer] { return run->ContinueAfterOwner(); },
                [this](SendResult result) { OnRunResult(result); });
        }));
    // finished() follows the hiding at once; a wizard closed another way sends none.
    connections->push_back(connect(
        owner, &ScreenWindow::hidden, this,
        [this, answered, disconnectAll] {
            if (*answered) return;
            *answered = true;
            disconnectAll();
            EndRun(false);
        },
        Qt::QueuedConnection));
    // Shown only after both handlers are connected, so an answer cannot come before someone
    // listens.
    ShowScreen(QStringLiteral("fmGravaUSR"), this);
}

// The one place where a run is closed, whether it succeeded, failed or was given up at the owner
// screen.
void TfmProgramacao::EndRun(bool success) {
    running_ = false;
    run_.reset();
    btProceder->setEnabled(true);
    btSair->setEnabled(true);
    lbMSG->setVisible(false);
    ProgressBar->setVisible(false);
    // Emitted last, when running_ is already false and the buttons work again, so a listener may
    // start the next run straight from the signal.
    emit runEnded(success);
}

}  // namespace orbidex
