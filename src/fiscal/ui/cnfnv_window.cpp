/*
 * Lets the operator enter an amount for a non-fiscal totalizer, with an optional surcharge or
 * discount, and sends it as one record. The radio buttons drive the adjustment field: one set
 * decides whether it is in use, the other which mask it has. Registration() turns the current
 * controls into a plain value, and the send job works on that copy. The totalizer list comes from
 * the shared tables and is refilled at each showing.
 */
#include "fiscal/ui/cnfnv_window.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "fiscal/ui/amount_entry.h"
#include "fiscal/ui/document_widgets.h"

namespace orbidex {
namespace {

// Both masks serve the same adjustment field in turn. The first has nine digits before the comma
// and two after it, up to 999.999.999,99; the second stops at 99,99.
const QString kValueMask = QStringLiteral("000.000.000,00;0;_");
const QString kPercentMask = QStringLiteral("00,00;0;_");

}  // namespace

TfmCNFNV::TfmCNFNV(QWidget* owner)
    : DocumentScreen(owner, QPoint(10, 25), QStringLiteral("fmCNFNV"),
                     QStringLiteral("Registro em Totalizador Não Fiscal")) {
    auto* root = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    cbCNFNV = new QComboBox(this);
    cbCNFNV->setObjectName(QStringLiteral("cbCNFNV"));
    cbCNFNV->setMinimumWidth(200);
    meValor = new MaskEdit(kValueMask, this);
    meValor->setObjectName(QStringLiteral("meValor"));
    AmountEntry::Attach(meValor);
    AmountEntry::Zero(meValor);
    fields->addWidget(new QLabel(QStringLiteral("Tipo"), this), 0, 0);
    fields->addWidget(cbCNFNV, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Valor"), this), 1, 0);
    fields->addWidget(meValor, 1, 1);
    root->addLayout(fields);

    auto* adjust = new QGroupBox(this);
    auto* adjustLayout = new QGridLayout(adjust);
    rbNenhum = new QRadioButton(QStringLiteral("&Nenhum"), adjust);
    rbNenhum->setObjectName(QStringLiteral("rbNenhum"));
    rbAcrescimo = new QRadioButton(QStringLiteral("&Acréscimo"), adjust);
    rbAcrescimo->setObjectName(QStringLiteral("rbAcrescimo"));
    rbDesconto = new QRadioButton(QStringLiteral("&Desconto"), adjust);
    rbDesconto->setObjectName(QStringLiteral("rbDesconto"));
    // All five radio buttons have the same parent, so without the two groups Qt would treat them
    // as one exclusive set, and choosing a unit would clear the action.
    auto* actionGroup = new QButtonGroup(this);
    for (QRadioButton* rb : {rbNenhum, rbAcrescimo, rbDesconto}) actionGroup->addButton(rb);
    rbNenhum->setChecked(true);
    rbValor = new QRadioButton(QStringLiteral("&Valor"), adjust);
    rbValor->setObjectName(QStringLiteral("rbValor"));
    rbPorcentagem = new QRadioButton(QStringLiteral("&Porcentagem"), adjust);
    rbPorcentagem->setObjectName(QStringLiteral("rbPorcentagem"));
    auto* unitGroup = new QButtonGroup(this);
    unitGroup->addButton(rbValor);
    unitGroup->addButton(rbPorcentagem);
    rbValor->setChecked(true);
    meAcresDesc = new MaskEdit(kValueMask, adjust);
    meAcresDesc->setObjectName(QStringLiteral("meAcresDesc"));
    AmountEntry::Attach(meAcresDesc);
    AmountEntry::Zero(meAcresDesc);
    meAcresDesc->setEnabled(false);
    adjustLayout->addWidget(rbNenhum, 0, 0);
    adjustLayout->addWidget(rbAcrescimo, 1, 0);
    adjustLayout->addWidget(rbDesconto, 2, 0);
    adjustLayout->addWidget(rbValor, 0, 1);
    adjustLayout->addWidget(rbPorcentagem, 1, 1);
    adjustLayout->addWidget(new QLabel(QStringLiteral("Valor Acresc/Desc"), adjust), 3, 0);
    adjustLayout->addWidget(meAcresDesc, 3, 1);
    // Matches the starting choice rbNenhum. The handlers are connected further down, so the
    // setChecked calls above have not set this visibility.
    rbValor->setVisible(false);
    rbPorcentagem->setVisible(false);
    root->addWidget(adjust);

    auto* buttons = new QHBoxLayout;
    btLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    btLimpar->setObjectName(QStringLiteral("btLimpar"));
    btProceder = new QPushButton(QStringLiteral("Enviar"), this);
    btProceder->setObjectName(QStringLiteral("btProceder"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    buttons->addWidget(btLimpar);
    buttons->addStretch(1);
    buttons->addWidget(btProceder);
    buttons->addWidget(btSair);
    root->addLayout(buttons);
    root->addWidget(MakeWaitLabel());

    connect(btLimpar, &QPushButton::clicked, this, &TfmCNFNV::btLimparClick);
    connect(btProceder, &QPushButton::clicked, this, &TfmCNFNV::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
    // A change of choice toggles two buttons, so the handler runs twice; it only recomputes from
    // the current state, and the second run settles it.
    for (QRadioButton* rb : {rbNenhum, rbAcrescimo, rbDesconto})
        connect(rb, &QRadioButton::toggled, this, &TfmCNFNV::AdjustmentChoiceClick);
    // One connection is enough: in a group of two, rbValor toggles whenever the choice changes.
    connect(rbValor, &QRadioButton::toggled, this, &TfmCNFNV::UnitChoiceClick);
}

// Refilling would lose the choice, so its position is saved and restored. It is the position that
// is kept, not the code: index 4 is not restored when the new list has three entries, and -1
// restores "nothing chosen".
void TfmCNFNV::FormShow() {
    const int selected = cbCNFNV->currentIndex();
    FillCombo(cbCNFNV, Tables().nonFiscal);
    if (selected < cbCNFNV->count()) cbCNFNV->setCurrentIndex(selected);
}

void TfmCNFNV::AdjustmentChoiceClick() {
    const bool adjusting = !rbNenhum->isChecked();
    meAcresDesc->setEnabled(adjusting);
    rbValor->setVisible(adjusting);
    rbPorcentagem->setVisible(adjusting);
}

// Digits typed under one mask would mean another quantity under the other, so a change of unit
// zeroes the field. Zeroing comes after the new mask is in place.
void TfmCNFNV::UnitChoiceClick() {
    meAcresDesc->SetEditMask(rbValor->isChecked() ? kValueMask : kPercentMask);
    AmountEntry::Zero(meAcresDesc);
}

// Clears the amount and the type only; the adjustment choice and its amount stay as they are.
void TfmCNFNV::btLimparClick() {
    AmountEntry::Zero(meValor);
    cbCNFNV->setCurrentIndex(-1);
}

// Discount with percentage gives action 'D' and unit 'P'. With no adjustment the action is 'N',
// but the unit and the adjustment text are still copied from their hidden or disabled controls.
NonFiscalRegistration TfmCNFNV::Registration() const {
    NonFiscalRegistration r;
    r.totalizer = ConsoleTables::CodeAt(Tables().nonFiscal, cbCNFNV->currentIndex());
    r.amount = meValor->Text().toStdString();
    r.action = rbAcrescimo->isChecked() ? 'A' : rbDesconto->isChecked() ? 'D' : 'N';
    r.unit = rbPorcentagem->isChecked() ? 'P' : 'V';
    r.adjustment = meAcresDesc->Text().toStdString();
    return r;
}

// The record is built before the job starts, so later edits do not alter what is sent. The empty
// callback means this screen itself does nothing with the result.
void TfmCNFNV::btProcederClick() {
    if (!RequirePrinter()) return;
    const NonFiscalRegistration registration = Registration();
    Run([registration] { return SendNonFiscalRegistration(registration); }, [](bool) {});
}

}  // namespace orbidex
