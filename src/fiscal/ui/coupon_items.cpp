/*
 * Builds the two screens that sell items on a fiscal coupon or a passenger ticket and turns their
 * fields into calls of the item flows. Each screen puts a sale tab beside a SoldItemTab, which
 * holds only controls; the screen itself connects that tab's button and reads its fields. Showing
 * a screen reloads the tax lists and the value mask from Tables(), so the constructors create
 * every widget first, with default masks. A send handler asks RequirePrinter, copies the fields
 * into plain values and hands Send a lambda that works on those copies alone.
 */
#include "fiscal/ui/coupon_items.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "fiscal/console_lists.h"
#include "fiscal/coupon_flows.h"

namespace orbidex {
namespace {

// Longest description, in characters, while rbDesc1L is checked; the ticket screen has its own
// fixed limit of 21.
constexpr int kOneLineDescription = 13;
constexpr int kFullDescription = 233;
// Nine digit places before the comma and two after it. The sale tabs and SoldItemTab share this
// mask, so a change here reaches every adjustment box built in this code.
constexpr const char* kItemAdjustmentMask = "000.000.000,00;0;_";

// Captions are decoded as UTF-8 because some carry accents, such as "Programável"; the object
// names are plain ASCII. The parent matters too: Qt makes radio buttons with the same parent
// exclusive, and gbCalculo and gbDecimais rely on that alone.
QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    auto* rb = new QRadioButton(QString::fromUtf8(caption), parent);
    rb->setObjectName(QString::fromLatin1(name));
    return rb;
}

// The stretch takes the spare width, so aguarde stays at the left edge and the buttons at the
// right, in list order.
QHBoxLayout* ButtonRow(QWidget* aguarde, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addWidget(aguarde);
    row->addStretch(1);
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

// Reads one digit of PrinterDecimals, where index 0 holds the quantity decimals and index 1 the
// unit value decimals. With "32", index 1 gives '2'; with "3" or an empty string it gives the
// fallback instead of reading past the end.
char Digit(const std::string& decimals, size_t index, char fallback) {
    return decimals.size() > index ? decimals[index] : fallback;
}

}  // namespace

// The page order ties the lists to the radios: page 0 is cbSTICMS and page 1 is cbSTISSQN, the
// same numbers the toggled handler uses. The lists are filled here once, and the screens call Load
// again on each show.
TaxChoice::TaxChoice(QWidget* parent) : QWidget(parent) {
    rbICMS = Radio(this, "rbICMS", "ICMS");
    rbVinc = Radio(this, "rbVinc", "ISSQN");
    auto* group = new QButtonGroup(this);
    group->addButton(rbICMS);
    group->addButton(rbVinc);
    cbSTICMS = new QComboBox(this);
    cbSTICMS->setObjectName(QStringLiteral("cbSTICMS"));
    cbSTISSQN = new QComboBox(this);
    cbSTISSQN->setObjectName(QStringLiteral("cbSTISSQN"));
    ChooseBySelection(cbSTICMS);
    ChooseBySelection(cbSTISSQN);
    stack_ = new QStackedWidget(this);
    stack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    stack_->addWidget(cbSTICMS);
    stack_->addWidget(cbSTISSQN);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rbICMS);
    layout->addWidget(rbVinc);
    layout->addWidget(new QLabel(QStringLiteral("Situação Tributária"), this));
    layout->addWidget(stack_, 1);
    // Checked before the connect below, so the handler does not run here. It is not needed either,
    // since the stack already shows page 0, the first one added.
    rbICMS->setChecked(true);
    // Watching rbICMS is enough: the group is exclusive, so choosing rbVinc switches rbICMS off
    // and on arrives as false, which selects page 1.
    connect(rbICMS, &QRadioButton::toggled, this,
            [this](bool on) { stack_->setCurrentIndex(on ? 0 : 1); });
    Load();
}

// Each combo box is paired with its own vector, and Code passes the same pair to SelectedCode.
// Mixing the pairs would match a selection in one list with the entries of the other.
void TaxChoice::Load() {
    FillList(cbSTICMS, Tables().icms, icms_);
    FillList(cbSTISSQN, Tables().issqn, issqn_);
}

// Follows the checked radio, so a choice left behind in the hidden list is not sent.
std::string TaxChoice::Code() const {
    return rbICMS->isChecked() ? SelectedCode(cbSTICMS, icms_) : SelectedCode(cbSTISSQN, issqn_);
}

// An empty ICMS list gets -1, Qt's index for no selection, because it has no entry 0. The checked
// radio stays as it was, so with rbVinc checked the user has to pick an ISSQN entry again.
void TaxChoice::ResetLists() {
    cbSTICMS->setCurrentIndex(cbSTICMS->count() > 0 ? 0 : -1);
    cbSTISSQN->setCurrentIndex(-1);
}

// meItem starts at "000", and neither screen resets it on show or on clear, so the last number
// typed stays until the user changes it.
SoldItemTab::SoldItemTab(QWidget* parent) : QWidget(parent) {
    meItem = new MaskEdit(QStringLiteral("000;0;_"), this);
    meItem->setObjectName(QStringLiteral("meItem"));
    meItem->SetText(QStringLiteral("000"));
    meItem->setFixedWidth(60);
    adjustment2 = new AdjustmentBox(this, "Acréscimo/Desconto", "2", kItemAdjustmentMask);
    btEnviarAcreDescItem = new QPushButton(QStringLiteral("Enviar"), this);
    btEnviarAcreDescItem->setObjectName(QStringLiteral("btEnviarAcreDescItem"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Número do Item:"), this));
    row->addWidget(meItem);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(adjustment2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btEnviarAcreDescItem);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

// ---- TfmVendaItem

TfmVendaItem::TfmVendaItem()
    : CouponScreen(QStringLiteral("fmVendaItem"), QStringLiteral("Registro de Item em CF")) {
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    auto* sale = new QWidget(pageControl);
    rbDesc1L = Radio(sale, "rbDesc1L", "1 linha");
    rbDescCompleta = Radio(sale, "rbDescCompleta", "Completa");
    auto* descGroup = new QButtonGroup(sale);
    descGroup->addButton(rbDesc1L);
    descGroup->addButton(rbDescCompleta);
    rbDesc1L->setChecked(true);
    edCodigo = new QLineEdit(sale);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setMaxLength(14);
    edDescricao = new QLineEdit(sale);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    // Starts at the one-line limit to match rbDesc1L, checked above; rbDescClick moves it later.
    edDescricao->setMaxLength(kOneLineDescription);
    edDescricao->setMinimumWidth(320);
    tax = new TaxChoice(sale);
    meValor = new MaskEdit(QString::fromStdString(UnitValueMask('2')), sale);
    meValor->setObjectName(QStringLiteral("meValor"));
    AmountEntry::Attach(meValor);
    AmountEntry::Zero(meValor);
    meQuantidade = new MaskEdit(QString::fromStdString(QuantityMask('3')), sale);
    meQuantidade->setObjectName(QStringLiteral("meQuantidade"));
    AmountEntry::Attach(meQuantidade);
    AmountEntry::Zero(meQuantidade);
    cbUnidade = new QComboBox(sale);
    cbUnidade->setObjectName(QStringLiteral("cbUnidade"));
    // Editable, so the user may type a unit that is not listed, up to three characters;
    // btVenderItemClick reads currentText, which covers typed and listed units alike.
    cbUnidade->setEditable(true);
    cbUnidade->addItems({"pc", "kg", "g", "cx", "l", "un"});
    cbUnidade->lineEdit()->setMaxLength(3);
    cbUnidade->setCurrentIndex(0);
    adjustment = new AdjustmentBox(sale, "Acréscimo/Desconto", "", kItemAdjustmentMask);
    cbLegendaINMETRO = new QCheckBox(QStringLiteral("Imprime legenda INMETRO"), sale);
    cbLegendaINMETRO->setObjectName(QStringLiteral("cbLegendaINMETRO"));
    // This box and the two groups below start hidden; FormShow decides from the VI switch, the
    // printer model and the firmware which of them to show.
    cbLegendaINMETRO->hide();

    gbCalculo = new QGroupBox(QStringLiteral("Cálculo"), sale);
    gbCalculo->setObjectName(QStringLiteral("gbCalculo"));
    rbCalculoDefault = Radio(gbCalculo, "rbCalculoDefault", "Default");
    rbArredondamento = Radio(gbCalculo, "rbArredondamento", "Arredondamento");
    rbTruncamento = Radio(gbCalculo, "rbTruncamento", "Truncamento");
    rbCalculoDefault->setChecked(true);
    auto* calc = new QVBoxLayout(gbCalculo);
    calc->addWidget(rbCalculoDefault);
    calc->addWidget(rbArredondamento);
    calc->addWidget(rbTruncamento);
    gbCalculo->hide();

    gbDecimais = new QGroupBox(QStringLiteral("Decimais Qtde"), sale);
    gbDecimais->setObjectName(QStringLiteral("gbDecimais"));
    rbQtdeDefault = Radio(gbDecimais, "rbQtdeDefault", "Default");
    rbQtdeProgramavel = Radio(gbDecimais, "rbQtdeProgramavel", "Programável");
    rbQtdeDefault->setChecked(true);
    meQtdeProxItem = new MaskEdit(QStringLiteral("0;0;_"), gbDecimais);
    meQtdeProxItem->setObjectName(QStringLiteral("meQtdeProxItem"));
    meQtdeProxItem->setFixedWidth(30);
    meQtdeProxItem->setEnabled(false);
    auto* dec = new QGridLayout(gbDecimais);
    dec->addWidget(rbQtdeDefault, 0, 0);
    dec->addWidget(rbQtdeProgramavel, 1, 0);
    dec->addWidget(meQtdeProxItem, 1, 1);
    gbDecimais->hide();

    btLimparVenda = MakeButton("btLimparVenda", "Limpar");
    btVenderItem = MakeButton("btVenderItem", "Enviar");

    auto* saleLayout = new QVBoxLayout(sale);
    auto* descRow = new QHBoxLayout;
    descRow->addWidget(new QLabel(QStringLiteral("Descrição:"), sale));
    descRow->addWidget(rbDesc1L);
    descRow->addWidget(rbDescCompleta);
    descRow->addStretch(1);
    saleLayout->addLayout(descRow);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(QStringLiteral("Descrição"), edDescricao);
    saleLayout->addLayout(form);
    saleLayout->addWidget(tax);
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Valor"), sale), 0, 0);
    numbers->addWidget(new QLabel(QStringLiteral("Quantidade"), sale), 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Un. de medida"), sale), 0, 2);
    numbers->addWidget(meValor, 1, 0);
    numbers->addWidget(meQuantidade, 1, 1);
    numbers->addWidget(cbUnidade, 1, 2);
    saleLayout->addLayout(numbers);
    saleLayout->addWidget(adjustment);
    auto* extended = new QHBoxLayout;
    extended->addWidget(gbCalculo);
    extended->addWidget(gbDecimais);
    extended->addStretch(1);
    saleLayout->addWidget(cbLegendaINMETRO);
    saleLayout->addLayout(extended);
    auto* saleButtons = new QHBoxLayout;
    saleButtons->addStretch(1);
    saleButtons->addWidget(btLimparVenda);
    saleButtons->addWidget(btVenderItem);
    saleLayout->addLayout(saleButtons);

    soldItem = new SoldItemTab(pageControl);
    pageControl->addTab(sale, QStringLiteral("   Venda de Item   "));
    pageControl->addTab(soldItem, QStringLiteral("  Acrés/Desc em Item Vendido  "));

    btSair = MakeButton("btSair", "Sair");
    auto* root = new QVBoxLayout(this);
    root->addWidget(pageControl);
    root->addLayout(ButtonRow(lbAguarde, {btSair}));

    // Connected last, once the widgets exist, so the setChecked calls above run no handler. One
    // radio covers both description lengths, as checking rbDescCompleta turns rbDesc1L off.
    connect(rbDesc1L, &QRadioButton::toggled, this, &TfmVendaItem::rbDescClick);
    connect(btLimparVenda, &QPushButton::clicked, this, &TfmVendaItem::btLimparVendaClick);
    connect(btVenderItem, &QPushButton::clicked, this, &TfmVendaItem::btVenderItemClick);
    connect(soldItem->btEnviarAcreDescItem, &QPushButton::clicked, this,
            &TfmVendaItem::btEnviarAcreDescItemClick);
    connect(meQtdeProxItem, &QLineEdit::textChanged, this, &TfmVendaItem::meQtdeProxItemChange);
    // Unlike toggled, clicked is not emitted by setChecked. Both radios lead to the same handler,
    // which looks at rbQtdeProgramavel to see which one is checked.
    connect(rbQtdeDefault, &QRadioButton::clicked, this, &TfmVendaItem::rbQtdeDefaultClick);
    connect(rbQtdeProgramavel, &QRadioButton::clicked, this, &TfmVendaItem::rbQtdeDefaultClick);
    // Hides the screen instead of destroying it, so fields that FormShow does not set keep their
    // contents.
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

char TfmVendaItem::PrinterQuantityDigit() const {
    return Digit(Tables().PrinterDecimals, 0, '3');
}

// Runs the same handlers as the user's own changes, so the masks and limits fit the tables and the
// radios on every show. The focus is set last, after the switch to the tab that holds edCodigo.
void TfmVendaItem::FormShow() {
    const ConsoleTables& t = Tables();
    tax->Load();
    ApplyMask(meValor, UnitValueMask(Digit(t.PrinterDecimals, 1, '2')));
    const AppState& app = App();
    const ExtendedItemControls ext =
        ExtendedItemControlsFor(app.switches.VI, app.PrinterModel, app.FirmwareVersion);
    cbLegendaINMETRO->setVisible(ext.inmetro);
    gbDecimais->setVisible(ext.decimals);
    gbCalculo->setVisible(ext.calculation);
    meQtdeProxItem->setText(QString(QChar::fromLatin1(PrinterQuantityDigit())));
    // Called directly because setText emits textChanged only when the text really changes. On a
    // second show with the digit still '3' there would be no signal and the mask would not be
    // applied again.
    meQtdeProxItemChange();
    pageControl->setCurrentIndex(0);
    rbDescClick();
    edCodigo->setFocus();
}

// Switching to one line cuts the text for good: a 20-character description keeps its first 13, and
// going back to the full form raises the limit to 233 but does not restore the other 7.
void TfmVendaItem::rbDescClick() {
    const int limit = rbDesc1L->isChecked() ? kOneLineDescription : kFullDescription;
    if (edDescricao->text().size() > limit) edDescricao->setText(edDescricao->text().left(limit));
    edDescricao->setMaxLength(limit);
}

// Runs on each edit, also while the field is empty because the user is replacing the digit. Then,
// and for a digit outside 2 to 5, meQuantidade keeps its mask: "4" applies QuantityMask('4'), "7"
// applies nothing.
void TfmVendaItem::meQtdeProxItemChange() {
    const QString text = meQtdeProxItem->text().trimmed();
    if (text.size() != 1) return;
    const char digit = text[0].toLatin1();
    if (digit >= '2' && digit <= '5') ApplyMask(meQuantidade, QuantityMask(digit));
}

// Either radio goes back to the printer's digit; the programmable one also unlocks the field for
// changing it. The mask is applied directly because the setText after it emits nothing when the
// digit is already there.
void TfmVendaItem::rbQtdeDefaultClick() {
    meQtdeProxItem->setEnabled(rbQtdeProgramavel->isChecked());
    const char digit = PrinterQuantityDigit();
    ApplyMask(meQuantidade, QuantityMask(digit));
    meQtdeProxItem->setText(QString(QChar::fromLatin1(digit)));
    meQuantidade->setFocus();
}

// Value, quantity, unit and adjustment stay in place; only the code, the description and the tax
// lists start afresh.
void TfmVendaItem::btLimparVendaClick() {
    edCodigo->clear();
    edDescricao->clear();
    tax->ResetLists();
}

void TfmVendaItem::btVenderItemClick() {
    if (!RequirePrinter()) return;
    // The fields are read here and the lambda takes f by value, so later edits on screen cannot
    // change the item being sent.
    ItemFields f;
    f.oneLine = rbDesc1L->isChecked();
    f.code = edCodigo->text().toStdString();
    f.description = edDescricao->text().toStdString();
    f.unit = cbUnidade->currentText().toStdString();
    f.valueDigits = meValor->Text().toStdString();
    f.quantityDigits = meQuantidade->Text().toStdString();
    f.taxCode = tax->Code();
    f.adjustment = adjustment->Choice();
    // A hidden box keeps its check mark, so the mark counts only while the box is offered.
    // isHidden looks at the box's own state, whereas isVisible would also be false when a parent
    // is hidden.
    f.inmetro = !cbLegendaINMETRO->isHidden() && cbLegendaINMETRO->isChecked();
    // 0 is the default, 1 rounding and 2 truncation.
    f.calculation = rbArredondamento->isChecked() ? 1 : rbTruncamento->isChecked() ? 2 : 0;
    f.decimalsDefault = rbQtdeDefault->isChecked();
    const QString next = meQtdeProxItem->text().trimmed();
    // An empty field gives '0'. The digit is filled in for either radio, and decimalsDefault tells
    // which one was checked.
    f.nextDecimals = next.size() == 1 ? next[0].toLatin1() : '0';
    // The empty callback neither clears nor hides anything, so the entries can be corrected or
    // reused whatever the result.
    Send([f] { return SellItemFlow(f); }, [](bool) {});
}

// Takes the adjustment from the second tab; the one on the sale tab is a separate box and plays no
// part here.
void TfmVendaItem::btEnviarAcreDescItemClick() {
    if (!RequirePrinter()) return;
    const std::string item = soldItem->meItem->Text().toStdString();
    const AdjustmentChoice choice = soldItem->adjustment2->Choice();
    Send([item, choice] { return AdjustSoldItemFlow(item, choice); }, [](bool) {});
}

// ---- TfmRegistroItemCFBP

TfmRegistroItemCFBP::TfmRegistroItemCFBP()
    : CouponScreen(QStringLiteral("fmRegistroItemCFBP"),
                   QStringLiteral("Registro de Item em CFBP")) {
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    auto* sale = new QWidget(pageControl);
    edDescricao = new QLineEdit(sale);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    // This screen offers no choice of description length, so no handler changes the limit later.
    edDescricao->setMaxLength(21);
    tax = new TaxChoice(sale);
    meValor = new MaskEdit(QString::fromStdString(UnitValueMask('2')), sale);
    meValor->setObjectName(QStringLiteral("meValor"));
    AmountEntry::Attach(meValor);
    AmountEntry::Zero(meValor);
    adjustment = new AdjustmentBox(sale, "Acréscimo/Desconto", "", kItemAdjustmentMask);
    btLimparVenda = MakeButton("btLimparVenda", "Limpar");
    btVenderItem = MakeButton("btVenderItem", "Enviar");
    auto* saleLayout = new QVBoxLayout(sale);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Descrição"), edDescricao);
    form->addRow(QStringLiteral("Valor"), meValor);
    saleLayout->addLayout(form);
    saleLayout->addWidget(tax);
    saleLayout->addWidget(adjustment);
    auto* saleButtons = new QHBoxLayout;
    saleButtons->addStretch(1);
    saleButtons->addWidget(btLimparVenda);
    saleButtons->addWidget(btVenderItem);
    saleLayout->addLayout(saleButtons);

    soldItem = new SoldItemTab(pageControl);
    pageControl->addTab(sale, QStringLiteral("Venda de Item"));
    pageControl->addTab(soldItem, QStringLiteral("Acrés/Desc em Item Vendido"));
    btSair = MakeButton("btSair", "Sair");
    auto* root = new QVBoxLayout(this);
    root->addWidget(pageControl);
    root->addLayout(ButtonRow(lbAguarde, {btSair}));

    connect(btLimparVenda, &QPushButton::clicked, this, &TfmRegistroItemCFBP::btLimparVendaClick);
    connect(btVenderItem, &QPushButton::clicked, this, &TfmRegistroItemCFBP::btVenderItemClick);
    connect(soldItem->btEnviarAcreDescItem, &QPushButton::clicked, this,
            &TfmRegistroItemCFBP::btEnviarAcreDescItemClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

// A ticket item has no quantity field, so just the value digit of PrinterDecimals, at index 1, is
// needed here.
void TfmRegistroItemCFBP::FormShow() {
    tax->Load();
    ApplyMask(meValor, UnitValueMask(Digit(Tables().PrinterDecimals, 1, '2')));
    pageControl->setCurrentIndex(0);
    edDescricao->setFocus();
}

void TfmRegistroItemCFBP::btLimparVendaClick() {
    edDescricao->clear();
    tax->ResetLists();
}

// The = capture copies the four local values. The lambda uses no member, so it does not capture
// this and the flow does not depend on the screen.
void TfmRegistroItemCFBP::btVenderItemClick() {
    if (!RequirePrinter()) return;
    const std::string description = edDescricao->text().toStdString();
    const std::string code = tax->Code();
    const std::string value = meValor->Text().toStdString();
    const AdjustmentChoice choice = adjustment->Choice();
    Send([=] { return SellTicketItemFlow(description, code, value, choice); }, [](bool) {});
}

// Ends in the same AdjustSoldItemFlow as the coupon screen; the flow gets the item number and the
// choice, not which screen asked.
void TfmRegistroItemCFBP::btEnviarAcreDescItemClick() {
    if (!RequirePrinter()) return;
    const std::string item = soldItem->meItem->Text().toStdString();
    const AdjustmentChoice choice = soldItem->adjustment2->Choice();
    Send([item, choice] { return AdjustSoldItemFlow(item, choice); }, [](bool) {});
}

}  // namespace orbidex
