/*
 * Shows the printer's sensors as lights fed by a running poll and lets the operator fire the
 * drawer and the guillotine. FormShow resets the screen, suspends detection and starts a
 * SensorWatch; the watch's hooks post their results to the application's event loop, where the
 * Show methods update the widgets. The button handlers only place requests with that watch.
 * StopWatch ends the poll and lifts the suspension, and it is reached from the exit button, from
 * hiding and from destruction.
 */
#include "fiscal/ui/sensores_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "commands/registers.h"
#include "platform/dialogs.h"
#include "shell/ui/printer_job.h"

namespace orbidex {

TfmSensores::TfmSensores(Session* session, QWidget* mainWindow)
    : ScreenWindow(mainWindow, QPoint(0, 25), QStringLiteral("fmSensores"),
                   QStringLiteral("Teste de Sensores e Acionamentos")),
      session_(session) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    auto* root = new QVBoxLayout(this);
    frSensores = new QGroupBox(QStringLiteral("  SENSORES  "), this);
    frSensores->setObjectName(QStringLiteral("frSensores"));
    auto* grid = new QGridLayout(frSensores);
    // Object names by sensor index, so their order has to follow that of kSensors.
    static const char* const kLabelNames[kSensorCount] = {
        "lbGaveta",   "lbTampaTerm", "lbPapel",        "lbPoucoPapel",
        "lbTampaOKI", "lbCheque",    "lbAutenticacao", "lbGabinete"};
    // One index ties together kSensors, leds, labels and the grid row. SetLed and ShowStates rely
    // on it to reach the right light.
    for (size_t i = 0; i < kSensorCount; ++i) {
        leds[i] = new QLabel(frSensores);
        leds[i]->setObjectName(QString::fromLatin1(kSensors[i].led));
        leds[i]->setFixedSize(18, 18);
        labels[i] = new QLabel(QString::fromUtf8(kSensors[i].label), frSensores);
        labels[i]->setObjectName(QString::fromLatin1(kLabelNames[i]));
        grid->addWidget(leds[i], static_cast<int>(i), 0);
        grid->addWidget(labels[i], static_cast<int>(i), 1);
        SetLed(i, false);
    }
    grid->setColumnStretch(1, 1);
    // Second names for entries of the labels array, so they can be set only after the loop has
    // filled it.
    lbTampaOKI = labels[kSensorTampaOki];
    lbCheque = labels[kSensorCheque];
    lbAutenticacao = labels[kSensorAutent];
    lbGabinete = labels[kSensorGabinete];
    root->addWidget(frSensores);
    lbMSG = new QLabel(this);
    lbMSG->setObjectName(QStringLiteral("lbMSG"));
    lbMSG->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    root->addWidget(lbMSG);

    auto* buttons = new QVBoxLayout;
    btGaveta = new QPushButton(QStringLiteral("Acionar Gaveta"), this);
    btGaveta->setObjectName(QStringLiteral("btGaveta"));
    btGuilhot = new QPushButton(QStringLiteral("Acionar Guilhot."), this);
    btGuilhot->setObjectName(QStringLiteral("btGuilhot"));
    // Stays disabled until FormShow has read a guillotine setting that allows a cut.
    btGuilhot->setEnabled(false);
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    buttons->addWidget(btGaveta);
    buttons->addWidget(btGuilhot);
    buttons->addWidget(btSair);
    root->addLayout(buttons);

    connect(btGaveta, &QPushButton::clicked, this, &TfmSensores::btGavetaClick);
    connect(btGuilhot, &QPushButton::clicked, this, &TfmSensores::btGuilhotClick);
    connect(btSair, &QPushButton::clicked, this, &TfmSensores::btSairClick);
    if (session_) connect(session_, &Session::chequeControlsChanged, this, &TfmSensores::SetChequeLabels);
    SetChequeLabels(false);

    // Takes the larger value in each dimension: a size hint of 300 by 400 gives 341 by 400, so no
    // label is cut off by the fixed size.
    resize(QSize(341, 369).expandedTo(sizeHint()));
    // The size must be final before the offset below is worked out from width(). At 341 pixels the
    // integer division gives 85.
    setFixedSize(size());
    // A quarter of its own width right of the main window, 25 pixels below it.
    SetOffset(QPoint(width() / 4, 25));
}

// Covers a window destroyed while the poll is running. If the poll has already ended, StopWatch
// returns at once.
TfmSensores::~TfmSensores() {
    StopWatch();
}

void TfmSensores::SetLed(size_t index, bool lit) {
    leds[index]->setStyleSheet(lit ? QStringLiteral("background: lime; border-radius: 9px;")
                                   : QStringLiteral("background: silver; border-radius: 9px;"));
    // The property repeats the state in a readable form, so it need not be worked out from the
    // style sheet.
    leds[index]->setProperty("lit", lit);
}

void TfmSensores::SetChequeLabels(bool enabled) {
    lbTampaOKI->setEnabled(enabled);
    lbCheque->setEnabled(enabled);
    lbAutenticacao->setEnabled(enabled);
}

void TfmSensores::SuspendDetection(bool suspended) {
    if (session_) session_->SuspendDetection(suspended);
}

// Each showing starts from a blank state: the model decides which labels apply, the lights go out,
// and the cut button waits for the register again.
void TfmSensores::FormShow() {
    const int model = App().PrinterModel;
    SetChequeLabels(HasChequeUnit(model));
    const bool cabinet = SensorPresent(kSensorGabinete, model);
    lbGabinete->setVisible(cabinet);
    leds[kSensorGabinete]->setVisible(cabinet);
    for (size_t i = 0; i < kSensorCount; ++i) SetLed(i, false);
    lbMSG->clear();
    btGuilhot->setEnabled(false);

    // Comes before the poll starts, so that detection is already suspended when the watch begins
    // to use the printer.
    SuspendDetection(true);
    // A posted result can still be waiting in the event queue when the window is gone. The guarded
    // pointer then reads as null and the result is dropped.
    QPointer<TfmSensores> self = this;
    SensorWatch::Hooks hooks;
    // The four hooks work alike: copy the result, queue it to the application object and touch
    // widgets only there. Polling() is tested on arrival rather than on sending, so a result
    // queued before StopWatch does not alter the screen after it.
    hooks.polled = [self](const std::array<uint8_t, 14>& nibbles) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, nibbles] {
                if (self && self->Polling()) self->ShowStates(nibbles);
            },
            Qt::QueuedConnection);
    };
    hooks.silent = [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self && self->Polling()) self->ShowSilence();
            },
            Qt::QueuedConnection);
    };
    hooks.drawer = [self](bool answered) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, answered] {
                if (self && self->Polling()) self->ShowDrawerResult(answered);
            },
            Qt::QueuedConnection);
    };
    hooks.cut = [self](const std::string& failure) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, failure] {
                if (self && self->Polling()) self->ShowCutResult(failure);
            },
            Qt::QueuedConnection);
    };
    watch_ = std::make_unique<SensorWatch>(model, '0', std::move(hooks));
    watch_->Start();
    // Register "113" (the guillotine setting) decides whether the cut button works.
    RunPrinterJob(
        this, [] { return ReadRegisterText("113", 1); },
        [this](const std::string& setting) {
            // The window may have been hidden before the register was read, which leaves no watch.
            // An empty setting, '0' or '9' keeps the button disabled; a '1', for instance, enables
            // it.
            if (!watch_ || setting.empty() || setting[0] == '0' || setting[0] == '9') return;
            // The watch gets the setting before the button is enabled, so a click cannot request a
            // cut without it.
            watch_->SetGuillotineSetting(setting[0]);
            btGuilhot->setEnabled(true);
        });
}

void TfmSensores::ShowStates(const std::array<uint8_t, 14>& nibbles) {
    const auto lit = SensorStates(nibbles.data());
    for (size_t i = 0; i < kSensorCount; ++i) SetLed(i, lit[i]);
    // Not reset by FormShow, so the count runs on across showings of the same window.
    ++polls_;
    // An answer ends the silence; the outcome of an action stays until the next one.
    if (lbMSG->text() == QString::fromUtf8(kSensorsSilentText)) lbMSG->clear();
    emit statesShown();
}

void TfmSensores::ShowSilence() {
    lbMSG->setText(QString::fromUtf8(kSensorsSilentText));
    emit silenceShown();
}

void TfmSensores::ShowDrawerResult(bool answered) {
    // The line under the lights is cleared before the box opens, so an earlier success message
    // does not stand beside the error.
    if (!answered) {
        lbMSG->clear();
        ShowError("A impressora não respondeu: gaveta não acionada.");
        return;
    }
    lbMSG->setText(QStringLiteral("Gaveta acionada."));
}

// An empty failure text means the cut was made. Otherwise the text is placed inside the error
// sentence and the function returns before cutShown is emitted.
void TfmSensores::ShowCutResult(const std::string& failure) {
    if (!failure.empty()) {
        lbMSG->clear();
        ShowError("Guilhotina não acionada: " + failure + ".");
        return;
    }
    lbMSG->setText(QStringLiteral("Guilhotina acionada."));
    emit cutShown();
}

void TfmSensores::btGavetaClick() {
    // Only places the request. The outcome comes back later through hooks.drawer and
    // ShowDrawerResult.
    if (watch_) watch_->RequestDrawer();
}

void TfmSensores::btGuilhotClick() {
    if (watch_) watch_->RequestCut();
}

void TfmSensores::btSairClick() {
    StopWatch();
    hide();
}

void TfmSensores::FormHide() {
    StopWatch();
}

// May be called repeatedly: without a watch it returns, so detection is resumed once per suspended
// poll. The poll is stopped and the watch released before detection resumes, which keeps the two
// from overlapping, and from then on Polling() is false and late results are discarded.
void TfmSensores::StopWatch() {
    if (!watch_) return;
    watch_->Stop();
    watch_.reset();
    SuspendDetection(false);
}

}  // namespace orbidex
