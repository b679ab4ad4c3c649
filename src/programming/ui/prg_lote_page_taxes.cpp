// The tax-rate page.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// Builds the tax-rate tab: a grid of 16 rates with a percentage and a kind column, a panel for
// adding a single rate, and buttons to read, clear all or clear the selection. Percentages are
// typed through a cell delegate, while the kind is set by single keys that a hook turns into the
// new cell text.
void TfmPrgLote::BuildTaxPage() {
    tabAliq = new QWidget;
    tabAliq->setObjectName(QStringLiteral("tabAliq"));
    PageControl1->addTab(tabAliq, QStringLiteral("Alíquotas"));
    auto* layout = new QGridLayout(tabAliq);
    sgAliquotas = new EditorGrid(QStringLiteral("sgAliquotas"), 3, 17, tabAliq);
    sgAliquotas->SetCell(0, 0, QStringLiteral("  Alíq."));
    sgAliquotas->SetCell(1, 0, QStringLiteral("       %"));
    sgAliquotas->SetCell(2, 0, QStringLiteral("  ISS"));
    // The grid has 17 rows, one for headings and 16 for rates. Unlike the payment grid, no entry
    // is locked, so no press handler is needed to skip one.
    for (int r = 1; r <= 16; ++r) {
        sgAliquotas->SetCell(0, r, QStringLiteral("     ") + TwoDigits(r));
        sgAliquotas->item(r, 2)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // The flag is true here and false for the description columns of the other pages. The grid is
    // the parent because setItemDelegateForColumn does not take ownership.
    sgAliquotas->setItemDelegateForColumn(1, new CellDelegate(true, sgAliquotas));
    sgAliquotas->setColumnWidth(0, 70);
    sgAliquotas->setColumnWidth(1, 90);
    sgAliquotas->setColumnWidth(2, 60);
    sgAliquotas->setMinimumWidth(240);
    sgAliquotas->keyHook = [this](int row, int column, QKeyEvent* event) {
        // Keys without a single printable character, and keys in other columns or the heading row,
        // return false and are not treated as a choice of kind.
        if (column != 2 || row < 1 || event->text().size() != 1 || !event->text()[0].isPrint())
            return false;
        // TaxKindKey gets the present cell text as well as the key, so the outcome may depend on
        // both. An empty result leaves the cell as it was, though the key is still consumed.
        const auto cell = TaxKindKey(S(sgAliquotas->Cell(2, row)), event->text()[0].toLatin1());
        if (cell) sgAliquotas->SetCell(2, row, Q(*cell));
        return true;  // the kind column takes no typing
    };
    layout->addWidget(sgAliquotas, 0, 0, 1, 3);

    auto* panel = new QGroupBox(QStringLiteral(" Adicionar Alíq. "), tabAliq);
    auto* p = new QGridLayout(panel);
    meAliq = Masked("meAliq", QStringLiteral("cc,cc%;0;"), panel);
    // The text has four characters, one for each c in the mask; the comma and percent sign are not
    // part of it.
    meAliq->SetText(QStringLiteral("////"));
    meNumAliq = Masked("meNumAliq", QStringLiteral("!00;0;"), panel);
    meNumAliq->SetText(QStringLiteral("01"));
    cbVincISS = Check("cbVincISS", QStringLiteral("Vinc. ISS"), panel);
    btEviarAliqImpr = Button("btEviarAliqImpr", QStringLiteral("Enviar Impr."), panel);
    p->addWidget(Label(QStringLiteral("Alíquota:"), panel), 0, 0);
    p->addWidget(meAliq, 0, 1);
    p->addWidget(Label(QStringLiteral("Número:"), panel), 1, 0);
    p->addWidget(meNumAliq, 1, 1);
    p->addWidget(cbVincISS, 2, 0, 1, 2);
    p->addWidget(btEviarAliqImpr, 3, 0, 1, 2);
    layout->addWidget(panel, 0, 3, Qt::AlignTop);

    btLerAliqImpr = Button("btLerAliqImpr", QStringLiteral("Ler Impr."), tabAliq);
    btLimparTodasAliq = Button("btLimparTodasAliq", QStringLiteral("Limpar Tela"), tabAliq);
    btLimparAliq = Button("btLimparAliq", QStringLiteral("Limpar Selec."), tabAliq);
    layout->addWidget(btLerAliqImpr, 1, 0);
    layout->addWidget(btLimparTodasAliq, 1, 1);
    layout->addWidget(btLimparAliq, 1, 2);
    // The grid fills columns 0 to 2 above its three buttons and the panel column 3, so empty
    // column 4 takes the extra width.
    layout->setColumnStretch(4, 1);

    connect(btLerAliqImpr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::TaxRates); });
    connect(btLimparTodasAliq, &QPushButton::clicked, this, &TfmPrgLote::btLimparTodasAliqClick);
    connect(btLimparAliq, &QPushButton::clicked, this, &TfmPrgLote::btLimparAliqClick);
    connect(btEviarAliqImpr, &QPushButton::clicked, this, &TfmPrgLote::btEviarAliqImprClick);
}

}  // namespace orbidex
