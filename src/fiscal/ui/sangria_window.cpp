/*
 * Builds the form for a cash withdrawal or supply and sends what was entered as a single cash
 * movement. The constructor lays out the widgets and connects them; from then on the widgets
 * themselves hold the form's state. Ticking the free-text box opens the text field, and the send
 * button reads amount, kind and text and hands them to Run as one job.
 */
#include "fiscal/ui/sangria_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "fiscal/documents.h"
#include "fiscal/ui/amount_entry.h"
#include "fiscal/ui/document_widgets.h"

namespace orbidex {

TfmSangria::TfmSangria(QWidget* owner)
    : DocumentScreen(owner, QPoint(10, 25), QStringLiteral("fmSangria"),
                     QStringLiteral("Sangria/Suprimento")) {
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    meValor = new MaskEdit(QStringLiteral("000.000.000,00;0;_"), this);
    meValor->setObjectName(QStringLiteral("meValor"));
    AmountEntry::Attach(meValor);
    AmountEntry::Zero(meValor);
    top->addWidget(new QLabel(QStringLiteral("Valor"), this));
    top->addWidget(meValor);
    auto* kind = new QGroupBox(this);
    auto* kindLayout = new QVBoxLayout(kind);
    rbSangria = new QRadioButton(QStringLiteral("Sangria"), kind);
    rbSangria->setObjectName(QStringLiteral("rbSangria"));
    rbSuprimento = new QRadioButton(QStringLiteral("Suprimento"), kind);
    rbSuprimento->setObjectName(QStringLiteral("rbSuprimento"));
    // Both radio buttons share one parent, so Qt keeps them exclusive. Checking one here means a
    // kind is chosen from the start.
    rbSangria->setChecked(true);
    kindLayout->addWidget(rbSangria);
    kindLayout->addWidget(rbSuprimento);
    top->addWidget(kind);
    root->addLayout(top);

    cbTexto = new QCheckBox(QStringLiteral("Texto Livre"), this);
    cbTexto->setObjectName(QStringLiteral("cbTexto"));
    root->addWidget(cbTexto);
    memoTexto = new QPlainTextEdit(this);
    memoTexto->setObjectName(QStringLiteral("memoTexto"));
    memoTexto->setMinimumSize(360, 120);
    // cbTextoClick runs only when the box is toggled, so the text field and btLimpar are disabled
    // by hand to match the unticked start.
    memoTexto->setEnabled(false);
    LimitMemo(memoTexto, static_cast<int>(kCashMovementTextLimit));
    root->addWidget(memoTexto);

    auto* buttons = new QHBoxLayout;
    btLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    btLimpar->setObjectName(QStringLiteral("btLimpar"));
    btLimpar->setEnabled(false);
    btProceder = new QPushButton(QStringLiteral("Enviar"), this);
    btProceder->setObjectName(QStringLiteral("btProceder"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    buttons->addWidget(btLimpar);
    buttons->addWidget(MakeWaitLabel());
    buttons->addStretch(1);
    buttons->addWidget(btProceder);
    buttons->addWidget(btSair);
    root->addLayout(buttons);

    connect(cbTexto, &QCheckBox::toggled, this, &TfmSangria::cbTextoClick);
    connect(btLimpar, &QPushButton::clicked, memoTexto, &QPlainTextEdit::clear);
    connect(btProceder, &QPushButton::clicked, this, &TfmSangria::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

void TfmSangria::cbTextoClick() {
    memoTexto->setEnabled(cbTexto->isChecked());
    btLimpar->setEnabled(cbTexto->isChecked());
}

void TfmSangria::btProcederClick() {
    const std::string amount = meValor->Text().toStdString();
    // Unticking the box disables the text field but does not clear it. Text left there is ignored
    // and an empty string goes out instead.
    const std::string text =
        cbTexto->isChecked() ? LinesWithCrLf(MemoLines(memoTexto)) : std::string();
    const bool supply = rbSuprimento->isChecked();
    // The lambda holds copies of the three values, so the job reads no widget when it runs. The
    // form needs no follow-up, hence the empty completion.
    Run([supply, amount, text] { return SendCashMovement(supply, amount, text); }, [](bool) {});
}

}  // namespace orbidex
