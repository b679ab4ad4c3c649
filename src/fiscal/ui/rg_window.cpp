/*
 * Lets the user open a management report, send free text to it and close it, each step with its
 * own button. Each click handler that prints reads what it needs from the widgets first and then
 * queues one command through Run(). The result callbacks are empty because Run() already drives
 * the status line and the button lock. The screen does not remember whether a report is open, so
 * the order of the steps is left to the user.
 */
#include "fiscal/ui/rg_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "shell/ui/screen_registry.h"
#include "commands/vouchers.h"
#include "fiscal/documents.h"
#include "fiscal/promo_bitmap.h"

namespace orbidex {

TfmRG::TfmRG(QWidget* owner)
    : DocumentScreen(owner, QPoint(10, 25), QStringLiteral("fmRG"),
                     QStringLiteral("Relatório Gerencial")) {
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbRG = new QComboBox(this);
    cbRG->setObjectName(QStringLiteral("cbRG"));
    cbRG->setMinimumWidth(200);
    btProceder = new QPushButton(QStringLiteral("Enviar"), this);
    btProceder->setObjectName(QStringLiteral("btProceder"));
    btFinalizaRG = new QPushButton(QStringLiteral("Fechar RG"), this);
    btFinalizaRG->setObjectName(QStringLiteral("btFinalizaRG"));
    top->addWidget(new QLabel(QStringLiteral("RG:"), this));
    top->addWidget(cbRG, 1);
    top->addWidget(btProceder);
    top->addWidget(btFinalizaRG);
    root->addLayout(top);

    root->addWidget(new QLabel(QStringLiteral("Texto livre:"), this));
    memoTexto = new QPlainTextEdit(this);
    memoTexto->setObjectName(QStringLiteral("memoTexto"));
    memoTexto->setMinimumSize(420, 160);
    root->addWidget(memoTexto);

    auto* textRow = new QHBoxLayout;
    btLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    btLimpar->setObjectName(QStringLiteral("btLimpar"));
    cbBmpPromo = new QCheckBox(QStringLiteral("Bitmap Promocional"), this);
    cbBmpPromo->setObjectName(QStringLiteral("cbBmpPromo"));
    meNumBmpPromo = new MaskEdit(QStringLiteral("0;1;_"), this);
    meNumBmpPromo->setObjectName(QStringLiteral("meNumBmpPromo"));
    meNumBmpPromo->setMaximumWidth(30);
    btEnviarTexto = new QPushButton(QStringLiteral("Enviar Texto"), this);
    btEnviarTexto->setObjectName(QStringLiteral("btEnviarTexto"));
    textRow->addWidget(btLimpar);
    textRow->addWidget(cbBmpPromo);
    textRow->addWidget(meNumBmpPromo);
    textRow->addStretch(1);
    textRow->addWidget(btEnviarTexto);
    root->addLayout(textRow);
    // Not deleted here: the object makes the check box its QObject parent and is destroyed with
    // it.
    promo_ = new PromoBitmapControls(cbBmpPromo, meNumBmpPromo);

    auto* bottom = new QHBoxLayout;
    btBarCode = new QPushButton(QStringLiteral("Cód. Barras"), this);
    btBarCode->setObjectName(QStringLiteral("btBarCode"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    bottom->addWidget(btBarCode);
    // The base class creates the label but leaves its placing to the screen; without this call
    // SetWorking() would have no label to show.
    bottom->addWidget(MakeWaitLabel());
    bottom->addStretch(1);
    bottom->addWidget(btSair);
    root->addLayout(bottom);

    connect(btProceder, &QPushButton::clicked, this, &TfmRG::btProcederClick);
    connect(btFinalizaRG, &QPushButton::clicked, this, &TfmRG::btFinalizaRGClick);
    connect(btLimpar, &QPushButton::clicked, this, &TfmRG::btLimparClick);
    connect(btEnviarTexto, &QPushButton::clicked, this, &TfmRG::btEnviarTextoClick);
    connect(btBarCode, &QPushButton::clicked, this, &TfmRG::btBarCodeClick);
    // Hiding keeps the window and its memo text for the next showing.
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

// The list and the bitmap rule are renewed here rather than in the constructor, so they follow the
// tables, printer model and firmware version current at that time. An earlier report selection is
// not kept.
void TfmRG::FormShow() {
    FillCombo(cbRG, Tables().reports);
    // FillCombo() leaves nothing selected, so the first report is chosen as the default; with an
    // empty list the index stays -1.
    if (cbRG->count() > 0) cbRG->setCurrentIndex(0);
    promo_->Apply(PromoBitmapAvailable(App().PrinterModel, App().FirmwareVersion));
}

void TfmRG::btProcederClick() {
    // Read before the job is queued and captured by value, so the work on the queue does not touch
    // the combo box and a later change of selection does not affect it.
    const std::string code = ConsoleTables::CodeAt(Tables().reports, cbRG->currentIndex());
    Run(
        [code] {
            const auto report = DigitsValue(code);
            // An empty list leaves nothing to open; the printer would refuse "00" anyway.
            return OpenManagementReport(report ? static_cast<int>(*report) : 0, true);
        },
        [](bool) {});
}

void TfmRG::btFinalizaRGClick() {
    Run([] { return CloseManagementReport(); }, [](bool) {});
}

void TfmRG::btLimparClick() {
    memoTexto->clear();
}

void TfmRG::btEnviarTextoClick() {
    // MemoLines() has already converted the lines to the printer's encoding, so `text` holds bytes
    // for the wire and must not be converted again or treated as UTF-8.
    const std::string text = LinesWithCrLf(MemoLines(memoTexto));
    // Nothing is queued for an empty text, even with the promotional bitmap ticked, and the status
    // line stays as it was.
    if (text.empty()) return;
    const int bitmap = promo_->Bitmap();
    // The memo is not cleared after sending, so another click sends the same text again.
    Run([text, bitmap] { return SendDocumentText(true, text, bitmap, false); }, [](bool) {});
}

void TfmRG::btBarCodeClick() {
    // The screen is found by its registered name, so this window does not depend on the barcode
    // window's class.
    ShowScreen(QStringLiteral("fmBarcode"), this);
}

}  // namespace orbidex
