#include "programming/ui/prg_lote_window.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "commands/programming.h"
#include "commands/readbacks.h"
#include "commands/registers.h"
#include "platform/beep.h"
#include "shell/ui/printer_job.h"
#include "programming/editor_logo.h"

namespace orbidex {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* Label(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

QLineEdit* Edit(const char* name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

MaskEdit* Masked(const char* name, const QString& mask, QWidget* parent) {
    auto* e = new MaskEdit(mask, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QRadioButton* Radio(const char* name, const QString& caption, QWidget* parent) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QCheckBox* Check(const char* name, const QString& caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

int Number(const QString& text) {
    return text.trimmed().toInt();
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The description and rate cells are edited through their masks.
class CellDelegate : public QStyledItemDelegate {
  public:
    CellDelegate(bool rate, QObject* parent) : QStyledItemDelegate(parent), rate_(rate) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        if (rate_) return new MaskEdit(QStringLiteral("00,00%;1;"), parent);
        auto* e = new QLineEdit(parent);
        e->setMaxLength(15);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        if (auto* m = dynamic_cast<MaskEdit*>(editor))
            m->SetText(text == QStringLiteral("//,//%") ? QString() : text);
        else
            static_cast<QLineEdit*>(editor)->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* m = dynamic_cast<MaskEdit*>(editor)) {
            QString text = m->Text();
            // Nothing typed keeps the empty slot's marker.
            bool digits = false;
            for (QChar ch : text) digits = digits || ch.isDigit();
            if (!digits && index.data().toString() == QStringLiteral("//,//%")) return;
            model->setData(index, text);
        } else {
            model->setData(index, static_cast<QLineEdit*>(editor)->text());
        }
    }

  private:
    bool rate_;
};

}  // namespace

// ---- EditorGrid

EditorGrid::EditorGrid(const QString& name, int columns, int rows, QWidget* parent)
    : QTableWidget(rows, columns, parent) {
    setObjectName(name);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFont(fixed);
            if (r == 0 || c == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            setItem(r, c, item);
        }
}

QString EditorGrid::Cell(int column, int row) const {
    return item(row, column)->text();
}

void EditorGrid::SetCell(int column, int row, const QString& text) {
    item(row, column)->setText(text);
}

void EditorGrid::keyPressEvent(QKeyEvent* event) {
    if (keyHook && state() != QAbstractItemView::EditingState &&
        keyHook(currentRow(), currentColumn(), event)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// ---- TfmPrgLote

TfmPrgLote::TfmPrgLote(QWidget* owner)
    : ScreenWindow(owner, QPoint(10, -63), QStringLiteral("fmPrgLote"),
                   QStringLiteral("Parâmetros de Iniciação da Impressora")) {
    auto* root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1);
    BuildTaxPage();
    BuildPaymentPage();
    BuildNamePage(true);
    BuildNamePage(false);
    BuildConfig1Page();
    BuildConfig2Page();
    BuildHeaderPage();
    BuildOperatorPage();

    auto* bottom = new QHBoxLayout;
    btImportar = Button("btImportar", QStringLiteral("Importar Dados"), this);
    btImportar->setToolTip(QStringLiteral("Importa as configurações, tabelas e o clichê"));
    btSalvar = Button("btSalvar", QStringLiteral("Salvar Dados"), this);
    btSalvar->setToolTip(QStringLiteral("Salva as configurações, tabelas e o clichê"));
    btLerTodos = Button("btLerTodos", QStringLiteral("Ler Todos Impr."), this);
    btLimparTodos = Button("btLimparTodos", QStringLiteral("Limpar Telas"), this);
    btSair = Button("btSair", QStringLiteral("Sair"), this);
    lbAguarde = Label(QStringLiteral("Aguarde..."), this);
    lbAguarde->setObjectName(QStringLiteral("lbAguarde"));
    lbAguarde->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lbAguarde->setVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(btImportar), static_cast<QWidget*>(btSalvar),
                       static_cast<QWidget*>(btLerTodos), static_cast<QWidget*>(btLimparTodos)})
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(lbAguarde);
    bottom->addWidget(btSair);
    root->addLayout(bottom);

    connect(btImportar, &QPushButton::clicked, this, &TfmPrgLote::btImportarClick);
    connect(btSalvar, &QPushButton::clicked, this, &TfmPrgLote::btSalvarClick);
    connect(btLerTodos, &QPushButton::clicked, this, &TfmPrgLote::btLerTodosClick);
    connect(btLimparTodos, &QPushButton::clicked, this, &TfmPrgLote::btLimparTodosClick);
    connect(btSair, &QPushButton::clicked, this, &TfmPrgLote::btSairClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfmPrgLote::PageShow);

    const int model = App().PrinterModel;
    SetContents(FreshEditorContents(model == ModelNone ? ModelTR30M : model));
    PageControl1->setCurrentIndex(0);
    // Every page's tab in view at the default size.
    PageControl1->setUsesScrollButtons(false);
    const int tabs = PageControl1->tabBar()->sizeHint().width() + 40;
    resize(sizeHint().expandedTo(QSize(std::max(760, tabs), 520)));
}

void TfmPrgLote::BuildTaxPage() {
    tabAliq = new QWidget;
    tabAliq->setObjectName(QStringLiteral("tabAliq"));
    PageControl1->addTab(tabAliq, QStringLiteral("Alíquotas"));
    auto* layout = new QGridLayout(tabAliq);
    sgAliquotas = new EditorGrid(QStringLiteral("sgAliquotas"), 3, 17, tabAliq);
    sgAliquotas->SetCell(0, 0, QStringLiteral("  Alíq."));
    sgAliquotas->SetCell(1, 0, QStringLiteral("       %"));
    sgAliquotas->SetCell(2, 0, QStringLiteral("  ISS"));
    for (int r = 1; r <= 16; ++r) {
        sgAliquotas->SetCell(0, r, QStringLiteral("     ") + TwoDigits(r));
        sgAliquotas->item(r, 2)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    sgAliquotas->setItemDelegateForColumn(1, new CellDelegate(true, sgAliquotas));
    sgAliquotas->setColumnWidth(0, 70);
    sgAliquotas->setColumnWidth(1, 90);
    sgAliquotas->setColumnWidth(2, 60);
    sgAliquotas->setMinimumWidth(240);
    sgAliquotas->keyHook = [this](int row, int column, QKeyEvent* event) {
        if (column != 2 || row < 1 || event->text().size() != 1 || !event->text()[0].isPrint())
            return false;
        const auto cell = TaxKindKey(S(sgAliquotas->Cell(2, row)), event->text()[0].toLatin1());
        if (cell) sgAliquotas->SetCell(2, row, Q(*cell));
        return true;  // the kind column takes no typing
    };
    layout->addWidget(sgAliquotas, 0, 0, 1, 3);

    auto* panel = new QGroupBox(QStringLiteral(" Adicionar Alíq. "), tabAliq);
    auto* p = new QGridLayout(panel);
    meAliq = Masked("meAliq", QStringLiteral("cc,cc%;0;"), panel);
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
    layout->setColumnStretch(4, 1);

    connect(btLerAliqImpr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::TaxRates); });
    connect(btLimparTodasAliq, &QPushButton::clicked, this, &TfmPrgLote::btLimparTodasAliqClick);
    connect(btLimparAliq, &QPushButton::clicked, this, &TfmPrgLote::btLimparAliqClick);
    connect(btEviarAliqImpr, &QPushButton::clicked, this, &TfmPrgLote::btEviarAliqImprClick);
}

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
        sgFP->item(r, 2)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    sgFP->item(1, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // "Dinheiro"
    sgFP->setItemDelegateForColumn(1, new CellDelegate(false, sgFP));
    sgFP->setColumnWidth(0, 70);
    sgFP->setColumnWidth(1, 190);
    sgFP->setColumnWidth(2, 60);
    sgFP->setMinimumWidth(340);
    sgFP->keyHook = [this](int row, int column, QKeyEvent* event) {
        if (column != 2 || row < 1 || event->text().size() != 1 || !event->text()[0].isPrint())
            return false;
        if (!App().switches.FP) return true;
        EditorContents c = Contents();
        if (PaymentBoundKey(c, row, event->text()[0].toLatin1())) SetPage(EditorPage::Payments, c);
        return true;
    };
    connect(sgFP, &QTableWidget::cellPressed, this, [this](int row, int column) {
        if (row == 1) sgFP->setCurrentCell(2, column);
    });
    layout->addWidget(sgFP, 0, 0, 3, 2);

    auto* first = new QGroupBox(QStringLiteral(" 1a. FP Vinc "), tabFP);
    auto* f = new QGridLayout(first);
    auto* mit = Label(QStringLiteral("Apenas em MIT"), first);
    mit->setStyleSheet(QStringLiteral("color: red;"));
    mePrimFPVinc = Masked("mePrimFPVinc", QStringLiteral("!00;0;"), first);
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
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(3, 1);

    connect(btLerFPImpr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Payments); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(btPrograma1aFPVinc, &QPushButton::clicked, this, &TfmPrgLote::btPrograma1aFPVincClick);
    connect(btAdicionaFP, &QPushButton::clicked, this, &TfmPrgLote::btAdicionaFPClick);
}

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
        grid = sgRG = new EditorGrid(QStringLiteral("sgRG"), 2, 21, page);
        grid->SetCell(1, 0, QStringLiteral("              Descrição"));
        for (int r = 1; r <= 20; ++r) grid->SetCell(0, r, QStringLiteral("   RG") + TwoDigits(r));
        grid->item(1, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        connect(grid, &QTableWidget::cellPressed, this, [this](int row, int column) {
            if (row == 1) sgRG->setCurrentCell(2, column);
        });
    } else {
        tabCNFNV = page;
        page->setObjectName(QStringLiteral("tabCNFNV"));
        PageControl1->addTab(page, QStringLiteral("C N F N V"));
        PageControl1->setTabToolTip(PageControl1->count() - 1,
                                    QStringLiteral("Compr. Não Fiscal Não Vinculado"));
        grid = sgCNFNV = new EditorGrid(QStringLiteral("sgCNFNV"), 2, 21, page);
        grid->SetCell(1, 0, QStringLiteral("         Descrição"));
        for (int r = 1; r <= 20; ++r) grid->SetCell(0, r, QStringLiteral(" CNFNV") + TwoDigits(r));
        grid->item(1, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->item(2, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        connect(grid, &QTableWidget::cellPressed, this, [this](int row, int column) {
            if (row == 1 || row == 2) sgCNFNV->setCurrentCell(3, column);
        });
    }
    grid->SetCell(0, 0, QStringLiteral(" Número"));
    grid->setItemDelegateForColumn(1, new CellDelegate(false, grid));
    grid->setColumnWidth(0, 80);
    grid->setColumnWidth(1, 190);
    grid->setMinimumWidth(300);
    layout->addWidget(grid, 0, 0, 2, 2);

    auto* panel = new QGroupBox(
        reports ? QStringLiteral(" Adicionar RG ") : QStringLiteral(" Adicionar CNFNV "), page);
    auto* p = new QGridLayout(panel);
    number = Masked(reports ? "meNumRG" : "meNumCNFNV", QStringLiteral("!00;0;"), panel);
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
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(3, 1);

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

void TfmPrgLote::BuildConfig1Page() {
    tabConfig1 = new QWidget;
    tabConfig1->setObjectName(QStringLiteral("tabConfig1"));
    PageControl1->addTab(tabConfig1, QStringLiteral("Configurações 1"));
    auto* layout = new QGridLayout(tabConfig1);

    auto* required = Label(QStringLiteral("*"), tabConfig1);
    required->setStyleSheet(QStringLiteral("color: red;"));
    edNomeAplicativo1 = Edit("edNomeAplicativo1", 42, tabConfig1);
    layout->addWidget(Label(QStringLiteral("Nome do Programa Aplicativo:"), tabConfig1), 0, 0);
    layout->addWidget(edNomeAplicativo1, 0, 1, 1, 2);
    layout->addWidget(required, 0, 3);
    auto* requiredNote = Label(QStringLiteral("* Obrigatório"), tabConfig1);
    requiredNote->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(requiredNote, 1, 1);

    auto* currency = new QGroupBox(QStringLiteral("Moeda para cheques:"), tabConfig1);
    auto* c = new QGridLayout(currency);
    edNomeSing = Edit("edNomeSing", 25, currency);
    edNomePlural = Edit("edNomePlural", 25, currency);
    edFracaoSing = Edit("edFracaoSing", 25, currency);
    edFracaoPlural = Edit("edFracaoPlural", 25, currency);
    c->addWidget(Label(QStringLiteral("Singular:"), currency), 0, 0);
    c->addWidget(edNomeSing, 0, 1);
    c->addWidget(Label(QStringLiteral("Plural:"), currency), 0, 2);
    c->addWidget(edNomePlural, 0, 3);
    c->addWidget(Label(QStringLiteral("Fração singular:"), currency), 1, 0);
    c->addWidget(edFracaoSing, 1, 1);
    c->addWidget(Label(QStringLiteral("Fração plural:"), currency), 1, 2);
    c->addWidget(edFracaoPlural, 1, 3);
    for (QLineEdit* e : {edNomeSing, edNomePlural, edFracaoSing, edFracaoPlural})
        e->setEnabled(false);
    layout->addWidget(currency, 2, 0, 1, 4);

    edIdentLoja = Edit("edIdentLoja", 4, tabConfig1);
    edIdentLoja->setMaximumWidth(80);
    layout->addWidget(Label(QStringLiteral("Identificação da Loja:"), tabConfig1), 3, 0);
    layout->addWidget(edIdentLoja, 3, 1, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    EnviarConfig1Impr = Button("EnviarConfig1Impr", QStringLiteral("Enviar Impr."), tabConfig1);
    btLerConf1Impr = Button("btLerConf1Impr", QStringLiteral("Ler Impr."), tabConfig1);
    btLimparConfig1 = Button("btLimparConfig1", QStringLiteral("Limpar"), tabConfig1);
    buttons->addWidget(EnviarConfig1Impr);
    buttons->addWidget(btLerConf1Impr);
    buttons->addWidget(btLimparConfig1);
    buttons->addStretch(1);
    layout->addLayout(buttons, 4, 0, 1, 4);

    auto* promo = new QGroupBox(QStringLiteral("Bitmap Promocional"), tabConfig1);
    auto* p = new QHBoxLayout(promo);
    meNumBmpPromo = Edit("meNumBmpPromo", 1, promo);
    meNumBmpPromo->setText(QStringLiteral("1"));
    meNumBmpPromo->setMaximumWidth(40);
    btEnviarBmpPromo = Button("btEnviarBmpPromo", QStringLiteral("Enviar BMP"), promo);
    btHelp_promo = Button("btHelp_promo", QStringLiteral("?"), promo);
    btHelp_promo->setMaximumWidth(30);
    lbMSGPromo = Label(QStringLiteral("Aguarde..."), promo);
    lbMSGPromo->setObjectName(QStringLiteral("lbMSGPromo"));
    lbMSGPromo->setStyleSheet(QStringLiteral("color: red;"));
    lbMSGPromo->setVisible(false);
    p->addWidget(Label(QStringLiteral("Número"), promo));
    p->addWidget(meNumBmpPromo);
    p->addWidget(btEnviarBmpPromo);
    p->addWidget(btHelp_promo);
    p->addWidget(lbMSGPromo);
    p->addStretch(1);
    layout->addWidget(promo, 5, 0, 1, 2, Qt::AlignTop);

    PanelCalculo = new QGroupBox(QStringLiteral("Critério de Cálculo"), tabConfig1);
    PanelCalculo->setObjectName(QStringLiteral("PanelCalculo"));
    auto* k = new QGridLayout(PanelCalculo);
    rbArredondamento = Radio("rbArredondamento", QStringLiteral("Arredondamento"), PanelCalculo);
    rbTruncamento = Radio("rbTruncamento", QStringLiteral("Truncamento"), PanelCalculo);
    rbArredondamento->setChecked(true);
    btEnviarCalculo = Button("btEnviarCalculo", QStringLiteral("Enviar Impr."), PanelCalculo);
    auto* note =
        Label(QStringLiteral("Esta configuração NÃO É salva no\narquivo de config."), PanelCalculo);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    k->addWidget(rbArredondamento, 0, 0);
    k->addWidget(rbTruncamento, 1, 0);
    k->addWidget(btEnviarCalculo, 0, 1, 2, 1);
    k->addWidget(note, 2, 0, 1, 2);
    layout->addWidget(PanelCalculo, 5, 2, 1, 2, Qt::AlignTop);
    layout->setRowStretch(6, 1);
    layout->setColumnStretch(1, 1);

    connect(btLerConf1Impr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Config1); });
    connect(btLimparConfig1, &QPushButton::clicked, this, &TfmPrgLote::btLimparConfig1Click);
    connect(EnviarConfig1Impr, &QPushButton::clicked, this, &TfmPrgLote::EnviarConfig1ImprClick);
    connect(btEnviarCalculo, &QPushButton::clicked, this, &TfmPrgLote::btEnviarCalculoClick);
    connect(btEnviarBmpPromo, &QPushButton::clicked, this, [this] { btLogotipoClick(true); });
    connect(btHelp_promo, &QPushButton::clicked, this, [this] { btHelpClick(true); });
    connect(meNumBmpPromo, &QLineEdit::editingFinished, this,
            [this] { meNumBmpPromo->setText(Q(PromoNumberRule(S(meNumBmpPromo->text())))); });
}

void TfmPrgLote::BuildConfig2Page() {
    tabConfig2 = new QWidget;
    tabConfig2->setObjectName(QStringLiteral("tabConfig2"));
    PageControl1->addTab(tabConfig2, QStringLiteral("Configurações 2"));
    auto* layout = new QGridLayout(tabConfig2);
    auto star = [this](QWidget* parent) {
        auto* s = Label(QStringLiteral("*"), parent);
        s->setStyleSheet(QStringLiteral("color: red;"));
        return s;
    };
    auto notSaved = [](const QString& text, QWidget* parent) {
        auto* n = Label(text, parent);
        n->setStyleSheet(QStringLiteral("color: blue;"));
        return n;
    };

    auto* mit = new QGroupBox(tabConfig2);
    auto* m = new QGridLayout(mit);
    cbDescISSQN = Check("cbDescISSQN", QStringLiteral("Desconto em ISSQN"), mit);
    cbDescr1L = Check("cbDescr1L", QStringLiteral("Descrição em 1 linha"), mit);
    cbDecimaisQtde =
        Check("cbDecimaisQtde", QStringLiteral("Imprime zeros não signif. na Qtde"), mit);
    cbDecimaisValor =
        Check("cbDecimaisValor", QStringLiteral("Imprime 3º zero não signif. no Valor"), mit);
    EnviarConfigMIT = Button("EnviarConfigMIT", QStringLiteral("Enviar Impr."), mit);
    int row = 0;
    for (QCheckBox* c : {cbDescISSQN, cbDescr1L, cbDecimaisQtde, cbDecimaisValor}) {
        m->addWidget(star(mit), row, 0);
        m->addWidget(c, row++, 1);
    }
    m->addWidget(EnviarConfigMIT, 0, 2, row, 1, Qt::AlignVCenter);
    m->setColumnStretch(1, 1);  // the "*" marks beside their boxes
    layout->addWidget(mit, 0, 0);

    auto* docs = new QGroupBox(tabConfig2);
    auto* d = new QGridLayout(docs);
    meLinhaAcionGuilhotina = Masked("meLinhaAcionGuilhotina", QStringLiteral("00;0;_"), docs);
    meLinhaAcionGuilhotina->setMaximumWidth(50);
    cbClicheAntecip =
        Check("cbClicheAntecip", QStringLiteral("Impressão antecipada do clichê"), docs);
    meSeparacaoDoc = Masked("meSeparacaoDoc", QStringLiteral("00;0;_"), docs);
    meSeparacaoDoc->setMaximumWidth(50);
    cbGuilhotina =
        Check("cbGuilhotina", QStringLiteral("Guilhotina habilitada (quando houver)"), docs);
    rbGuilhCorteParcial = Radio("rbGuilhCorteParcial", QStringLiteral("Corte Parcial"), docs);
    rbGuilhCorteTotal = Radio("rbGuilhCorteTotal", QStringLiteral("Corte Total"), docs);
    rbGuilhCorteParcial->setChecked(true);
    rbGuilhCorteParcial->setVisible(false);
    rbGuilhCorteTotal->setVisible(false);
    btEnviarConfDOC = Button("btEnviarConfDOC", QStringLiteral("Enviar Impr."), docs);
    d->addWidget(
        Label(QStringLiteral("Linhas acionamento guilhotina\nou ponto de corte da serrilha:"),
              docs),
        0, 0);
    d->addWidget(meLinhaAcionGuilhotina, 0, 1);
    d->addWidget(cbClicheAntecip, 1, 0, 1, 2);
    d->addWidget(Label(QStringLiteral("Separação entre documentos:"), docs), 2, 0);
    d->addWidget(meSeparacaoDoc, 2, 1);
    d->addWidget(cbGuilhotina, 3, 0, 1, 2);
    auto* cuts = new QHBoxLayout;
    cuts->addSpacing(20);
    cuts->addWidget(rbGuilhCorteParcial);
    cuts->addWidget(rbGuilhCorteTotal);
    cuts->addStretch(1);
    d->addLayout(cuts, 4, 0, 1, 2);
    d->addWidget(btEnviarConfDOC, 0, 2, 5, 1, Qt::AlignVCenter);
    layout->addWidget(docs, 1, 0);

    auto* summer = new QGroupBox(tabConfig2);
    auto* s = new QGridLayout(summer);
    cbHorarioVerao = Check("cbHorarioVerao", QStringLiteral("Horário de Verão"), summer);
    btEnviarHorarioVerao = Button("btEnviarHorarioVerao", QStringLiteral("Enviar Impr."), summer);
    s->addWidget(cbHorarioVerao, 0, 0);
    s->addWidget(btEnviarHorarioVerao, 0, 1);
    s->addWidget(
        notSaved(QStringLiteral("Esta configuração NÃO É\nsalva no arquivo de config."), summer), 1,
        0, 1, 2);
    layout->addWidget(summer, 0, 1);

    auto* decimals = new QGroupBox(QStringLiteral("Nº. casas"), tabConfig2);
    auto* n = new QGridLayout(decimals);
    meNCasasValores = Edit("meNCasasValores", 1, decimals);
    meNCasasQtdes = Edit("meNCasasQtdes", 1, decimals);
    meNCasasValores->setMaximumWidth(40);
    meNCasasQtdes->setMaximumWidth(40);
    meDescMoeda = Masked("meDescMoeda", QStringLiteral("CC;0;_"), decimals);
    meDescMoeda->setMaximumWidth(50);
    meDescMoeda->setEnabled(false);
    lbMoeda = Label(QStringLiteral(" (Deve ser SPC R) "), decimals);
    lbMoeda->setObjectName(QStringLiteral("lbMoeda"));
    lbMoeda->setStyleSheet(QStringLiteral("color: red;"));
    lbMoeda->setVisible(false);
    btEnviarDecimais = Button("btEnviarDecimais", QStringLiteral("Enviar Impr."), decimals);
    n->addWidget(star(decimals), 0, 0);
    n->addWidget(Label(QStringLiteral("Valor"), decimals), 0, 1);
    n->addWidget(meNCasasValores, 0, 2);
    n->addWidget(Label(QStringLiteral("Qtde"), decimals), 0, 3);
    n->addWidget(meNCasasQtdes, 0, 4);
    n->addWidget(star(decimals), 1, 0);
    n->addWidget(Label(QStringLiteral("Descrição Moeda"), decimals), 1, 1, 1, 2);
    n->addWidget(meDescMoeda, 1, 3);
    n->addWidget(lbMoeda, 1, 4, 1, 2);
    n->addWidget(btEnviarDecimais, 0, 5);
    n->addWidget(
        notSaved(QStringLiteral("Esta configuração NÃO É\nsalva no arquivo de config."), decimals),
        2, 0, 1, 6);
    n->setColumnStretch(6, 1);
    layout->addWidget(decimals, 1, 1, Qt::AlignTop);

    auto* legend = Label(QStringLiteral("* Apenas em MIT"), tabConfig2);
    legend->setStyleSheet(QStringLiteral("color: red;"));
    auto* buttons = new QHBoxLayout;
    btLerConf2Impr = Button("btLerConf2Impr", QStringLiteral("Ler Impr."), tabConfig2);
    btPadraoConfig2 = Button("btPadraoConfig2", QStringLiteral("Padrão"), tabConfig2);
    buttons->addWidget(btLerConf2Impr);
    buttons->addWidget(btPadraoConfig2);
    buttons->addStretch(1);
    buttons->addWidget(legend);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);

    connect(btLerConf2Impr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Config2); });
    connect(btPadraoConfig2, &QPushButton::clicked, this, &TfmPrgLote::btPadraoConfig2Click);
    connect(EnviarConfigMIT, &QPushButton::clicked, this, &TfmPrgLote::EnviarConfigMITClick);
    connect(btEnviarConfDOC, &QPushButton::clicked, this, &TfmPrgLote::btEnviarConfDOCClick);
    connect(btEnviarHorarioVerao, &QPushButton::clicked, this,
            &TfmPrgLote::btEnviarHorarioVeraoClick);
    connect(btEnviarDecimais, &QPushButton::clicked, this, &TfmPrgLote::btEnviarDecimaisClick);
    connect(cbGuilhotina, &QCheckBox::clicked, this, &TfmPrgLote::cbGuilhotinaClick);
    connect(meLinhaAcionGuilhotina, &QLineEdit::textChanged, this,
            &TfmPrgLote::UpdateGuillotineColour);
    connect(meNCasasValores, &QLineEdit::editingFinished, this,
            [this] { meNCasasValores->setText(Q(ValueDecimalsRule(S(meNCasasValores->text())))); });
    connect(meNCasasQtdes, &QLineEdit::editingFinished, this,
            [this] { meNCasasQtdes->setText(Q(QuantityDecimalsRule(S(meNCasasQtdes->text())))); });
}

void TfmPrgLote::BuildHeaderPage() {
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Editor de Clichê"));
    auto* layout = new QGridLayout(TabSheet3);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    edRazao = Edit("edRazao", 60, TabSheet3);
    edNomeFantasia = Edit("edNomeFantasia", 60, TabSheet3);
    memoEndereco = new QPlainTextEdit(TabSheet3);
    memoEndereco->setObjectName(QStringLiteral("memoEndereco"));
    memoEndereco->setLineWrapMode(QPlainTextEdit::NoWrap);
    for (QWidget* w : {static_cast<QWidget*>(edRazao), static_cast<QWidget*>(edNomeFantasia),
                       static_cast<QWidget*>(memoEndereco)}) {
        w->setFont(fixed);
        w->installEventFilter(this);
    }
    const int columnWidth = QFontMetrics(fixed).horizontalAdvance(QLatin1Char('M'));
    const int fieldWidth = columnWidth * 50 + 16;
    edRazao->setMinimumWidth(fieldWidth);
    memoEndereco->setMinimumWidth(fieldWidth);
    memoEndereco->setFixedHeight(QFontMetrics(fixed).lineSpacing() * 4 + 12);

    lbColunas =
        Label(QStringLiteral("....|....|....|....|....|....|....|....|....|..|"), TabSheet3);
    lbColunas->setObjectName(QStringLiteral("lbColunas"));
    lbColunas->setFont(fixed);
    QString marks(48, QLatin1Char(' '));
    auto mark = [&marks](int column, const char* text) {
        const QString t = QString::fromLatin1(text);
        for (int i = 0; i < t.size(); ++i) marks[column - t.size() + i] = t[i];
    };
    mark(10, "10");
    mark(20, "20");
    mark(30, "30");
    mark(40, "40");
    mark(48, "48");
    auto* ruler = Label(marks, TabSheet3);
    ruler->setFont(fixed);
    auto* rulerBox = new QVBoxLayout;
    rulerBox->setSpacing(0);
    rulerBox->setContentsMargins(4, 0, 0, 0);
    rulerBox->addWidget(ruler);
    rulerBox->addWidget(lbColunas);

    layout->addWidget(Label(QStringLiteral("Razão Social:"), TabSheet3), 0, 0);
    layout->addWidget(edRazao, 0, 1);
    layout->addWidget(Label(QStringLiteral("Nome Fantasia (opcional):"), TabSheet3), 1, 0);
    layout->addWidget(edNomeFantasia, 1, 1);
    layout->addLayout(rulerBox, 2, 1);
    layout->addWidget(Label(QStringLiteral("Endereço/Tel:"), TabSheet3), 3, 0, Qt::AlignTop);
    layout->addWidget(memoEndereco, 3, 1);
    auto* note =
        Label(QStringLiteral(
                  "A régua é funcional apenas para\nlinhas sem atributos de mudança\nde caracter."),
              TabSheet3);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    layout->addWidget(note, 4, 1);

    auto* tags = new QVBoxLayout;
    btSublinhado = Button("btSublinhado", QStringLiteral("S"), TabSheet3);
    btSublinhado->setToolTip(QStringLiteral("Sublinhado"));
    btNegrito = Button("btNegrito", QStringLiteral("N"), TabSheet3);
    btNegrito->setToolTip(QStringLiteral("Negrito - apenas MAIÚSCULAS e NÚMEROS"));
    btExpandido = Button("btExpandido", QStringLiteral("W"), TabSheet3);
    btExpandido->setToolTip(QStringLiteral("Expandido"));
    btExpandido1L = Button("btExpandido1L", QStringLiteral("W1"), TabSheet3);
    btExpandido1L->setToolTip(QStringLiteral("Expandido 1 linha"));
    btCondensado = Button("btCondensado", QStringLiteral("C"), TabSheet3);
    btCondensado->setToolTip(QStringLiteral("Condensado"));
    for (QPushButton* b : {btSublinhado, btNegrito, btExpandido, btExpandido1L, btCondensado}) {
        b->setFocusPolicy(Qt::NoFocus);  // the caret stays in the header field
        b->setMaximumWidth(40);
        tags->addWidget(b);
    }
    tags->addStretch(1);
    for (QPushButton* b : {btSublinhado, btNegrito, btExpandido, btCondensado})
        b->setCheckable(true);
    layout->addLayout(tags, 0, 2, 5, 1);

    auto* buttons = new QGridLayout;
    btLimparCliche = Button("btLimparCliche", QStringLiteral("Limpar"), TabSheet3);
    btLerClicheImpr = Button("btLerClicheImpr", QStringLiteral("Ler Impr."), TabSheet3);
    btLX = Button("btLX", QStringLiteral("LX"), TabSheet3);
    btEnviarClicheImpr = Button("btEnviarClicheImpr", QStringLiteral("Enviar Clichê"), TabSheet3);
    btLogotipo = Button("btLogotipo", QStringLiteral("Enviar Logotipo"), TabSheet3);
    btLerLogotipo = Button("btLerLogotipo", QStringLiteral("Ler Logotipo"), TabSheet3);
    btHelp = Button("btHelp", QStringLiteral("?"), TabSheet3);
    btHelp->setMaximumWidth(30);
    lbMSG = Label(QStringLiteral("Aguarde..."), TabSheet3);
    lbMSG->setObjectName(QStringLiteral("lbMSG"));
    lbMSG->setStyleSheet(QStringLiteral("color: red;"));
    lbMSG->setVisible(false);
    buttons->addWidget(btLimparCliche, 0, 0);
    buttons->addWidget(btLerClicheImpr, 0, 1);
    buttons->addWidget(btLX, 0, 2);
    buttons->addWidget(btEnviarClicheImpr, 0, 3);
    buttons->addWidget(btLogotipo, 1, 0);
    buttons->addWidget(btLerLogotipo, 1, 1);
    buttons->addWidget(btHelp, 1, 2);
    buttons->addWidget(lbMSG, 1, 3);
    layout->addLayout(buttons, 5, 0, 1, 3);
    layout->setRowStretch(6, 1);

    connect(btLimparCliche, &QPushButton::clicked, this, [this] { btLimparClicheClick(); });
    connect(btLerClicheImpr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Header); });
    connect(btLX, &QPushButton::clicked, this, &TfmPrgLote::btLXClick);
    connect(btEnviarClicheImpr, &QPushButton::clicked, this, &TfmPrgLote::btEnviarClicheImprClick);
    connect(btLogotipo, &QPushButton::clicked, this, [this] { btLogotipoClick(false); });
    connect(btLerLogotipo, &QPushButton::clicked, this, &TfmPrgLote::btLerLogotipoClick);
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(false); });
    connect(btSublinhado, &QPushButton::clicked, this,
            [this] { TagButtonClick(btSublinhado, "<S>", "</S>"); });
    connect(btNegrito, &QPushButton::clicked, this,
            [this] { TagButtonClick(btNegrito, "<N>", "</N>"); });
    connect(btExpandido, &QPushButton::clicked, this,
            [this] { TagButtonClick(btExpandido, "<W>", "</W>"); });
    connect(btCondensado, &QPushButton::clicked, this,
            [this] { TagButtonClick(btCondensado, "<C>", "</C>"); });
    connect(btExpandido1L, &QPushButton::clicked, this,
            [this] { TagButtonClick(btExpandido1L, "<W1>", "<W1>"); });
    // The address block holds 140 bytes, its line breaks counting CR and LF.
    connect(memoEndereco, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = memoEndereco->toPlainText();
        if (text.size() + text.count(QLatin1Char('\n')) <=
            static_cast<qsizetype>(kHeaderAddressWidth)) {
            lastAddress_ = text;
            return;
        }
        const QSignalBlocker block(memoEndereco);
        memoEndereco->setPlainText(lastAddress_);
        memoEndereco->moveCursor(QTextCursor::End);
    });
}

void TfmPrgLote::BuildOperatorPage() {
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Operador/Code Page"));
    auto* layout = new QGridLayout(TabSheet4);
    auto* note = Label(
        QStringLiteral("Estas configurações NÃO SÃO salvas no arquivo de configuração"), TabSheet4);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    layout->addWidget(note, 0, 0, 1, 3);
    edOperador = Edit("edOperador", 20, TabSheet4);
    btEnviarOperador = Button("btEnviarOperador", QStringLiteral("Enviar Impr."), TabSheet4);
    layout->addWidget(Label(QStringLiteral("Identificação do Operador: "), TabSheet4), 1, 0);
    layout->addWidget(edOperador, 1, 1);
    layout->addWidget(btEnviarOperador, 1, 2);

    auto* pages = new QGroupBox(QStringLiteral("Página de código"), TabSheet4);
    auto* p = new QVBoxLayout(pages);
    rbISO = Radio("rbISO", QStringLiteral("ISO 8859-1"), pages);
    rbCP850 = Radio("rbCP850", QStringLiteral("CP 850"), pages);
    rbAbicomp = Radio("rbAbicomp", QStringLiteral("Abicomp"), pages);
    rbCP437 = Radio("rbCP437", QStringLiteral("CP 437"), pages);
    for (QRadioButton* r : {rbISO, rbCP850, rbAbicomp, rbCP437}) p->addWidget(r);
    rbISO->setChecked(true);
    layout->addWidget(pages, 2, 0, Qt::AlignTop);

    auto* emulation = new QGroupBox(QStringLiteral("Emulação"), TabSheet4);
    auto* e = new QVBoxLayout(emulation);
    rbTR05 = Radio("rbTR05", QStringLiteral("TR-05"), emulation);
    rbTR03 = Radio("rbTR03", QStringLiteral("TR-03"), emulation);
    rbTR05->setChecked(true);
    e->addWidget(rbTR05);
    e->addWidget(rbTR03);
    auto* fs = Label(
        QStringLiteral("Para o modo de comandos FS,\no modo de emulação é irrelevante"), emulation);
    fs->setStyleSheet(QStringLiteral("color: blue;"));
    e->addWidget(fs);
    layout->addWidget(emulation, 2, 1, Qt::AlignTop);
    btEnviarEmulacao = Button("btEnviarEmulacao", QStringLiteral("Enviar Impr."), TabSheet4);
    layout->addWidget(btEnviarEmulacao, 2, 2, Qt::AlignTop);
    btLerOperadorEmulacao = Button("btLerOperadorEmulacao", QStringLiteral("Ler Impr."), TabSheet4);
    layout->addWidget(btLerOperadorEmulacao, 3, 0, Qt::AlignLeft);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(3, 1);

    connect(btEnviarOperador, &QPushButton::clicked, this, &TfmPrgLote::btEnviarOperadorClick);
    connect(btEnviarEmulacao, &QPushButton::clicked, this, &TfmPrgLote::btEnviarEmulacaoClick);
    connect(btLerOperadorEmulacao, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Operator); });
}

// ---- Contents

EditorContents TfmPrgLote::Contents() const {
    EditorContents c;
    for (int r = 1; r <= kEditorTaxRows; ++r)
        c.taxRates[r - 1] = {S(sgAliquotas->Cell(1, r)), S(sgAliquotas->Cell(2, r))};
    for (int r = 1; r <= kEditorNameRows; ++r) {
        c.payments[r - 1] = {S(sgFP->Cell(1, r)), S(sgFP->Cell(2, r))};
        c.reports[r - 1] = S(sgRG->Cell(1, r));
        c.vouchers[r - 1] = S(sgCNFNV->Cell(1, r));
    }
    c.firstBoundPayment = S(mePrimFPVinc->Text());
    c.applicationName = S(edNomeAplicativo1->text());
    c.currencySingular = S(edNomeSing->text());
    c.currencyPlural = S(edNomePlural->text());
    c.fractionSingular = S(edFracaoSing->text());
    c.fractionPlural = S(edFracaoPlural->text());
    c.storeId = S(edIdentLoja->text());
    c.truncation = rbTruncamento->isChecked();
    c.issDiscount = cbDescISSQN->isChecked();
    c.oneLineDescription = cbDescr1L->isChecked();
    c.quantityZeros = cbDecimaisQtde->isChecked();
    c.valueThirdZero = cbDecimaisValor->isChecked();
    c.headerInAdvance = cbClicheAntecip->isChecked();
    c.separation = S(meSeparacaoDoc->Text());
    c.guillotine = cbGuilhotina->isChecked();
    c.guillotineLines = S(meLinhaAcionGuilhotina->Text());
    c.partialCut = rbGuilhCorteParcial->isChecked();
    c.daylightSaving = cbHorarioVerao->isChecked();
    c.valueDecimals = S(meNCasasValores->text());
    c.quantityDecimals = S(meNCasasQtdes->text());
    c.currencySymbol = S(meDescMoeda->Text());
    c.currencySymbolMissing = !lbMoeda->isHidden();
    c.companyName = S(edRazao->text());
    c.tradeName = S(edNomeFantasia->text());
    c.address = S(memoEndereco->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    c.operatorName = S(edOperador->text());
    c.codePage = rbCP850->isChecked()     ? '1'
                 : rbAbicomp->isChecked() ? '2'
                 : rbCP437->isChecked()   ? '3'
                                          : '0';
    c.emulation = rbTR03->isChecked() ? '3' : '2';
    return c;
}

void TfmPrgLote::SetContents(const EditorContents& c) {
    for (EditorPage page :
         {EditorPage::TaxRates, EditorPage::Payments, EditorPage::Reports, EditorPage::Vouchers,
          EditorPage::Config1, EditorPage::Config2, EditorPage::Header, EditorPage::Operator})
        SetPage(page, c);
}

void TfmPrgLote::SetPage(EditorPage page, const EditorContents& c) {
    switch (page) {
        case EditorPage::TaxRates:
            for (int r = 1; r <= kEditorTaxRows; ++r) {
                sgAliquotas->SetCell(1, r, Q(c.taxRates[r - 1].rate));
                sgAliquotas->SetCell(2, r, Q(c.taxRates[r - 1].kind));
            }
            break;
        case EditorPage::Payments:
            for (int r = 1; r <= kEditorNameRows; ++r) {
                sgFP->SetCell(0, r, QStringLiteral(" FP") + TwoDigits(r));
                sgFP->SetCell(1, r, Q(c.payments[r - 1].description));
                sgFP->SetCell(2, r, Q(c.payments[r - 1].bound));
            }
            mePrimFPVinc->SetText(Q(c.firstBoundPayment));
            break;
        case EditorPage::Reports:
            for (int r = 1; r <= kEditorNameRows; ++r) sgRG->SetCell(1, r, Q(c.reports[r - 1]));
            break;
        case EditorPage::Vouchers:
            for (int r = 1; r <= kEditorNameRows; ++r) sgCNFNV->SetCell(1, r, Q(c.vouchers[r - 1]));
            break;
        case EditorPage::Config1:
            edNomeAplicativo1->setText(Q(c.applicationName));
            edNomeSing->setText(Q(c.currencySingular));
            edNomePlural->setText(Q(c.currencyPlural));
            edFracaoSing->setText(Q(c.fractionSingular));
            edFracaoPlural->setText(Q(c.fractionPlural));
            edIdentLoja->setText(Q(c.storeId));
            (c.truncation ? rbTruncamento : rbArredondamento)->setChecked(true);
            break;
        case EditorPage::Config2:
            cbDescISSQN->setChecked(c.issDiscount);
            cbDescr1L->setChecked(c.oneLineDescription);
            cbDecimaisQtde->setChecked(c.quantityZeros);
            cbDecimaisValor->setChecked(c.valueThirdZero);
            cbClicheAntecip->setChecked(c.headerInAdvance);
            meSeparacaoDoc->SetText(Q(c.separation));
            cbGuilhotina->setChecked(c.guillotine);
            meLinhaAcionGuilhotina->SetText(Q(c.guillotineLines));
            (c.partialCut ? rbGuilhCorteParcial : rbGuilhCorteTotal)->setChecked(true);
            cbHorarioVerao->setChecked(c.daylightSaving);
            meNCasasValores->setText(Q(c.valueDecimals));
            meNCasasQtdes->setText(Q(c.quantityDecimals));
            meDescMoeda->SetText(Q(c.currencySymbol));
            meDescMoeda->setEnabled(c.currencySymbolMissing);
            lbMoeda->setVisible(c.currencySymbolMissing);
            UpdateCutButtons();
            UpdateGuillotineColour();
            break;
        case EditorPage::Header:
            edRazao->setText(Q(c.companyName));
            edNomeFantasia->setText(Q(c.tradeName));
            memoEndereco->setPlainText(Q(c.address).remove(QLatin1Char('\r')));
            break;
        case EditorPage::Operator:
            edOperador->setText(Q(c.operatorName));
            (c.codePage == '1'   ? rbCP850
             : c.codePage == '2' ? rbAbicomp
             : c.codePage == '3' ? rbCP437
                                 : rbISO)
                ->setChecked(true);
            (c.emulation == '3' ? rbTR03 : rbTR05)->setChecked(true);
            break;
    }
}

// ---- Showing

void TfmPrgLote::FormShow() {
    const int model = App().PrinterModel;
    sgRG->SetCell(1, 1, QStringLiteral("Gerencial X"));
    sgCNFNV->SetCell(1, 1, QStringLiteral("Sangria"));
    sgCNFNV->SetCell(1, 2, QStringLiteral("Suprimento"));
    meLinhaAcionGuilhotina->SetText(Q(DefaultGuillotineLines(model)));
    const bool fp = App().switches.FP;
    mePrimFPVinc->setEnabled(fp);
    btPrograma1aFPVinc->setEnabled(fp);
    const bool promo = PromotionalBitmapAvailable(model, App().FirmwareVersion);
    meNumBmpPromo->setEnabled(promo);
    btEnviarBmpPromo->setEnabled(promo);
    btHelp_promo->setEnabled(promo);
    PanelCalculo->setVisible(CalculationPanelVisible(model));
    UpdateCutButtons();
    UpdateGuillotineColour();
    if (App().connected) {
        Job(
            {}, [] { return ReadOwnerCnpj(); },
            [this](std::string cnpj) {
                ownerCnpj_ = cnpj;
                if (PageControl1->currentWidget() == TabSheet3) TabSheet3Show();
            });
    } else if (PageControl1->currentWidget() == TabSheet3) {
        TabSheet3Show();
    }
}

void TfmPrgLote::PageShow(int index) {
    QWidget* page = PageControl1->widget(index);
    if (page == tabAliq) {
        sgAliquotas->setCurrentCell(1, 1);
        sgAliquotas->setFocus();
    } else if (page == tabFP) {
        sgFP->setCurrentCell(1, 0);
        sgFP->scrollToTop();
        sgFP->setFocus();
        meDescFP->setMaxLength(15);
    } else if (page == tabRG) {
        sgRG->setCurrentCell(2, 1);
        sgRG->setFocus();
        meDescRG->setMaxLength(15);
    } else if (page == tabCNFNV) {
        sgCNFNV->setCurrentCell(1, 1);
        sgCNFNV->setFocus();
        meDescCNFNV->setMaxLength(15);
    } else if (page == TabSheet3) {
        TabSheet3Show();
    }
}

void TfmPrgLote::TabSheet3Show() {
    const bool training = IsTrainingCnpj(ownerCnpj_);
    if (training) {
        EditorContents c = Contents();
        SetTrainingHeader(c);
        SetPage(EditorPage::Header, c);
    }
    for (QWidget* w : {static_cast<QWidget*>(edRazao), static_cast<QWidget*>(edNomeFantasia),
                       static_cast<QWidget*>(memoEndereco)})
        w->setEnabled(!training);
}

bool TfmPrgLote::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == edRazao || watched == edNomeFantasia || watched == memoEndereco))
        headerField_ = static_cast<QWidget*>(watched);
    return ScreenWindow::eventFilter(watched, event);
}

void TfmPrgLote::TagButtonClick(QPushButton* button, const char* open, const char* close) {
    const QString tag =
        QString::fromLatin1(!button->isCheckable() || button->isChecked() ? open : close);
    QWidget* field = headerField_ ? headerField_.data() : memoEndereco;
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->insert(tag);
    else
        memoEndereco->insertPlainText(tag);
    field->setFocus();
}

void TfmPrgLote::cbGuilhotinaClick() {
    UpdateCutButtons();
}

void TfmPrgLote::UpdateCutButtons() {
    const bool show = cbGuilhotina->isChecked() && !IsTr10Group(App().PrinterModel);
    rbGuilhCorteParcial->setVisible(show);
    rbGuilhCorteTotal->setVisible(show);
}

void TfmPrgLote::UpdateGuillotineColour() {
    const bool low =
        GuillotineLinesBelowMinimum(S(meLinhaAcionGuilhotina->Text()), App().PrinterModel);
    meLinhaAcionGuilhotina->setStyleSheet(low ? QStringLiteral("color: red;")
                                              : QStringLiteral("color: black;"));
    meLinhaAcionGuilhotina->setProperty("belowMinimum", low);
}

// ---- Printer jobs

template <class Work, class Done>
void TfmPrgLote::Job(const QList<QWidget*>& disable, Work work, Done done) {
    QList<QPair<QPointer<QWidget>, bool>> restore;
    for (QWidget* w : disable) {
        restore.append({w, w->isEnabled()});
        w->setEnabled(false);
    }
    ++busy_;
    lbAguarde->setVisible(true);
    RunPrinterJob(this, std::move(work),
                  [this, restore, done = std::move(done)](auto result) mutable {
                      for (const auto& [w, enabled] : restore)
                          if (w) w->setEnabled(enabled);
                      done(std::move(result));
                      if (--busy_ == 0) {
                          lbAguarde->setVisible(false);
                          emit jobsDone();
                      }
                  });
}

QList<QPushButton*> TfmPrgLote::ReadButtons() const {
    return {btLerAliqImpr,  btLerFPImpr,    btLerRGImpr,          btLerCNFNVImpr,
            btLerConf1Impr, btLerConf2Impr, btLerOperadorEmulacao};
}

EditorReadContext TfmPrgLote::ReadContext() const {
    EditorReadContext context;
    context.model = App().PrinterModel;
    context.calculationPanel = !PanelCalculo->isHidden();
    context.ownerCnpj = ownerCnpj_;
    return context;
}

bool TfmPrgLote::TextOk(const char* field, const QString& text, bool header) {
    if (auto message = CheckFieldText(field, S(text), header)) {
        ShowError(*message);
        return false;
    }
    return true;
}

void TfmPrgLote::ReadPage(EditorPage page, std::function<void()> after) {
    EditorContents c = Contents();
    EditorReadContext context = ReadContext();
    if (page == EditorPage::Header && !IsTrainingCnpj(ownerCnpj_)) ClearHeader(c);
    // The page shows cleared while it is read.
    if (page == EditorPage::TaxRates) ClearTaxRates(c);
    if (page == EditorPage::Payments) ClearPayments(c);
    if (page == EditorPage::Reports) ClearReports(c);
    if (page == EditorPage::Vouchers) ClearVouchers(c);
    if (page == EditorPage::Operator) ClearOperator(c);
    SetPage(page, c);
    QList<QWidget*> disable;
    for (QPushButton* b : ReadButtons()) disable.append(b);
    disable.append(btLerClicheImpr);
    struct Result {
        EditorContents c;
        EditorReadContext context;
    };
    Job(
        disable,
        [page, c, context]() mutable {
            ReadEditorPage(page, c, context);
            return Result{c, context};
        },
        [this, page, after](Result r) {
            ownerCnpj_ = r.context.ownerCnpj;
            SetPage(page, r.c);
            if (page == EditorPage::Header && PageControl1->currentWidget() == TabSheet3)
                TabSheet3Show();
            if (after) after();
        });
}

void TfmPrgLote::btLerImprClick(EditorPage page) {
    if (!RequirePrinter()) return;
    ReadPage(page, [] { Beep(); });
}

void TfmPrgLote::btLerTodosClick() {
    if (!RequirePrinter()) return;
    btLimparTodosClick();
    QList<QWidget*> disable{btLerTodos, btLerClicheImpr};
    for (QPushButton* b : ReadButtons()) disable.append(b);
    struct Result {
        EditorContents c;
        EditorReadContext context;
    };
    Job(
        disable,
        [c = Contents(), context = ReadContext()]() mutable {
            ReadAllEditorPages(c, context);
            return Result{c, context};
        },
        [this](Result r) {
            ownerCnpj_ = r.context.ownerCnpj;
            SetContents(r.c);
            if (PageControl1->currentWidget() == TabSheet3) TabSheet3Show();
            Beep();
        });
}

void TfmPrgLote::btEviarAliqImprClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    const int slot = Number(meNumAliq->Text());
    const bool iss = cbVincISS->isChecked();
    QString rate = meAliq->Text();
    rate.replace(QLatin1Char(' '), QLatin1Char('0'));
    if (rate.startsWith(QLatin1Char('/'))) rate = QStringLiteral("////");
    Job(
        {}, [slot, iss, rate = S(rate)] { return SetTaxRate(slot, iss, rate); },
        [this](bool ok) {
            meAliq->SetText(QStringLiteral("////"));
            if (ok)
                ReadPage(EditorPage::TaxRates, [] { Beep(); });
            else
                Beep();
        });
}

void TfmPrgLote::btPrograma1aFPVincClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    const int number = Number(mePrimFPVinc->Text());
    Job(
        {}, [number] { return SetFirstBoundPaymentMethod(number); },
        [this](bool) { ReadPage(EditorPage::Payments, [] { Beep(); }); });
}

void TfmPrgLote::btAdicionaFPClick() {
    if (!RequirePrinter() || !TextOk("Descrição", meDescFP->text())) return;
    App().ProgrammingCached = false;
    const int number = Number(meNumFP->Text());
    const bool fp = App().switches.FP;
    Job(
        {},
        [number, fp, desc = S(meDescFP->text())] { return SendPaymentMethod(number, desc, fp); },
        [this](bool ok) {
            if (!ok) return Beep();
            meDescFP->clear();
            ReadPage(EditorPage::Payments, [] { Beep(); });
        });
}

void TfmPrgLote::btEnviarRGImprClick() {
    if (!RequirePrinter() || !TextOk("Descrição", meDescRG->text())) return;
    App().ProgrammingCached = false;
    const int number = Number(meNumRG->Text());
    Job(
        {}, [number, name = S(meDescRG->text())] { return SetReportName(number, name); },
        [this](bool ok) {
            if (!ok) return Beep();
            meDescRG->clear();
            ReadPage(EditorPage::Reports, [] { Beep(); });
        });
}

void TfmPrgLote::btEnviarCNFNVImprClick() {
    if (!RequirePrinter() || !TextOk("Descrição", meDescCNFNV->text())) return;
    App().ProgrammingCached = false;
    const int number = Number(meNumCNFNV->Text());
    Job(
        {}, [number, name = S(meDescCNFNV->text())] { return SetVoucherName(number, name); },
        [this](bool ok) {
            if (!ok) return Beep();
            meDescCNFNV->clear();
            ReadPage(EditorPage::Vouchers, [] { Beep(); });
        });
}

void TfmPrgLote::EnviarConfig1ImprClick() {
    if (!RequirePrinter()) return;
    if (!TextOk("Nome do Programa Aplicativo", edNomeAplicativo1->text()) ||
        !TextOk("Moeda para cheques", edNomeSing->text() + edNomePlural->text() +
                                          edFracaoSing->text() + edFracaoPlural->text()) ||
        !TextOk("Identificação da Loja", edIdentLoja->text()))
        return;
    Job(
        {}, [c = Contents()] { return SendConfig1(c); }, [](bool) { Beep(); });
}

void TfmPrgLote::EnviarConfigMITClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    Job(
        {}, [c = Contents()] { return SendMitOptions(c); }, [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarConfDOCClick() {
    if (!RequirePrinter()) return;
    const int model = App().PrinterModel;
    Job(
        {}, [c = Contents(), model] { return SendDocumentOptions(c, model); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarHorarioVeraoClick() {
    if (!RequirePrinter()) return;
    Job(
        {}, [on = cbHorarioVerao->isChecked()] { return SendDaylightSaving(on); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarDecimaisClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    meNCasasValores->setText(Q(ValueDecimalsRule(S(meNCasasValores->text()))));
    meNCasasQtdes->setText(Q(QuantityDecimalsRule(S(meNCasasQtdes->text()))));
    Job(
        {}, [c = Contents()] { return SendDecimals(c); },
        [this](DecimalsSent sent) {
            if (sent.symbolSent) {
                meDescMoeda->SetText(QStringLiteral(" R"));
                meDescMoeda->setEnabled(false);
                lbMoeda->setVisible(false);
            }
            Beep();
        });
}

void TfmPrgLote::btEnviarCalculoClick() {
    if (!RequirePrinter()) return;
    Job(
        {}, [t = rbTruncamento->isChecked()] { return SetCalculationCriterion(t); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarOperadorClick() {
    if (!RequirePrinter() || !TextOk("Identificação do Operador", edOperador->text())) return;
    App().ProgrammingCached = false;
    Job(
        {}, [name = S(edOperador->text())] { return SetOperator(name); }, [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarEmulacaoClick() {
    if (!RequirePrinter()) return;
    App().ProgrammingCached = false;
    const EditorContents c = Contents();
    Job(
        {}, [model = c.emulation, page = c.codePage] { return SetEmulation(model, page); },
        [](bool) { Beep(); });
}

void TfmPrgLote::btEnviarClicheImprClick() {
    if (!RequirePrinter()) return;
    const EditorContents c = Contents();
    if (!HeaderComplete(c)) {
        ShowError("Clichê inválido!");
        return;
    }
    if (!TextOk("Razão Social", edRazao->text(), true) ||
        !TextOk("Nome Fantasia", edNomeFantasia->text(), true) ||
        !TextOk("Endereço/Tel", memoEndereco->toPlainText(), true))
        return;
    Job(
        {}, [header = EditorHeader(c)] { return SetHeaderText(header); }, [](bool) { Beep(); });
}

void TfmPrgLote::btLXClick() {
    if (!RequirePrinter()) return;
    Job(
        {btLX, btSair}, [] { return PrintXReportAndWait(); }, [](bool) { Beep(); });
}

// ---- Clearing

void TfmPrgLote::btLimparTodasAliqClick() {
    EditorContents c = Contents();
    ClearTaxRates(c);
    SetPage(EditorPage::TaxRates, c);
    sgAliquotas->setCurrentCell(1, 1);
}

void TfmPrgLote::btLimparAliqClick() {
    EditorContents c = Contents();
    ClearTaxRow(c, sgAliquotas->currentRow());
    SetPage(EditorPage::TaxRates, c);
}

void TfmPrgLote::BitBtn3Click(bool focus) {
    EditorContents c = Contents();
    ClearPayments(c);
    SetPage(EditorPage::Payments, c);
    sgFP->setCurrentCell(1, 1);
    sgFP->scrollToTop();
    if (focus) sgFP->setFocus();
}

void TfmPrgLote::btLimparRGClick(bool focus) {
    EditorContents c = Contents();
    ClearReports(c);
    SetPage(EditorPage::Reports, c);
    sgRG->setCurrentCell(1, 1);
    if (focus) sgRG->setFocus();
}

void TfmPrgLote::btLimparCNFNVClick(bool focus) {
    EditorContents c = Contents();
    ClearVouchers(c);
    SetPage(EditorPage::Vouchers, c);
    sgCNFNV->setCurrentCell(1, 1);
    if (focus) sgCNFNV->setFocus();
}

void TfmPrgLote::btLimparConfig1Click() {
    EditorContents c = Contents();
    ClearConfig1(c);
    SetPage(EditorPage::Config1, c);
}

void TfmPrgLote::btPadraoConfig2Click() {
    EditorContents c = Contents();
    DefaultConfig2(c, App().PrinterModel);
    SetPage(EditorPage::Config2, c);
}

void TfmPrgLote::btLimparClicheClick(bool focus) {
    auto clear = [this, focus] {
        if (IsTrainingCnpj(ownerCnpj_)) {
            if (focus) btEnviarClicheImpr->setFocus();
            return;
        }
        EditorContents c = Contents();
        ClearHeader(c);
        SetPage(EditorPage::Header, c);
        for (QWidget* w : {static_cast<QWidget*>(edRazao), static_cast<QWidget*>(edNomeFantasia),
                           static_cast<QWidget*>(memoEndereco)})
            w->setEnabled(true);
        if (focus) edRazao->setFocus();
    };
    if (!App().connected) return clear();
    Job(
        {}, [] { return ReadOwnerCnpj(); },
        [this, clear](std::string cnpj) {
            ownerCnpj_ = cnpj;
            clear();
        });
}

void TfmPrgLote::btLimparTodosClick() {
    btLimparCNFNVClick(false);
    btLimparRGClick(false);
    BitBtn3Click(false);
    btLimparConfig1Click();
    btPadraoConfig2Click();
    if (!IsTrainingCnpj(ownerCnpj_)) {
        EditorContents c = Contents();
        ClearHeader(c);
        SetPage(EditorPage::Header, c);
    }
    edOperador->clear();
    btLimparTodasAliqClick();
}

// ---- Files

FileDialogRequest TfmPrgLote::ConfigDialog() const {
    FileDialogRequest request;
    request.title = "Configurações";
    request.filter = "Arquivo de configuração (*.c2k)|*.c2k";
    request.defaultExtension = "c2k";
    request.initialFolder = App().applicationFolder + "c2k";
    return request;
}

void TfmPrgLote::btSalvarClick() {
    const std::optional<std::string> path = GetDialogs().SaveFile(ConfigDialog());
    if (!path) return;
    const EditorContents c = Contents();
    if (auto problem = CheckSavedTexts(c)) {
        ShowError(*problem);
        return;
    }
    std::string error;
    if (!WriteConfigFile(*path, RecordFromEditor(c, App().PrinterModel), &error))
        ShowError("Erro ao gravar arquivo!\r\n" + error);
}

void TfmPrgLote::btImportarClick() {
    const std::optional<std::string> path = GetDialogs().OpenFile(ConfigDialog());
    if (!path) return;
    ConfigRecord record;
    std::string message;
    if (!ReadEditorConfigFile(*path, record, message)) {
        ShowError(message);
        return;
    }
    EditorContents c = Contents();
    ImportIntoEditor(record, App().PrinterModel, !IsTrainingCnpj(ownerCnpj_), c);
    SetContents(c);
    sgAliquotas->setCurrentCell(1, 1);
    sgFP->setCurrentCell(1, 1);
    sgRG->setCurrentCell(1, 1);
    sgCNFNV->setCurrentCell(1, 1);
    if (PageControl1->currentWidget() == TabSheet3) TabSheet3Show();
}

// ---- Logo

void TfmPrgLote::btLogotipoClick(bool promotional) {
    if (!RequirePrinter()) return;
    const int number = Number(Q(PromoNumberRule(S(meNumBmpPromo->text()))));
    Job(
        {btLogotipo, btEnviarBmpPromo}, [] { return InMit(); },
        [this, promotional, number](bool mit) {
            if (!mit) {
                ShowError("Coloque a impressora em MIT!");
                return;
            }
            FileDialogRequest request;
            request.title = "Logotipo";
            request.filter = "Arquivo de logotipo (*.bmp)|*.bmp";
            request.defaultExtension = "bmp";
            request.initialFolder = App().applicationFolder + "c2k";
            const std::optional<std::string> path = GetDialogs().OpenFile(request);
            if (!path) return;
            LogoUpload upload = PrepareLogoUpload(*path, promotional, number);
            if (upload.kind == LogoUpload::Kind::Refused) return;
            lbMSG->setVisible(true);
            lbMSGPromo->setVisible(true);
            Job(
                {btLogotipo, btEnviarBmpPromo},
                [upload = std::move(upload)] {
                    if (upload.kind != LogoUpload::Kind::Send) return false;
                    return UploadLogo(reinterpret_cast<const uint8_t*>(upload.stream.data()),
                                      upload.stream.size());
                },
                [this](bool sent) {
                    lbMSG->setVisible(false);
                    lbMSGPromo->setVisible(false);
                    if (sent) ShowWarning("Logotipo enviado!");
                });
        });
}

void TfmPrgLote::btLerLogotipoClick() {
    if (!RequirePrinter()) return;
    FileDialogRequest request;
    request.title = "Salvar Logotipo";
    request.filter = "Arquivo de configuração (*.bmp)|*.bmp";
    request.defaultExtension = "bmp";
    request.initialFolder = App().applicationFolder + "c2k";
    const std::optional<std::string> path = GetDialogs().SaveFile(request);
    if (!path) return;
    lbMSG->setVisible(true);
    Job(
        {btLerLogotipo}, [] { return ReadLogo(); },
        [this, path = *path](LogoReadBack logo) {
            lbMSG->setVisible(false);
            if (logo.status == LogoReadBack::Status::LineDown) {
                ShowError("ERRO DE COMUNICAÇÃO!");
                return;
            }
            if (logo.status != LogoReadBack::Status::Ok) return;  // its message was shown
            std::string message;
            if (SaveLogoReadBack(path, std::string(logo.data.begin(), logo.data.end()), message))
                ShowWarning("Logotipo recebido!");
            else
                ShowError(message);
        });
}

void TfmPrgLote::btHelpClick(bool promotional) {
    GetDialogs().Message("LOGOTIPO (.BMP)", LogoHelpText(promotional), DialogIcon::Information);
}

}  // namespace orbidex
