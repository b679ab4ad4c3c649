/*
 * Sends an authentication text to the printer from a worker thread, so the window stays usable
 * while Authenticate blocks. Sending reads the widgets, starts the worker and turns the exit
 * button into a cancel button; the worker posts its result back to the GUI thread, where
 * ThreadEnded joins it and restores the buttons. waiting_ belongs to the GUI thread, while the
 * shared flag workerDone_ tells StopWorker when the blocking call has returned.
 */
#include "fiscal/ui/autenticacao_window.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <chrono>

#include "platform/encoding.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {

// The model's row holds the lowest firmware that offers the front slip; that version itself
// counts.
bool FrontSlipAvailable(int model, int firmwareVersion) {
    return firmwareVersion >= ModelRow(model).frontSlipFirmware;
}

TfmAutenticacao::TfmAutenticacao(QWidget* owner)
    : ScreenWindow(owner, QPoint(10, 25), QStringLiteral("fmAutenticacao"),
                   QStringLiteral("Autenticação")) {  // not its internal name
    auto* root = new QVBoxLayout(this);
    auto* sides = new QGroupBox(this);
    auto* sidesLayout = new QVBoxLayout(sides);
    rbAutentRight = new QRadioButton(QStringLiteral("Lado Direito (preferencial)"), sides);
    rbAutentRight->setObjectName(QStringLiteral("rbAutentRight"));
    rbAutentLeft = new QRadioButton(QStringLiteral("Lado Esquerdo"), sides);
    rbAutentLeft->setObjectName(QStringLiteral("rbAutentLeft"));
    rbAutentFront = new QRadioButton(QStringLiteral("Frontal (slip)"), sides);
    rbAutentFront->setObjectName(QStringLiteral("rbAutentFront"));
    rbAutentRight->setChecked(true);
    sidesLayout->addWidget(rbAutentRight);
    sidesLayout->addWidget(rbAutentLeft);
    sidesLayout->addWidget(rbAutentFront);
    root->addWidget(sides);

    auto* textRow = new QHBoxLayout;
    edTextoAut = new QLineEdit(QStringLiteral("Texto Autenticação"), this);
    edTextoAut->setObjectName(QStringLiteral("edTextoAut"));
    edTextoAut->setMaxLength(18);
    edTextoAut->setMinimumWidth(170);
    textRow->addWidget(new QLabel(QStringLiteral("Texto:"), this));
    textRow->addWidget(edTextoAut, 1);
    root->addLayout(textRow);

    auto* buttons = new QHBoxLayout;
    btEnviar = new QPushButton(QStringLiteral("&Enviar"), this);
    btEnviar->setObjectName(QStringLiteral("btEnviar"));
    btSair = new QPushButton(QStringLiteral("&Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    buttons->addStretch(1);
    buttons->addWidget(btEnviar);
    buttons->addWidget(btSair);
    root->addLayout(buttons);

    connect(btEnviar, &QPushButton::clicked, this, &TfmAutenticacao::btEnviarClick);
    connect(btSair, &QPushButton::clicked, this, &TfmAutenticacao::btSairClick);
}

TfmAutenticacao::~TfmAutenticacao() {
    StopWorker();
}

void TfmAutenticacao::FormShow() {
    rbAutentFront->setVisible(FrontSlipAvailable(App().PrinterModel, App().FirmwareVersion));
    // isHidden reads the button's own flag, so the test does not depend on the window being on
    // screen. Without this step a choice made earlier could stay selected with no button showing
    // it.
    if (rbAutentFront->isHidden() && rbAutentFront->isChecked()) rbAutentRight->setChecked(true);
}

void TfmAutenticacao::FormHide() {
    // A hidden screen leaves nothing waiting at the printer.
    if (waiting_) StopWorker();
}

AuthenticationSide TfmAutenticacao::Side() const {
    if (rbAutentRight->isChecked()) return AuthenticationSide::Right;
    if (rbAutentLeft->isChecked()) return AuthenticationSide::Left;
    return AuthenticationSide::FrontSlip;
}

void TfmAutenticacao::btEnviarClick() {
    if (waiting_) return;
    // Assigning to a std::thread that is still joinable ends the program, so a former worker is
    // joined first.
    if (worker_.joinable()) worker_.join();
    waiting_ = true;
    btSair->setText(QStringLiteral("Cancelar"));
    btEnviar->setEnabled(false);
    // Text and side are copied here because widgets may only be read on the GUI thread.
    const std::string text = ToWire(edTextoAut->text().toStdString());
    const AuthenticationSide side = Side();
    QPointer<TfmAutenticacao> self = this;
    // Shared ownership keeps the flag valid for the worker, and each run gets a fresh one.
    workerDone_ = std::make_shared<std::atomic<bool>>(false);
    worker_ = std::thread([self, text, side, done = workerDone_] {
        const bool ok = Authenticate(text, side);
        *done = true;
        // The call is queued on the application object, which outlives this window; self is tested
        // on the GUI thread and is null once the window is destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ok] {
                if (self) self->ThreadEnded(ok);
            },
            Qt::QueuedConnection);
    });
}

void TfmAutenticacao::ThreadEnded(bool ok) {
    // The worker posts this call as its last step, so the join is short. After StopWorker there is
    // nothing left to join, but the buttons are still restored here.
    if (worker_.joinable()) worker_.join();
    waiting_ = false;
    btEnviar->setEnabled(true);
    btSair->setText(QStringLiteral(" Sair"));
    emit authenticationEnded(ok);
}

void TfmAutenticacao::btSairClick() {
    if (waiting_) {
        CancelAuthentication();
        return;
    }
    hide();
}

void TfmAutenticacao::StopWorker() {
    if (!worker_.joinable()) return;
    // Authenticate clears the request when it starts: repeat it until the worker has ended.
    while (!*workerDone_) {
        // Blocks the calling thread, repeating the cancel about every 20 ms until the flag is set.
        CancelAuthentication();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker_.join();
}

}  // namespace orbidex
