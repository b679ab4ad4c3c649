/*
 * Runs the sales console: its buttons open the document screens, and a macro bar records accepted
 * commands to a file or plays such a file back. Screens that need the printer's lists go through
 * ReadListsIfNeeded, which reads them in a job and opens the screen afterwards. Recording shares
 * App().MacroFile and App().MacroState with the link code, so the file is published and withdrawn
 * under the link lock. Playback belongs to player_, whose thread reports through queued calls. A
 * set player_ or an open MacroFile bars both a new recording and a new playback.
 */
#include "fiscal/ui/console_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QVBoxLayout>
#include <cstdio>

#include "commands/registers.h"
#include "commands/vouchers.h"
#include "fiscal/console_lists.h"
#include "fiscal/macro_file.h"
#include "fiscal/ui/coupon_opening.h"
#include "link/exchange.h"
#include "platform/file_system.h"
#include "platform/clock.h"
#include "platform/mapped_file.h"
#include "platform/regular_file.h"
#include "shared/app_state.h"
#include "shell/ui/printer_job.h"
#include "shell/ui/screen_registry.h"

namespace orbidex {
namespace {

constexpr int kRecordingBlinkMs = 250;
constexpr int kPausedBlinkMs = 750;
const QColor kLampWhite(255, 255, 255);
const QColor kLampRed(255, 0, 0);
const QColor kLampOrange(242, 176, 77);
const QColor kLampGreen(0, 128, 0);

const char* const kMacroFilter = "Arquivo de comandos (*.b2k)|*.b2k";

}  // namespace

// ThreadMacroPlay: the player on a thread of its own. It reports to the console through the
// user-interface thread and asks the operator there; the console joins it once it has ended.
class TfmFiscal::Player : public MacroPlayerEvents {
  public:
    // Starts nothing; Start() launches the thread once the console has stored the object in
    // player_.
    Player(TfmFiscal* console, std::string path, MacroPlayOptions options)
        : console_(console), path_(std::move(path)), options_(std::move(options)) {}
    // Joins without serving events, so on the user-interface thread it should run only after
    // Ended() is true. A player waiting there for an answer would otherwise never finish.
    ~Player() override {
        stop_.Request();
        if (thread_.joinable()) thread_.join();
    }

    void Start() {
        thread_ = std::thread([this] { Execute(); });
    }
    void Stop() { stop_.Request(); }
    bool Ended() const { return ended_; }

    // Called on the player's thread, so the field is set through a queued call. Setting it
    // triggers edLoopChange, which lifts a remaining count of 0 back to "1", ready for the next
    // playback.
    void PassEnded(int remaining) override {
        QPointer<TfmFiscal> console(console_);
        QMetaObject::invokeMethod(
            console_,
            [console, remaining] {
                if (console) console->edLoop->setText(QString::number(remaining));
            },
            Qt::QueuedConnection);
    }
    // A stop already requested ends playback without asking. Otherwise only an explicit Yes
    // continues, with No as the default answer.
    bool ContinueAfterError(size_t, const std::string& text) override {
        if (stop_.Requested()) return false;
        return GetDialogs().Message("Erro", text + "\r\n\nDeseja continuar?", DialogIcon::Question,
                                    DialogButtons::YesNo, DialogAnswer::No) == DialogAnswer::Yes;
    }
    void NoReply(size_t) override { ShowError("ERRO DE COMUNICAÇÃO!"); }

  private:
    // The thread's body. A file that does not open, an incompatible macro and a finished run all
    // reach the same ending below, so the console gets its buttons back in each case.
    void Execute() {
        MappedFile file;
        std::string error;
        if (!file.Open(path_, &error)) {
            ShowError("Erro ao abrir o arquivo de comandos:\r\n" + error);
        } else if (PlayMacro(file.Data(), options_, stop_, *this) == MacroEnd::Incompatible) {
            ShowError(kMacroIncompatibleText);
        }
        file.Close();
        // Set after the last message box, so nothing past this point waits for an answer from the
        // user-interface thread and a join can complete.
        ended_ = true;
        QPointer<TfmFiscal> console(console_);
        QMetaObject::invokeMethod(
            console_,
            [console] {
                if (console) console->PlayerEnded();
            },
            Qt::QueuedConnection);
    }

    // Not owned: the console owns the player and joins it in its own destructor, so the pointer
    // stays valid for the thread's whole life.
    TfmFiscal* console_;
    std::string path_;
    MacroPlayOptions options_;
    MacroStop stop_;
    // Atomic because the player's thread writes it while the console's destructor polls it from
    // the user-interface thread.
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

TfmFiscal::TfmFiscal(QWidget* mainWindow)
    : ScreenWindow(mainWindow, QPoint(10, 5), QStringLiteral("fmFiscal"),
                   QStringLiteral("Vendas e Comprovantes")) {
    BuildControls();
    // Before any reading the item screens still offer the fixed tax entries.
    if (Tables().icms.empty()) Tables() = FixedConsoleTables();
    // Plain appending, so applicationFolder must already end with a separator.
    const std::string folder = App().applicationFolder + "b2k";
    sdSave = {"Gravação de comandos", kMacroFilter, "b2k", folder, ""};
    odOpen = {"Arquivo de comandos", kMacroFilter, "b2k", folder, ""};
}

TfmFiscal::~TfmFiscal() {
    if (player_) {
        player_->Stop();
        // The player may be waiting for the user-interface thread (a question): keep serving it.
        while (player_ && !player_->Ended()) {
            // Serving events can run PlayerEnded, which resets player_; the loop therefore tests
            // the pointer before asking Ended().
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        player_.reset();
    }
    // Closes a recording still open at exit, without the lamp and button work of StopRecording.
    // The end marker goes in only while the phase is Recording; a paused file is closed without
    // it.
    if (App().MacroFile) {
        auto lock = LockLink();
        if (App().MacroState == MacroPhase::Recording)
            std::fputs(std::string(kMacroEndMarker).c_str(), App().MacroFile);
        std::fclose(App().MacroFile);
        // Cleared under the same lock as the close, so an exchange cannot write to a closed file.
        App().MacroFile = nullptr;
        App().MacroState = MacroPhase::Idle;
    }
}

void TfmFiscal::BuildControls() {
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(130);
        return b;
    };
    btLX = button("btLX", "Leitura X");
    btLMF = button("btLMF", "LMF");
    btBarCode = button("btBarCode", "Código de Barras");
    btAbreCF = button("btAbreCF", "Abertura de CF");
    btAbreCNF = button("btAbreCNF", "Abertura de CNF");
    btAbreCFBP = button("btAbreCFBP", "Abertura de CFBP");
    btRegistroCF = button("btRegistroCF", "Registro Item CF");
    btRegistroCNF = button("btRegistroCNF", "Registro CNF");
    btRegistroCFBP = button("btRegistroCFBP", "Registro CFBP");
    btTotalizacao = button("btTotalizacao", "Totalização");
    btPagamento = button("btPagamento", "Pagamentos");
    btFechamento = button("btFechamento", "Fechamento");
    btCancelamento = button("btCancelamento", "Cancelamentos");
    btAutenticacao = button("btAutenticacao", "Autenticação");
    btAutenticacaoDigital = button("btAutenticacaoDigital", "Autent. Digital");
    btSangria = button("btSangria", "Sangria/Suprim.");
    btCCD = button("btCCD", "CCD");
    btRG = button("btRG", "Relat. Gerencial");
    btBarCode->hide();

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Adding a button to the box's layout also makes the box its parent, so the window given at
    // creation is only a temporary owner.
    auto group = [this](const char* title, std::initializer_list<QPushButton*> buttons) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* layout = new QVBoxLayout(box);
        for (QPushButton* b : buttons) layout->addWidget(b);
        layout->addStretch(1);
        return box;
    };
    grid->addWidget(group("Cupom Fiscal", {btAbreCF, btRegistroCF, btTotalizacao, btPagamento,
                                           btFechamento, btCancelamento}),
                    0, 0);
    grid->addWidget(group("Não Fiscal", {btAbreCNF, btRegistroCNF, btCCD, btRG, btSangria}), 0, 1);
    grid->addWidget(group("Bilhete de Passagem", {btAbreCFBP, btRegistroCFBP}), 1, 0);
    grid->addWidget(group("Leituras e Autenticação",
                          {btLX, btLMF, btAutenticacao, btAutenticacaoDigital, btBarCode}),
                    1, 1);
    root->addLayout(grid);

    auto* macro = new QGroupBox(QStringLiteral("Seqüência de comandos"), this);
    auto* macroRow = new QHBoxLayout(macro);
    auto macroButton = [this](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    btMacroRec = macroButton("btMacroRec", "Gravar", "Grava seqüência de comandos");
    btMacroPause = macroButton("btMacroPause", "Pausa", "Pausa na gravação");
    btMacroStop = macroButton("btMacroStop", "Parar", "Pára a gravação/envio de comandos");
    btMacroPlay = macroButton("btMacroPlay", "Enviar", "Envia seqüência de comandos");
    ledREC = new QLabel(this);
    ledREC->setObjectName(QStringLiteral("ledREC"));
    ledREC->setToolTip(QStringLiteral("Gravação de comandos"));
    ledREC->setFixedSize(16, 16);
    auto* loopCaption = new QLabel(QStringLiteral("Nº. Exec."), this);
    edLoop = new QLineEdit(QStringLiteral("1"), this);
    edLoop->setObjectName(QStringLiteral("edLoop"));
    edLoop->setToolTip(QStringLiteral("Nº. Exec."));
    // Three characters are enough for the limit of 500 that edLoopChange applies.
    edLoop->setMaxLength(3);
    edLoop->setFixedWidth(48);
    macroRow->addWidget(ledREC);
    macroRow->addWidget(btMacroRec);
    macroRow->addWidget(btMacroPause);
    macroRow->addWidget(btMacroStop);
    macroRow->addWidget(btMacroPlay);
    macroRow->addSpacing(12);
    macroRow->addWidget(loopCaption);
    macroRow->addWidget(edLoop);
    macroRow->addStretch(1);
    root->addWidget(macro);

    auto* bottom = new QHBoxLayout;
    lbAguarde = new QLabel(QStringLiteral("Aguarde..."), this);
    lbAguarde->setObjectName(QStringLiteral("lbAguarde"));
    lbAguarde->hide();
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    lbStatus = new CommandStatusLine(this);
    bottom->addWidget(lbAguarde);
    bottom->addWidget(lbStatus, 1);
    bottom->addWidget(btSair);
    root->addLayout(bottom);

    TimerLEDREC = new QTimer(this);
    TimerLEDREC->setObjectName(QStringLiteral("TimerLEDREC"));
    TimerLEDREC->setInterval(kRecordingBlinkMs);
    // Sets the idle state before the connections are made; the timer has its interval but runs
    // only during recording or playback.
    ResetMacroButtons();
    PaintLamp(kLampWhite);

    connect(btLX, &QPushButton::clicked, this, &TfmFiscal::btLXClick);
    connect(btLMF, &QPushButton::clicked, this, [this] { ShowScreen("fmLMF", this); });
    connect(btBarCode, &QPushButton::clicked, this, [this] { ShowScreen("fmBarcode", this); });
    // The coupon and the non-fiscal voucher share one opening screen; the last argument, 1 here
    // and 2 below, preselects the document.
    connect(btAbreCF, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmAberturaCF_CNF", false, 1); });
    connect(btAbreCNF, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmAberturaCF_CNF", false, 2); });
    connect(btAbreCFBP, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmAberturaCFBP", false); });
    connect(btRegistroCF, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmVendaItem", true); });
    connect(btRegistroCNF, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmCNFNV", true); });
    connect(btRegistroCFBP, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmRegistroItemCFBP", true); });
    connect(btTotalizacao, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmTotalizacao", false); });
    connect(btPagamento, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmPagamento", true); });
    connect(btFechamento, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmFechamento", false); });
    connect(btCancelamento, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmCancelamento", false); });
    connect(btAutenticacao, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmAutenticacao", false); });
    connect(btAutenticacaoDigital, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmAutenticacaoDigital", false); });
    connect(btSangria, &QPushButton::clicked, this,
            [this] { OpenDocumentScreen("fmSangria", false); });
    connect(btCCD, &QPushButton::clicked, this, [this] { OpenDocumentScreen("fmCCD", true); });
    connect(btRG, &QPushButton::clicked, this, [this] { OpenDocumentScreen("fmRG", true); });
    connect(btMacroRec, &QPushButton::clicked, this, &TfmFiscal::btMacroRecClick);
    connect(btMacroPause, &QPushButton::clicked, this, &TfmFiscal::btMacroPauseClick);
    connect(btMacroStop, &QPushButton::clicked, this, &TfmFiscal::btMacroStopClick);
    connect(btMacroPlay, &QPushButton::clicked, this, &TfmFiscal::btMacroPlayClick);
    connect(btSair, &QPushButton::clicked, this, &TfmFiscal::btSairClick);
    connect(edLoop, &QLineEdit::textChanged, this, &TfmFiscal::edLoopChange);
    connect(TimerLEDREC, &QTimer::timeout, this, &TfmFiscal::TimerLEDRECTimer);
}

void TfmFiscal::FormShow() {
    AppState& app = App();
    const std::string folder = app.applicationFolder + "b2k";
    sdSave.initialFolder = odOpen.initialFolder = folder;
    sdSave.fileName = odOpen.fileName = "";
    // Read again at each showing, and SetBusy applies the same flag after a reading, so neither
    // enables these two buttons without it.
    btAbreCFBP->setEnabled(app.TransportFeatures);
    btRegistroCFBP->setEnabled(app.TransportFeatures);
    // The promotional bitmap and the extended item controls are applied by the closing,
    // report, voucher and item screens themselves when they are shown (console_lists.h).
    ReadListsIfNeeded();
}

// The stop is only a request, so player_ is normally still set when StopRecording runs. That call
// then stops the lamp but leaves phase and buttons alone; PlayerEnded calls it again to finish the
// work.
void TfmFiscal::FormHide() {
    if (player_) player_->Stop();
    StopRecording();
}

void TfmFiscal::closeEvent(QCloseEvent* event) {
    // The window's close box behaves as "Sair".
    event->ignore();
    // With the event ignored, Qt does not close the window itself, so an operator who declines the
    // question stays on the console.
    btSairClick();
}

// Treats the window being disabled as the start of an action and its enabling as the end, so
// whatever disables it for that span gets the outcome on the status line. End() leaves the line
// unchanged when no reply was checked.
void TfmFiscal::changeEvent(QEvent* event) {
    ScreenWindow::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    if (isEnabled())
        lbStatus->End();
    else
        lbStatus->Begin();
}

// Covers the buttons that open screens. btLX, btSair and the macro buttons are left alone, and the
// two transport buttons go back to what TransportFeatures allows instead of being simply enabled.
void TfmFiscal::SetBusy(bool busy) {
    lbAguarde->setVisible(busy);
    for (QPushButton* b : {btAbreCF, btAbreCNF, btRegistroCF, btRegistroCNF, btTotalizacao,
                           btPagamento, btFechamento, btCancelamento, btCCD, btRG, btSangria, btLMF,
                           btAutenticacao, btAutenticacaoDigital, btBarCode})
        b->setEnabled(!busy);
    if (!busy) {
        btAbreCFBP->setEnabled(App().TransportFeatures);
        btRegistroCFBP->setEnabled(App().TransportFeatures);
    } else {
        btAbreCFBP->setEnabled(false);
        btRegistroCFBP->setEnabled(false);
    }
}

// Runs then at once when there is no connection or the lists are already cached. Otherwise it runs
// after the reading, even a failed one, so the screen still opens. A call made during a reading
// returns without keeping its then.
void TfmFiscal::ReadListsIfNeeded(std::function<void()> then) {
    AppState& app = App();
    if (!app.connected || app.ProgrammingCached) {
        if (then) then();
        return;
    }
    if (reading_) return;
    reading_ = true;
    SetBusy(true);
    // The reading starts from the decimals in force: a failed decimals read keeps them.
    auto inForce = std::make_shared<ConsoleTables>(Tables());
    RunPrinterJob(
        this,
        [inForce] {
            // The same object as inForce, not a second copy. The job fills it while the rest of
            // the program keeps using Tables(), which is replaced only in the callback.
            auto tables = inForce;
            const bool ok = ReadConsoleLists(*tables);
            return std::make_pair(ok, tables);
        },
        [this, then](std::pair<bool, std::shared_ptr<ConsoleTables>> result) {
            // Cleared before then runs, so that a further call from there is not turned away as a
            // reading in progress.
            reading_ = false;
            SetBusy(false);
            Tables() = *result.second;
            // A failed reading leaves the flag false, so the next call that needs the lists tries
            // again.
            App().ProgrammingCached = result.first;
            if (then) then();
        });
}

// Wraps the opening in a function so that it can run now or after the lists have been read. A
// choice of 0 leaves the screen's own selection untouched.
void TfmFiscal::OpenDocumentScreen(const char* name, bool needsLists, int choice) {
    const QString screen = QString::fromLatin1(name);
    auto open = [this, screen, choice] {
        // The console may have been hidden while the lists were being read; opening a screen over
        // it then would be unexpected.
        if (!isVisible()) return;
        if (choice != 0) {
            // The cast gives null when the screen is not found or is of another class, and the
            // preselection is then skipped. It happens before the screen is shown, so the choice
            // is in place by then.
            if (auto* opening = qobject_cast<TfmAberturaCF_CNF*>(FindScreen(screen)))
                opening->SetDocumentChoice(choice);
        }
        ShowScreen(screen, this);
    };
    if (needsLists)
        ReadListsIfNeeded(open);
    else
        open();
}

// Prints in a job with this button and btSair disabled. It marks the status line itself, beginning
// before the job and ending in the callback.
void TfmFiscal::btLXClick() {
    if (!RequirePrinter()) return;
    btLX->setEnabled(false);
    btSair->setEnabled(false);
    lbAguarde->show();
    lbStatus->Begin();
    RunPrinterJob(
        this,
        [] {
            // The one-second pause follows only when the report was sent and the printer became
            // idle; after a failed report WaitIdle is not called.
            if (PrintXReport() && WaitIdle()) SleepMs(1000);
        },
        [this] {
            lbStatus->End();
            // A list reading may still be running, in which case the wait label has to stay.
            lbAguarde->setVisible(reading_);
            btLX->setEnabled(true);
            btSair->setEnabled(true);
        });
}

void TfmFiscal::ResetMacroButtons() {
    btMacroRec->setEnabled(true);
    btMacroPlay->setEnabled(true);
    btMacroPause->setEnabled(false);
    btMacroStop->setEnabled(false);
}

void TfmFiscal::PaintLamp(const QColor& color) {
    lampColor_ = color;
    ledREC->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray; "
                                         "border-radius: 8px;")
                              .arg(color.name()));
}

// Alternates between the phase's colour and white. At 250 ms per tick a full blink takes half a
// second, and at 750 ms, when paused, one and a half. The phase is read at every tick, so a change
// made elsewhere shows at the next one.
void TfmFiscal::TimerLEDRECTimer() {
    lampPhase_ = !lampPhase_;
    QColor on = kLampWhite;
    switch (App().MacroState.load()) {
        case MacroPhase::Recording:
            on = kLampRed;
            break;
        case MacroPhase::Paused:
            on = kLampOrange;
            break;
        case MacroPhase::Playing:
            on = kLampGreen;
            break;
        case MacroPhase::Idle:
            break;
    }
    PaintLamp(lampPhase_ ? on : kLampWhite);
}

// Keeps the count between 1 and 500 while typing: an empty field or "0" becomes "1", "750" becomes
// "500" and "42" stays. The correction triggers this handler once more, which then finds a valid
// value and returns.
void TfmFiscal::edLoopChange() {
    bool ok = false;
    const int value = edLoop->text().toInt(&ok);
    QString clamped;
    if (!ok || value < 1)
        clamped = QStringLiteral("1");
    else if (value > 500)
        clamped = QStringLiteral("500");
    else
        return;
    if (edLoop->text() != clamped) edLoop->setText(clamped);
}

void TfmFiscal::btMacroRecClick() {
    if (player_ || App().MacroFile) return;
    std::optional<std::string> chosen = GetDialogs().SaveFile(sdSave);
    if (!chosen || chosen->empty()) return;
    std::string path = *chosen;
    // "vendas" becomes "vendas.b2k", while a name with any suffix, such as "vendas.txt", is kept.
    if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".b2k";

    // A FIFO or a folder is refused before fopen, which would wait on a FIFO.
    if (std::string error; !CheckRegularTarget(path, &error)) {
        ShowError("Não foi possível criar o arquivo de comandos:\r\n" + error);
        return;
    }
    std::FILE* file = OpenCFile(path, "wb");
    // The header carries the printer model and the decimals in force. It is written before the
    // file is published below, so recorded commands can only follow it; flushing makes a write
    // error show now instead of during recording.
    const std::string head =
        MacroHeader(App().PrinterModel) + MacroDecimalsLine(Tables().PrinterDecimals);
    if (!file || std::fwrite(head.data(), 1, head.size(), file) != head.size() ||
        std::fflush(file) != 0) {
        if (file) std::fclose(file);
        ShowError("Não foi possível criar o arquivo de comandos:\r\n" + path);
        return;
    }
    {
        // The exchange writes each accepted command into the file under the link lock.
        auto lock = LockLink();
        App().MacroFile = file;
        App().MacroState = MacroPhase::Recording;
    }
    // Starts from the dark phase, so the first tick lights the lamp.
    lampPhase_ = false;
    TimerLEDREC->setInterval(kRecordingBlinkMs);
    TimerLEDREC->start();
    btMacroRec->setEnabled(false);
    btMacroPlay->setEnabled(false);
    btMacroPause->setEnabled(true);
    btMacroStop->setEnabled(true);
    // Comes after the button is enabled, since a disabled widget does not take the focus.
    btMacroStop->setFocus();
}

void TfmFiscal::btMacroPauseClick() {
    // One exchange each, so a lost printer's suspension in between is not undone.
    AppState& app = App();
    // A failed exchange stores the actual phase in seen. From Recording the first exchange pauses;
    // from Paused it fails, seen becomes Paused, and the second resumes. In the Idle and Playing
    // phases neither succeeds and nothing changes.
    MacroPhase seen = MacroPhase::Recording;
    if (app.MacroState.compare_exchange_strong(seen, MacroPhase::Paused)) {
        TimerLEDREC->setInterval(kPausedBlinkMs);
    } else if (seen == MacroPhase::Paused &&
               app.MacroState.compare_exchange_strong(seen, MacroPhase::Recording)) {
        TimerLEDREC->setInterval(kRecordingBlinkMs);
    }
}

// Serves the stop button, hiding and the end of playback. It copes with no file being open, so it
// can be called more than once.
void TfmFiscal::StopRecording() {
    TimerLEDREC->stop();
    PaintLamp(kLampWhite);
    TimerLEDREC->setInterval(kRecordingBlinkMs);
    AppState& app = App();
    if (app.MacroFile) {
        // Takes the link lock: a command in flight finishes (and is written) first.
        auto lock = LockLink();
        // The phase is tested under the lock, so the marker comes after the last recorded command.
        // A paused recording gets no marker.
        if (app.MacroState == MacroPhase::Recording)
            std::fwrite(kMacroEndMarker.data(), 1, kMacroEndMarker.size(), app.MacroFile);
        std::fclose(app.MacroFile);
        app.MacroFile = nullptr;
    }
    // While a player exists the phase belongs to playback, so phase and buttons wait until
    // PlayerEnded has released it.
    if (!player_) {
        app.MacroState = MacroPhase::Idle;
        ResetMacroButtons();
    }
}

void TfmFiscal::btMacroStopClick() {
    if (player_) {
        // The player ends at its next send or wait and then resets the console.
        player_->Stop();
        return;
    }
    StopRecording();
}

void TfmFiscal::btMacroPlayClick() {
    if (player_ || App().MacroFile) return;
    if (!RequirePrinter()) return;
    std::optional<std::string> chosen = GetDialogs().OpenFile(odOpen);
    if (!chosen || chosen->empty()) return;
    std::string head, error;
    // Reads just the first 11 bytes, enough for the header check, so a wrong file is refused
    // before a thread is started. The player opens the file again for itself.
    if (!ReadFilePrefix(*chosen, 11, head, &error)) {
        ShowError("Erro ao abrir o arquivo de comandos:\r\n" + error);
        return;
    }
    if (!MacroHeaderAccepted(head)) {
        ShowError(kMacroIncompatibleText);
        return;
    }
    MacroPlayOptions options;
    // edLoopChange has kept this text a number from 1 to 500, so the conversion needs no check
    // here.
    options.passes = edLoop->text().toInt();
    options.currentDecimals = Tables().PrinterDecimals;
    player_ = std::make_unique<Player>(this, *chosen, options);
    App().MacroState = MacroPhase::Playing;
    lampPhase_ = false;
    TimerLEDREC->setInterval(kRecordingBlinkMs);
    TimerLEDREC->start();
    // One player at a time: no recording and no second playback meanwhile.
    btMacroRec->setEnabled(false);
    btMacroPlay->setEnabled(false);
    btMacroPause->setEnabled(false);
    btMacroStop->setEnabled(true);
    // Started last, with phase, lamp and buttons already set. The player's queued reports are
    // handled only after this handler returns to the event loop.
    player_->Start();
}

// Runs on the user-interface thread from the player's final queued call. The order matters:
// player_ must be null before StopRecording, or that would leave the phase at Playing and the
// buttons locked.
void TfmFiscal::PlayerEnded() {
    player_.reset();  // the thread has ended: join it
    StopRecording();
}

// Asks only when a recording, running or paused, would be cut off; any answer but Ok keeps both
// window and recording. A playback is not asked about: hiding leads to FormHide, which requests
// its stop.
void TfmFiscal::btSairClick() {
    const MacroPhase phase = App().MacroState;
    if (App().MacroFile && (phase == MacroPhase::Recording || phase == MacroPhase::Paused)) {
        if (GetDialogs().Message("Aviso", "A gravação será interrompida!", DialogIcon::Warning,
                                 DialogButtons::OkCancel, DialogAnswer::Ok) != DialogAnswer::Ok)
            return;
    }
    hide();
}

}  // namespace orbidex
