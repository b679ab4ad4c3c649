/*
 * Builds the screens that cancel, totalise, pay and close a fiscal document, and turns their
 * fields into requests for the coupon flows. Each sending handler stops if RequirePrinter refuses,
 * copies the fields into plain values, and gives Send two functions: one that runs the flow on
 * those copies and one that takes its result back to the screen. A completed totalisation passes
 * its total to the payment screen, found by name in the registry, and completed payments then
 * update that balance. Lists and masks that depend on the printer's tables are refreshed in
 * FormShow, since the tables may change after the screens are built.
 */
#include "fiscal/ui/coupon_closing.h"

#include "platform/dialogs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "shell/ui/screen_registry.h"
#include "fiscal/console_lists.h"
#include "fiscal/coupon_flows.h"
#include "platform/beep.h"

namespace orbidex {
namespace {

// Limit shared by the reversal text and the promotional message. It is compared with
// QString::size(), so it counts UTF-16 units, line breaks included, and not encoded bytes.
constexpr int kMaxMessage = 619;
constexpr int kMaxMessageLinesBeforeEnter = 8;

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    auto* rb = new QRadioButton(QString::fromUtf8(caption), parent);
    rb->setObjectName(QString::fromLatin1(name));
    return rb;
}

// Puts the waiting label on the left and, past the stretch, the buttons on the right in the order
// given. The row has no parent yet; the caller's addLayout takes ownership of it.
QHBoxLayout* ButtonRow(QWidget* aguarde, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addWidget(aguarde);
    row->addStretch(1);
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

// Keeps a multi-line edit within `limit` characters.
void LimitText(QPlainTextEdit* edit, int limit) {
    // setPlainText emits textChanged again, but the nested call finds exactly `limit` characters
    // and returns, so the recursion ends there. The start of the text is what survives: pasting
    // 700 characters into an empty edit limited to 619 drops the last 81. The cursor is moved
    // because setPlainText puts it back at the start.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit) return;
        edit->setPlainText(text.left(limit));
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
    });
}

// Only the first character of PrinterDecimals counts, and '3' stands in when the string is empty,
// as d[0] would then give no usable digit. TfmCancelamento::FormShow builds the quantity mask from
// it.
char QuantityDigit() {
    const std::string& d = Tables().PrinterDecimals;
    return d.empty() ? '3' : d[0];
}

}  // namespace

// ---- TfmCancelamento

TfmCancelamento::TfmCancelamento()
    : CouponScreen(QStringLiteral("fmCancelamento"), QStringLiteral("Cancelamentos")) {
    rbItem = Radio(this, "rbItem", "Item");
    rbParcialItem = Radio(this, "rbParcialItem", "Parcial de Item");
    rbADItem = Radio(this, "rbADItem", "Acrésc./Desc. Item");
    rbCF = Radio(this, "rbCF", "CF/CFBP/CNF");
    rbAcrescSubt = Radio(this, "rbAcrescSubt", "Acréscimo em Subtotal");
    rbDescSubt = Radio(this, "rbDescSubt", "Desconto em Subtotal");
    auto* group = new QButtonGroup(this);
    for (QRadioButton* rb : {rbItem, rbParcialItem, rbADItem, rbCF, rbAcrescSubt, rbDescSubt}) {
        group->addButton(rb);
        // A change of choice emits toggled twice, once for the button going off and once for the
        // one going on. Reacting only to `on` updates the fields once, after the new choice is in
        // place.
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on) UpdateFields();
        });
    }
    meItem = new MaskEdit(QStringLiteral("000;0;_"), this);
    meItem->setObjectName(QStringLiteral("meItem"));
    meItem->SetText(QStringLiteral("000"));
    meItem->setFixedWidth(60);
    meQtdeItem = MakeAmount("meQtdeItem", "0.000,000;0;_");
    meQtdeItem->setFixedWidth(110);
    btProceder = MakeButton("btProceder", "Enviar");
    btSair = MakeButton("btSair", "Sair");

    auto* root = new QVBoxLayout(this);
    auto* choices = new QGridLayout;
    choices->addWidget(rbItem, 0, 0);
    choices->addWidget(rbParcialItem, 1, 0);
    choices->addWidget(rbADItem, 2, 0);
    choices->addWidget(rbCF, 0, 1);
    choices->addWidget(rbAcrescSubt, 1, 1);
    choices->addWidget(rbDescSubt, 2, 1);
    root->addLayout(choices);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Número do Item:"), meItem);
    form->addRow(QStringLiteral("Quant. do Item:"), meQtdeItem);
    root->addLayout(form);
    root->addLayout(ButtonRow(lbAguarde, {btProceder, btSair}));
    // This must come after meItem and meQtdeItem are created: checking the button emits toggled,
    // which runs UpdateFields, and that dereferences both.
    rbItem->setChecked(true);
    UpdateFields();

    connect(btProceder, &QPushButton::clicked, this, &TfmCancelamento::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

// The three item choices need an item number, and only the partial one needs a quantity as well;
// the document and subtotal choices use neither. Disabling a field leaves its text in place.
void TfmCancelamento::UpdateFields() {
    meItem->setEnabled(rbItem->isChecked() || rbParcialItem->isChecked() || rbADItem->isChecked());
    meQtdeItem->setEnabled(rbParcialItem->isChecked());
}

// Applies the mask at every showing, so a change in the printer's decimals since construction
// takes effect. UpdateFields is called directly because setChecked emits nothing when rbItem is
// already checked. The item number from the previous use is not reset here.
void TfmCancelamento::FormShow() {
    ApplyMask(meQtdeItem, CancelQuantityMask(QuantityDigit()));
    rbItem->setChecked(true);
    UpdateFields();
}

void TfmCancelamento::btProcederClick() {
    if (!RequirePrinter()) return;
    CancelRequest request;
    // The buttons are exclusive, so the order of the tests does not matter. Item is the final
    // fallback and therefore has no test of its own.
    request.choice = rbParcialItem->isChecked()  ? CancelChoice::PartialItem
                     : rbADItem->isChecked()     ? CancelChoice::ItemAdjustment
                     : rbCF->isChecked()         ? CancelChoice::Document
                     : rbAcrescSubt->isChecked() ? CancelChoice::SubtotalSurcharge
                     : rbDescSubt->isChecked()   ? CancelChoice::SubtotalDiscount
                                                 : CancelChoice::Item;
    // Both fields are copied whatever the choice, even when disabled, so request.choice is what
    // tells which of them apply.
    request.itemDigits = meItem->Text().toStdString();
    request.quantityDigits = meQtdeItem->Text().toStdString();
    // The request is captured by value, so the flow works on the fields as they were at the click
    // and touches no widget. NotSent skips Finish and leaves the screen as it was; any other
    // result but Done is reported to Finish as false.
    Send([request] { return CancellationFlow(request); },
         [this](FlowResult result) {
             if (result != FlowResult::NotSent) Finish(result == FlowResult::Done);
         });
}

// ---- TfmTotalizacao

TfmTotalizacao::TfmTotalizacao()
    : CouponScreen(QStringLiteral("fmTotalizacao"), QStringLiteral("Totalização do Cupom Fiscal")) {
    adjustment = new AdjustmentBox(this, "Acréscimo/Desconto", "", "0.000.000.000,00;0;_", true);
    btProceder = MakeButton("btProceder", "Enviar");
    btSair = MakeButton("btSair", "Sair");
    auto* root = new QVBoxLayout(this);
    root->addWidget(adjustment);
    root->addLayout(ButtonRow(lbAguarde, {btProceder, btSair}));
    connect(btProceder, &QPushButton::clicked, this, &TfmTotalizacao::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

void TfmTotalizacao::btProcederClick() {
    if (!RequirePrinter()) return;
    const AdjustmentChoice choice = adjustment->Choice();
    Send(
        [choice] {
            // The total is local to the flow's function and goes back by value together with the
            // result. The second function needs both, and a reference to this string would dangle
            // by then.
            std::string total;
            FlowResult result = TotalizationFlow(choice, &total);
            return std::make_pair(result, total);
        },
        [this](std::pair<FlowResult, std::string> outcome) {
            if (outcome.first == FlowResult::NotSent) return;
            if (outcome.first == FlowResult::Done) {
                // qobject_cast gives null if no screen has that name or if it is of another class;
                // the balance is then left alone and the rest still runs. The sign is '+' because
                // this is the opening balance, before any payment.
                if (auto* payment = qobject_cast<TfmPagamento*>(FindScreen("fmPagamento")))
                    payment->SetSaldo('+', outcome.second);
            }
            // Reached after failures too: only NotSent returns earlier, so the beep marks the end
            // of an attempt and not its success.
            Beep();
            Finish(outcome.first == FlowResult::Done);
        });
}

// ---- TfmPagamento

MethodChoice::MethodChoice(QWidget* parent, const char* otherRadio, const char* linkedRadio,
                           const char* otherList, const char* linkedList)
    : QWidget(parent) {
    // A pair of radios selects which of two lists is in use, linked or non-linked methods, and
    // only that list shows. Load has to run before Code can give anything useful, because the
    // lists start empty.
    rbNVinc = Radio(this, otherRadio, "Não Vinc.");
    rbVinc = Radio(this, linkedRadio, "Vinc.");
    auto* group = new QButtonGroup(this);
    group->addButton(rbNVinc);
    group->addButton(rbVinc);
    cbFPNV = new QComboBox(this);
    cbFPNV->setObjectName(QString::fromLatin1(otherList));
    cbFPV = new QComboBox(this);
    cbFPV->setObjectName(QString::fromLatin1(linkedList));
    cbFPNV->setMinimumWidth(170);
    stack_ = new QStackedWidget(this);
    stack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The order matters: the toggled handler below shows page 0 for rbNVinc and page 1 for rbVinc.
    stack_->addWidget(cbFPNV);
    stack_->addWidget(cbFPV);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rbNVinc);
    layout->addWidget(rbVinc);
    layout->addWidget(new QLabel(QStringLiteral("Tipo"), this));
    layout->addWidget(stack_, 1);
    rbNVinc->setChecked(true);
    // One connection is enough, since the radios are exclusive and rbNVinc changes state at every
    // switch. The initial check above comes before it and needs no handler, as the stack already
    // starts on page 0.
    connect(rbNVinc, &QRadioButton::toggled, this,
            [this](bool on) { stack_->setCurrentIndex(on ? 0 : 1); });
}

// Each combo is filled together with its own code list, and Code later resolves the selection
// through the same pair. The pairs must not be mixed, or a description would yield another
// method's code.
void MethodChoice::Load() {
    FillList(cbFPNV, Tables().otherMethods, other_);
    FillList(cbFPV, Tables().linkedMethods, linked_);
}

// Only the list of the checked radio counts; a selection left in the hidden one is ignored.
std::string MethodChoice::Code() const {
    return rbNVinc->isChecked() ? SelectedCode(cbFPNV, other_) : SelectedCode(cbFPV, linked_);
}

// Returns an empty string when a method is chosen, otherwise the message to show. An empty code
// has two causes told apart here: the list has no entries, so the printer has no such method
// programmed, or it has entries and none was picked.
std::string MethodChoice::Missing() const {
    if (!Code().empty()) return {};
    const bool other = rbNVinc->isChecked();
    if ((other ? cbFPNV : cbFPV)->count() == 0)
        return other ? "Não há forma de pagamento não vinculada programada na impressora!"
                     : "Não há forma de pagamento vinculada programada na impressora!";
    return "Selecione a forma de pagamento!";
}

// Sets the hidden list too, so that switching the radio finds a method already selected. An empty
// list gets -1, meaning no selection.
void MethodChoice::SelectFirst() {
    cbFPNV->setCurrentIndex(cbFPNV->count() > 0 ? 0 : -1);
    cbFPV->setCurrentIndex(cbFPV->count() > 0 ? 0 : -1);
}

// The entries and the radio stay as they are; only the selections go, so the user must pick a
// method again before sending.
void MethodChoice::ClearSelection() {
    cbFPNV->setCurrentIndex(-1);
    cbFPV->setCurrentIndex(-1);
}

TfmPagamento::TfmPagamento()
    : CouponScreen(QStringLiteral("fmPagamento"), QStringLiteral("Pagamento")) {
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));

    auto* emissionTab = new QWidget(pageControl);
    emission = new MethodChoice(emissionTab, "rbNVinc", "rbVinc", "cbFPNV", "cbFPV");
    meValorFP = new MaskEdit(QStringLiteral("0.000.000.000,00;0;_"), emissionTab);
    meValorFP->setObjectName(QStringLiteral("meValorFP"));
    AmountEntry::Attach(meValorFP);
    AmountEntry::Zero(meValorFP);
    // Holds one sign character followed by twelve digits, which is why the initial text is a '+'
    // and twelve zeros. It is read-only for the user and changes through SetSaldo.
    meSaldo = new MaskEdit(QStringLiteral("(C)0.000.000.000,00;0;_"), emissionTab);
    meSaldo->setObjectName(QStringLiteral("meSaldo"));
    meSaldo->setReadOnly(true);
    meSaldo->SetText(QStringLiteral("+000000000000"));
    edTextoAdicional = new QLineEdit(emissionTab);
    edTextoAdicional->setObjectName(QStringLiteral("edTextoAdicional"));
    edTextoAdicional->setMaxLength(48);
    edTextoAdicional->setMinimumWidth(360);
    btLimparPagamento = new QPushButton(QStringLiteral("Limpar"), emissionTab);
    btLimparPagamento->setObjectName(QStringLiteral("btLimparPagamento"));
    btProceder = new QPushButton(QStringLiteral("Enviar"), emissionTab);
    btProceder->setObjectName(QStringLiteral("btProceder"));
    auto* e = new QVBoxLayout(emissionTab);
    e->addWidget(emission);
    auto* eForm = new QFormLayout;
    eForm->addRow(QStringLiteral("Valor"), meValorFP);
    eForm->addRow(QStringLiteral("Saldo"), meSaldo);
    eForm->addRow(QStringLiteral("Texto Adicional:"), edTextoAdicional);
    e->addLayout(eForm);
    auto* eButtons = new QHBoxLayout;
    eButtons->addStretch(1);
    eButtons->addWidget(btLimparPagamento);
    eButtons->addWidget(btProceder);
    e->addLayout(eButtons);

    auto* reversalTab = new QWidget(pageControl);
    // The suffixes 1 and 2 keep the object names distinct from those of the emission tab, as the
    // same class appears three times on this screen.
    cancelled = new MethodChoice(reversalTab, "rbFPNV1", "rbFPV1", "cbFPNV1", "cbFPV1");
    replacing = new MethodChoice(reversalTab, "rbFPNV2", "rbFPV2", "cbFPNV2", "cbFPV2");
    meValorEst = new MaskEdit(QStringLiteral("0.000.000.000,00;0;_"), reversalTab);
    meValorEst->setObjectName(QStringLiteral("meValorEst"));
    AmountEntry::Attach(meValorEst);
    AmountEntry::Zero(meValorEst);
    cbTexto = new QCheckBox(QStringLiteral("Texto Livre"), reversalTab);
    cbTexto->setObjectName(QStringLiteral("cbTexto"));
    memoTexto = new QPlainTextEdit(reversalTab);
    memoTexto->setObjectName(QStringLiteral("memoTexto"));
    // Matches the unticked cbTexto. Its toggled signal does not fire for the initial state, so the
    // memo and btLimpar have to be disabled by hand.
    memoTexto->setEnabled(false);
    memoTexto->setFixedHeight(80);
    LimitText(memoTexto, kMaxMessage);
    btLimpar = new QPushButton(QStringLiteral("Limpar"), reversalTab);
    btLimpar->setObjectName(QStringLiteral("btLimpar"));
    btLimpar->setEnabled(false);
    btEstorno = new QPushButton(QStringLiteral("Enviar"), reversalTab);
    btEstorno->setObjectName(QStringLiteral("btEstorno"));
    auto* r = new QVBoxLayout(reversalTab);
    auto* rForm = new QFormLayout;
    rForm->addRow(QStringLiteral("Canc."), cancelled);
    rForm->addRow(QStringLiteral("Novo"), replacing);
    rForm->addRow(QStringLiteral("Valor"), meValorEst);
    r->addLayout(rForm);
    r->addWidget(cbTexto);
    r->addWidget(memoTexto);
    auto* rButtons = new QHBoxLayout;
    rButtons->addWidget(btLimpar);
    rButtons->addStretch(1);
    rButtons->addWidget(btEstorno);
    r->addLayout(rButtons);

    pageControl->addTab(emissionTab, QStringLiteral("   Emissão   "));
    pageControl->addTab(reversalTab, QStringLiteral("   Estorno   "));
    btSair = MakeButton("btSair", "Sair");
    auto* root = new QVBoxLayout(this);
    root->addWidget(pageControl);
    root->addLayout(ButtonRow(lbAguarde, {btSair}));

    connect(btProceder, &QPushButton::clicked, this, &TfmPagamento::btProcederClick);
    connect(btEstorno, &QPushButton::clicked, this, &TfmPagamento::btEstornoClick);
    connect(btLimparPagamento, &QPushButton::clicked, this, &TfmPagamento::btLimparPagamentoClick);
    // Unticking only disables the memo and its button; the text stays and is back in use when the
    // box is ticked again.
    connect(cbTexto, &QCheckBox::toggled, this, [this](bool on) {
        memoTexto->setEnabled(on);
        btLimpar->setEnabled(on);
    });
    connect(btLimpar, &QPushButton::clicked, memoTexto, &QPlainTextEdit::clear);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

// Reloads the lists at every showing and goes back to the first entry of each, so earlier
// selections are lost. Amounts, texts and the balance are not touched: a total set by
// TfmTotalizacao before this screen opens must still be there.
void TfmPagamento::FormShow() {
    for (MethodChoice* m : {emission, cancelled, replacing}) {
        m->Load();
        m->SelectFirst();
    }
    pageControl->setCurrentIndex(0);
}

void TfmPagamento::SetSaldo(char sign, const std::string& digits) {
    meSaldo->SetText(QString(QChar::fromLatin1(sign)) + QString::fromStdString(digits));
}

// Clears what the user enters for a payment but keeps the balance, which comes from the printer's
// flows and not from this form.
void TfmPagamento::btLimparPagamentoClick() {
    AmountEntry::Zero(meValorFP);
    edTextoAdicional->clear();
    emission->ClearSelection();
}

void TfmPagamento::btProcederClick() {
    if (!RequirePrinter()) return;
    // Checked before anything is sent, so PaymentFlow is not called with an empty method code.
    if (const std::string missing = emission->Missing(); !missing.empty()) {
        ShowError(missing);
        return;
    }
    const std::string method = emission->Code();
    const std::string amount = meValorFP->Text().toStdString();
    const std::string text = edTextoAdicional->text().toStdString();
    // The captured values are all local copies, so the flow does not depend on later edits. The
    // balance travels back beside the success flag because it has meaning only when the flow is
    // Done.
    Send(
        [=] {
            PaymentBalance balance;
            const bool done = PaymentFlow(method, amount, text, &balance) == FlowResult::Done;
            return std::make_pair(done, balance);
        },
        [this](std::pair<bool, PaymentBalance> outcome) {
            // After a failure the previous balance stays. Unlike totalisation, a payment does not
            // call Finish, since one coupon may take several payments.
            if (outcome.first) SetSaldo(outcome.second.sign, outcome.second.amount);
        });
}

void TfmPagamento::btEstornoClick() {
    if (!RequirePrinter()) return;
    // The method being cancelled is checked first, then its replacement. The first one missing
    // shows its message and stops, so the user sees one error at a time.
    for (const MethodChoice* choice : {cancelled, replacing}) {
        if (const std::string missing = choice->Missing(); !missing.empty()) {
            ShowError(missing);
            return;
        }
    }
    const std::string oldMethod = cancelled->Code();
    const std::string newMethod = replacing->Code();
    const std::string amount = meValorEst->Text().toStdString();
    const bool withText = cbTexto->isChecked();
    const std::vector<std::string> lines = TextLines(memoTexto->toPlainText());
    // The text lines are passed even when the box is unticked; withText tells the flow whether
    // they apply. The result function is empty because nothing on this screen changes after a
    // reversal.
    Send([=] { return ReversalFlow(oldMethod, newMethod, amount, withText, lines); }, [](bool) {});
}

// ---- TfmFechamento

TfmFechamento::TfmFechamento()
    : CouponScreen(QStringLiteral("fmFechamento"), QStringLiteral("Fechamento")) {
    memoMSG = new QPlainTextEdit(this);
    memoMSG->setObjectName(QStringLiteral("memoMSG"));
    memoMSG->setMinimumSize(400, 150);
    // Lets eventFilter see the key presses of the memo before the memo inserts anything; without
    // it the line limit would have no effect.
    memoMSG->installEventFilter(this);
    LimitText(memoMSG, kMaxMessage);
    btLimparVenda = MakeButton("btLimparVenda", "Limpar");
    cbCFAdicional = new QCheckBox(QStringLiteral("Emite Cupom Adicional (apenas para CF)"), this);
    cbCFAdicional->setObjectName(QStringLiteral("cbCFAdicional"));
    cbBmpPromo = new QCheckBox(QStringLiteral("Bitmap Promocional"), this);
    cbBmpPromo->setObjectName(QStringLiteral("cbBmpPromo"));
    meNumBmpPromo = MakeEdit("meNumBmpPromo", 1);
    meNumBmpPromo->setText(QStringLiteral("1"));
    meNumBmpPromo->setFixedWidth(30);
    meNumBmpPromo->setEnabled(false);
    btProceder = MakeButton("btProceder", "Enviar");
    btSair = MakeButton("btSair", "Sair");

    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Mensagem Promocional"), this));
    root->addWidget(memoMSG);
    auto* clear = new QHBoxLayout;
    clear->addStretch(1);
    clear->addWidget(btLimparVenda);
    root->addLayout(clear);
    root->addWidget(cbCFAdicional);
    auto* bitmap = new QHBoxLayout;
    bitmap->addWidget(cbBmpPromo);
    bitmap->addWidget(meNumBmpPromo);
    bitmap->addStretch(1);
    root->addLayout(bitmap);
    root->addLayout(ButtonRow(lbAguarde, {btProceder, btSair}));

    connect(btLimparVenda, &QPushButton::clicked, memoMSG, &QPlainTextEdit::clear);
    connect(cbBmpPromo, &QCheckBox::toggled, meNumBmpPromo, &QWidget::setEnabled);
    // textEdited fires only for the user's typing, so the setText below does not call this again.
    // A number that BitmapNumber would change is replaced by 1 at once. An empty field is let
    // through so that the digit can be deleted and retyped; btProcederClick normalises it before
    // sending.
    connect(meNumBmpPromo, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty() && BitmapNumber(text.toStdString()) != text.toInt())
            meNumBmpPromo->setText(QStringLiteral("1"));
    });
    connect(btProceder, &QPushButton::clicked, this, &TfmFechamento::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

void TfmFechamento::FormShow() {
    // The promotional bitmap exists on every model but the older TR-10 / TR-20T firmwares.
    const bool available = PromoBitmapAvailable(App().PrinterModel, App().FirmwareVersion);
    cbBmpPromo->setChecked(false);
    cbBmpPromo->setEnabled(available);
    // Needed although unticking the box disables the number through toggled: when the box was
    // already unticked, no signal is emitted.
    meNumBmpPromo->setEnabled(false);
}

// Returning true swallows the key, so the memo never sees it. Everything else goes to the base
// class, which keeps its own handling.
bool TfmFechamento::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memoMSG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A block is a paragraph, so lines wrapped on screen do not count. With 8 blocks Enter
        // still works and makes the ninth; with 9 it is refused.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            memoMSG->document()->blockCount() > kMaxMessageLinesBeforeEnter)
            return true;
    }
    return CouponScreen::eventFilter(watched, event);
}

void TfmFechamento::btProcederClick() {
    if (!RequirePrinter()) return;
    const bool additional = cbCFAdicional->isChecked();
    // A disabled box counts as unticked, so no bitmap is requested from a model that does not
    // offer it.
    const bool withBitmap = cbBmpPromo->isEnabled() && cbBmpPromo->isChecked();
    const int bitmap = BitmapNumber(meNumBmpPromo->text().toStdString());
    // Writes the normalised number back, so the field shows the value that is sent, also when it
    // was left empty.
    meNumBmpPromo->setText(QString::number(bitmap));
    const std::vector<std::string> lines = TextLines(memoMSG->toPlainText());
    // Only values are captured here; the message lines were split beforehand. As in the
    // cancellation, NotSent leaves the screen untouched so that the user can try again.
    Send([=] { return ClosingFlow(additional, lines, withBitmap, bitmap); },
         [this](FlowResult result) {
             if (result != FlowResult::NotSent) Finish(result == FlowResult::Done);
         });
}

}  // namespace orbidex
