// The payment-method page.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// Builds the payment-method tab: a grid of 20 methods with a V/N mark, a panel for the first
// linked method, a panel for adding a method, and the read and clear buttons. Descriptions are
// typed in the grid, whereas the mark is changed by single keys caught in a hook, which works on a
// copy of the editor contents and writes the page back if something changed.
void TfmPrgLote::BuildPaymentPage() {
    tabFP = new QWidget;
    tabFP->setObjectName(QStringLiteral("tabFP"));
    PageControl1->addTab(tabFP, QStringLiteral("Formas de Pagamento"));
    auto* layout = new QGridLayout(tabFP);
    sgFP = new EditorGrid(QStringLiteral("sgFP"), 3, 21, tabFP);
    sgFP->SetCell(0, 0, QStringLiteral(" Número"));
    sgFP->SetCell(1, 0, QStringLiteral("              Descrição"));
    sgFP->SetCell(2, 0, QStringLiteral("  V/N"));
    for (int r = 1; r <= 20; ++r) {
        sgFP->SetCell(0, r, QStringLiteral(" FP") + TwoDigits(r));
        // The V/N cells can be selected but not opened for editing, which leaves their keys to the
        // hook below. Note that item takes the row first and SetCell the column first.
        sgFP->item(r, 2)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    sgFP->item(1, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // "Dinheiro"
    sgFP->setItemDelegateForColumn(1, new CellDelegate(false, sgFP));
    sgFP->setColumnWidth(0, 70);
    sgFP->setColumnWidth(1, 190);
    sgFP->setColumnWidth(2, 60);
    sgFP->setMinimumWidth(340);
    sgFP->keyHook = [this](int row, int column, QKeyEvent* event) {
        // The hook deals only with printable single characters in the V/N column. Arrow keys have
        // no text, and Enter or Tab are not printable, so they return false along with anything in
        // the heading row.
        if (column != 2 || row < 1 || event->text().size() != 1 || !event->text()[0].isPrint())
            return false;
        // With the FP switch off the key still counts as handled, so it is swallowed without
        // changing the mark.
        if (!App().switches.FP) return true;
        EditorContents c = Contents();
        // PaymentBoundKey works on the copy, and the page is filled again only when it reports a
        // change. A character outside Latin-1 arrives there as 0.
        if (PaymentBoundKey(c, row, event->text()[0].toLatin1())) SetPage(EditorPage::Payments, c);
        return true;
    };
    // Entry 1 has a fixed description, so a press on it selects the same column in row 2.
    connect(sgFP, &QTableWidget::cellPressed, this, [this](int row, int column) {
        if (row == 1) sgFP->setCurrentCell(2, column);
    });
    layout->addWidget(sgFP, 0, 0, 3, 2);

    auto* first = new QGroupBox(QStringLiteral(" 1a. FP Vinc "), tabFP);
    auto* f = new QGridLayout(first);
    auto* mit = Label(QStringLiteral("Apenas em MIT"), first);
    mit->setStyleSheet(QStringLiteral("color: red;"));
    mePrimFPVinc = Masked("mePrimFPVinc", QStringLiteral("!00;0;"), first);
    // Both number fields start at 02, the first entry whose description can be edited.
    mePrimFPVinc->SetText(QStringLiteral("02"));
    btPrograma1aFPVinc = Button("btPrograma1aFPVinc", QStringLiteral("Enviar Impr."), first);
    f->addWidget(mit, 0, 0, 1, 2);
    f->addWidget(mePrimFPVinc, 1, 0);
    f->addWidget(btPrograma1aFPVinc, 1, 1);
    layout->addWidget(first, 0, 2, Qt::AlignTop);

    auto* add = new QGroupBox(QStringLiteral(" Adicionar FP "), tabFP);
    auto* a = new QGridLayout(add);
    meNumFP = Masked("meNumFP", QStringLiteral("!00;0;_"), add);
    meNumFP->SetText(QStringLiteral("02"));
    meDescFP = Edit("meDescFP", 15, add);
    btAdicionaFP = Button("btAdicionaFP", QStringLiteral("Enviar Impr."), add);
    a->addWidget(Label(QStringLiteral("Número:"), add), 0, 0);
    a->addWidget(meNumFP, 0, 1);
    a->addWidget(Label(QStringLiteral("Descrição: "), add), 1, 0);
    a->addWidget(meDescFP, 1, 1);
    a->addWidget(btAdicionaFP, 2, 0, 1, 2);
    layout->addWidget(add, 1, 2, Qt::AlignTop);

    btLerFPImpr = Button("btLerFPImpr", QStringLiteral("Ler Impr."), tabFP);
    BitBtn3 = Button("BitBtn3", QStringLiteral("Limpar Tela"), tabFP);
    layout->addWidget(btLerFPImpr, 3, 0);
    layout->addWidget(BitBtn3, 3, 1);
    // The grid covers rows 0 to 2 and the two panels take rows 0 and 1, so the spare height goes
    // to row 2 and the panels stay together at the top.
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(3, 1);

    connect(btLerFPImpr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Payments); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(btPrograma1aFPVinc, &QPushButton::clicked, this, &TfmPrgLote::btPrograma1aFPVincClick);
    connect(btAdicionaFP, &QPushButton::clicked, this, &TfmPrgLote::btAdicionaFPClick);
}

}  // namespace orbidex
