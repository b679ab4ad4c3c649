// The management-report and non-fiscal voucher name pages (one builder, two pages).
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// Builds either the management-report tab or the non-fiscal voucher tab, depending on the flag, so
// that both share one layout. The first branch creates the page and its grid, the common middle
// part adds the panel and buttons through local pointers, and the last branch stores those
// pointers in the members of the chosen page and connects them. The window needs one call with
// each value to have both tabs.
void TfmPrgLote::BuildNamePage(bool reports) {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    EditorGrid* grid;
    QLineEdit* desc;
    MaskEdit* number;
    QPushButton *send, *read, *clear;
    if (reports) {
        tabRG = page;
        page->setObjectName(QStringLiteral("tabRG"));
        PageControl1->addTab(page, QStringLiteral("Relatório Gerencial"));
        // The grid has 2 columns and 21 rows: row 0 for the headings and rows 1 to 20 for the
        // names.
        grid = sgRG = new EditorGrid(QStringLiteral("sgRG"), 2, 21, page);
        grid->SetCell(1, 0, QStringLiteral("              Descrição"));
        for (int r = 1; r <= 20; ++r) grid->SetCell(0, r, QStringLiteral("   RG") + TwoDigits(r));
        // SetCell takes column before row, while item takes row before column, so the indexes must
        // not be copied from one call to the other. Leaving out the editable flag locks the name
        // of entry 1.
        grid->item(1, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // A press on the locked first entry moves the selection to row 2, the first one that can
        // be edited, in the same column.
        connect(grid, &QTableWidget::cellPressed, this, [this](int row, int column) {
            if (row == 1) sgRG->setCurrentCell(2, column);
        });
    } else {
        tabCNFNV = page;
        page->setObjectName(QStringLiteral("tabCNFNV"));
        PageControl1->addTab(page, QStringLiteral("C N F N V"));
        // The new tab is the last one, so its index is the count minus one. This holds only while
        // the line directly follows addTab.
        PageControl1->setTabToolTip(PageControl1->count() - 1,
                                    QStringLiteral("Compr. Não Fiscal Não Vinculado"));
        grid = sgCNFNV = new EditorGrid(QStringLiteral("sgCNFNV"), 2, 21, page);
        grid->SetCell(1, 0, QStringLiteral("         Descrição"));
        for (int r = 1; r <= 20; ++r) grid->SetCell(0, r, QStringLiteral(" CNFNV") + TwoDigits(r));
        grid->item(1, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->item(2, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Vouchers have two locked entries, so a press on row 1 or 2 moves on to row 3.
        connect(grid, &QTableWidget::cellPressed, this, [this](int row, int column) {
            if (row == 1 || row == 2) sgCNFNV->setCurrentCell(3, column);
        });
    }
    grid->SetCell(0, 0, QStringLiteral(" Número"));
    // A view does not take ownership of its delegate, so the grid is passed as parent to have it
    // deleted in time.
    grid->setItemDelegateForColumn(1, new CellDelegate(false, grid));
    grid->setColumnWidth(0, 80);
    grid->setColumnWidth(1, 190);
    grid->setMinimumWidth(300);
    layout->addWidget(grid, 0, 0, 2, 2);

    auto* panel = new QGroupBox(
        reports ? QStringLiteral(" Adicionar RG ") : QStringLiteral(" Adicionar CNFNV "), page);
    auto* p = new QGridLayout(panel);
    number = Masked(reports ? "meNumRG" : "meNumCNFNV", QStringLiteral("!00;0;"), panel);
    // The suggested number is the first entry that is not locked: 2 for reports and 3 for
    // vouchers.
    number->SetText(reports ? QStringLiteral("02") : QStringLiteral("03"));
    desc = Edit(reports ? "meDescRG" : "meDescCNFNV", 15, panel);
    send = Button(reports ? "btEnviarRGImpr" : "btEnviarCNFNVImpr", QStringLiteral("Enviar Impr."),
                  panel);
    p->addWidget(Label(QStringLiteral("Número:"), panel), 0, 0);
    p->addWidget(number, 0, 1);
    p->addWidget(Label(QStringLiteral("Descrição: "), panel), 1, 0);
    p->addWidget(desc, 1, 1);
    p->addWidget(send, 2, 0, 1, 2);
    layout->addWidget(panel, 0, 2, Qt::AlignTop);

    read = Button(reports ? "btLerRGImpr" : "btLerCNFNVImpr", QStringLiteral("Ler Impr."), page);
    clear = Button(reports ? "btLimparRG" : "btLimparCNFNV", QStringLiteral("Limpar Tela"), page);
    layout->addWidget(read, 2, 0);
    layout->addWidget(clear, 2, 1);
    // The grid spans rows 0 and 1, the panel only row 0. Stretching row 1 lets the grid grow while
    // the panel stays at the top.
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(3, 1);

    // The members stay unset until this point, so code in the shared part above has to use the
    // local pointers.
    if (reports) {
        meNumRG = number;
        meDescRG = desc;
        btEnviarRGImpr = send;
        btLerRGImpr = read;
        btLimparRG = clear;
        connect(read, &QPushButton::clicked, this, [this] { btLerImprClick(EditorPage::Reports); });
        connect(clear, &QPushButton::clicked, this, [this] { btLimparRGClick(); });
        connect(send, &QPushButton::clicked, this, &TfmPrgLote::btEnviarRGImprClick);
    } else {
        meNumCNFNV = number;
        meDescCNFNV = desc;
        btEnviarCNFNVImpr = send;
        btLerCNFNVImpr = read;
        btLimparCNFNV = clear;
        connect(read, &QPushButton::clicked, this,
                [this] { btLerImprClick(EditorPage::Vouchers); });
        connect(clear, &QPushButton::clicked, this, [this] { btLimparCNFNVClick(); });
        connect(send, &QPushButton::clicked, this, &TfmPrgLote::btEnviarCNFNVImprClick);
    }
}

}  // namespace orbidex
