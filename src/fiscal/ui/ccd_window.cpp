/*
 * Drives the credit and debit voucher from three tabs: issuing it and adding text, issuing copies
 * for further instalments, and reprinting or reversing. Each button reads its widgets into plain
 * values and hands Run a job that captures only those values, so no job touches the window.
 * Showing the screen reloads the payment methods and the last document number, and opening the
 * last tab loads the last voucher number. Consumer data flows from the first tab to the second,
 * never back.
 */
#include "fiscal/ui/ccd_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "commands/vouchers.h"
#include "fiscal/coupon_flows.h"
#include "fiscal/promo_bitmap.h"
#include "fiscal/ui/amount_entry.h"
#include "link/exchange.h"
#include "platform/encoding.h"

namespace orbidex {
namespace {

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Converts typed text to the encoding sent to the printer. Consumer fields go through it, while
// numbers and amounts are taken from their masks as they are.
std::string Wire(const QLineEdit* edit) {
    return ToWire(edit->text().toStdString());
}

// Takes a pointer to member so that one function serves both document numbers. The link lock is
// held until the text has been copied, because the field belongs to state shared with the printer
// link; the caller gets an independent QString.
QString CooText(std::string AppState::*field) {
    auto lock = LockLink();
    return QString::fromStdString(App().*field);
}

}  // namespace

TfmCCD::TfmCCD(QWidget* owner)
    : DocumentScreen(owner, QPoint(10, 25), QStringLiteral("fmCCD"),
                     QStringLiteral("Comprovante de Crédito e Débito")) {
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    root->addWidget(PageControl);

    // Emissão
    tabEmissao = new QWidget(PageControl);
    tabEmissao->setObjectName(QStringLiteral("tabEmissao"));
    auto* e = new QGridLayout(tabEmissao);
    cbFPV = new QComboBox(tabEmissao);
    cbFPV->setObjectName(QStringLiteral("cbFPV"));
    cbFPV->setMinimumWidth(180);
    meParcelas = new MaskEdit(QStringLiteral("00;1;_"), tabEmissao);
    meParcelas->setObjectName(QStringLiteral("meParcelas"));
    meParcelas->SetText(QStringLiteral("01"));
    meCOO = new MaskEdit(QStringLiteral("000000;1;_"), tabEmissao);
    meCOO->setObjectName(QStringLiteral("meCOO"));
    meValor = new MaskEdit(QStringLiteral("0.000.000.000,00;0;_"), tabEmissao);
    meValor->setObjectName(QStringLiteral("meValor"));
    // The returned pointer can be ignored: the filter is owned by meValor, and a null result only
    // means that the field keeps ordinary masked editing.
    AmountEntry::Attach(meValor);
    // Zero is static and needs no filter, so the amount starts at zero in both cases.
    AmountEntry::Zero(meValor);
    e->addWidget(new QLabel(QStringLiteral("FP:"), tabEmissao), 0, 0);
    e->addWidget(cbFPV, 0, 1);
    e->addWidget(new QLabel(QStringLiteral("Parcelas:"), tabEmissao), 0, 2);
    e->addWidget(meParcelas, 0, 3);
    e->addWidget(new QLabel(QStringLiteral("COO do último CF:"), tabEmissao), 1, 0);
    e->addWidget(meCOO, 1, 1);
    e->addWidget(new QLabel(QStringLiteral("Valor:"), tabEmissao), 1, 2);
    e->addWidget(meValor, 1, 3);
    cbDadosConsumidor1 = new QCheckBox(QStringLiteral("Enviar dados do consumidor"), tabEmissao);
    cbDadosConsumidor1->setObjectName(QStringLiteral("cbDadosConsumidor1"));
    e->addWidget(cbDadosConsumidor1, 2, 0, 1, 4);
    // The limits of 20, 30 and 79 characters are repeated for the matching fields of the second
    // tab. Keep each pair equal, or text copied across would be cut.
    edCPF_CNPJ = Edit(tabEmissao, "edCPF_CNPJ", 20);
    edNome = Edit(tabEmissao, "edNome", 30);
    edEndereco = Edit(tabEmissao, "edEndereco", 79);
    e->addWidget(new QLabel(QStringLiteral("CPF/RG/CNPJ:"), tabEmissao), 3, 0);
    e->addWidget(edCPF_CNPJ, 3, 1, 1, 3);
    e->addWidget(new QLabel(QStringLiteral("Nome:"), tabEmissao), 4, 0);
    e->addWidget(edNome, 4, 1, 1, 3);
    e->addWidget(new QLabel(QStringLiteral("Endereço:"), tabEmissao), 5, 0);
    e->addWidget(edEndereco, 5, 1, 1, 3);
    btProceder = Button(tabEmissao, "btProceder", QStringLiteral("Enviar"));
    btFinalizaCCD = Button(tabEmissao, "btFinalizaCCD", QStringLiteral("Fechar CCD"));
    auto* emitButtons = new QHBoxLayout;
    emitButtons->addStretch(1);
    emitButtons->addWidget(btProceder);
    emitButtons->addWidget(btFinalizaCCD);
    e->addLayout(emitButtons, 6, 0, 1, 4);
    memoTexto = new QPlainTextEdit(tabEmissao);
    memoTexto->setObjectName(QStringLiteral("memoTexto"));
    memoTexto->setMinimumHeight(90);
    e->addWidget(memoTexto, 7, 0, 1, 4);
    btLimpar = Button(tabEmissao, "btLimpar", QStringLiteral("Limpar"));
    cbBmpPromo = new QCheckBox(QStringLiteral("Bitmap Promocional"), tabEmissao);
    cbBmpPromo->setObjectName(QStringLiteral("cbBmpPromo"));
    meNumBmpPromo = new MaskEdit(QStringLiteral("0;1;_"), tabEmissao);
    meNumBmpPromo->setObjectName(QStringLiteral("meNumBmpPromo"));
    meNumBmpPromo->setMaximumWidth(30);
    btEnviarTexto = Button(tabEmissao, "btEnviarTexto", QStringLiteral("Enviar Texto"));
    auto* textButtons = new QHBoxLayout;
    textButtons->addWidget(btLimpar);
    textButtons->addWidget(cbBmpPromo);
    textButtons->addWidget(meNumBmpPromo);
    textButtons->addStretch(1);
    textButtons->addWidget(btEnviarTexto);
    e->addLayout(textButtons, 8, 0, 1, 4);
    PageControl->addTab(tabEmissao, QStringLiteral("Emissão"));
    // Built after both widgets exist, since it works on that pair; FormShow later applies the
    // availability for the connected model.
    promo_ = new PromoBitmapControls(cbBmpPromo, meNumBmpPromo);

    // Demais vias do parcelamento
    tabDemaisVias = new QWidget(PageControl);
    tabDemaisVias->setObjectName(QStringLiteral("tabDemaisVias"));
    auto* d = new QGridLayout(tabDemaisVias);
    cbDadosConsumidor2 = new QCheckBox(QStringLiteral("Enviar dados do consumidor"), tabDemaisVias);
    cbDadosConsumidor2->setObjectName(QStringLiteral("cbDadosConsumidor2"));
    d->addWidget(cbDadosConsumidor2, 0, 0, 1, 2);
    edCPF_CNPJ2 = Edit(tabDemaisVias, "edCPF_CNPJ2", 20);
    edNome2 = Edit(tabDemaisVias, "edNome2", 30);
    edEndereco2 = Edit(tabDemaisVias, "edEndereco2", 79);
    d->addWidget(new QLabel(QStringLiteral("CPF/RG/CNPJ:"), tabDemaisVias), 1, 0);
    d->addWidget(edCPF_CNPJ2, 1, 1);
    d->addWidget(new QLabel(QStringLiteral("Nome:"), tabDemaisVias), 2, 0);
    d->addWidget(edNome2, 2, 1);
    d->addWidget(new QLabel(QStringLiteral("Endereço:"), tabDemaisVias), 3, 0);
    d->addWidget(edEndereco2, 3, 1);
    btEmitirViaAdicional = Button(tabDemaisVias, "btEmitirViaAdicional", QStringLiteral("Enviar"));
    btFechaCCDAdicional =
        Button(tabDemaisVias, "btFechaCCDAdicional", QStringLiteral("Fechar CCD"));
    auto* copyButtons = new QHBoxLayout;
    copyButtons->addStretch(1);
    copyButtons->addWidget(btEmitirViaAdicional);
    copyButtons->addWidget(btFechaCCDAdicional);
    d->addLayout(copyButtons, 4, 0, 1, 2);
    d->setRowStretch(5, 1);
    PageControl->addTab(tabDemaisVias, QStringLiteral("Demais vias do parcelamento"));

    // Outros
    tabOutros = new QWidget(PageControl);
    tabOutros->setObjectName(QStringLiteral("tabOutros"));
    auto* o = new QGridLayout(tabOutros);
    btReimpressao = Button(tabOutros, "btReimpressao", QStringLiteral("Reimpressão"));
    meCOOEst = new MaskEdit(QStringLiteral("000000;1;_"), tabOutros);
    meCOOEst->setObjectName(QStringLiteral("meCOOEst"));
    btEstorno = Button(tabOutros, "btEstorno", QStringLiteral("Estorno CCD"));
    bt2Via = Button(tabOutros, "bt2Via", QStringLiteral("2ª via"));
    bt2Via->setVisible(false);
    o->addWidget(btReimpressao, 0, 0);
    o->addWidget(new QLabel(QStringLiteral("COO:"), tabOutros), 1, 0);
    o->addWidget(meCOOEst, 1, 1);
    o->addWidget(btEstorno, 1, 2);
    o->addWidget(bt2Via, 2, 0);
    o->setRowStretch(3, 1);
    o->setColumnStretch(3, 1);
    PageControl->addTab(tabOutros, QStringLiteral("Outros"));

    btSair = Button(this, "btSair", QStringLiteral("Sair"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeWaitLabel());
    bottom->addStretch(1);
    bottom->addWidget(btSair);
    root->addLayout(bottom);

    connect(btProceder, &QPushButton::clicked, this, &TfmCCD::btEmiteCCDClick);
    connect(btFinalizaCCD, &QPushButton::clicked, this, &TfmCCD::btFinalizaCCDClick);
    // Both close buttons share one slot, as closing needs no data from either tab.
    connect(btFechaCCDAdicional, &QPushButton::clicked, this, &TfmCCD::btFinalizaCCDClick);
    connect(btLimpar, &QPushButton::clicked, this, &TfmCCD::btLimparClick);
    connect(btEnviarTexto, &QPushButton::clicked, this, &TfmCCD::btEnviarTextoClick);
    connect(btEmitirViaAdicional, &QPushButton::clicked, this, &TfmCCD::btEmitirViaAdicionalClick);
    connect(btReimpressao, &QPushButton::clicked, this, &TfmCCD::btReimpressaoClick);
    connect(btEstorno, &QPushButton::clicked, this, &TfmCCD::btEstornoClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
    // Connected only after the pages are in place. Adding the first tab already emits
    // currentChanged, and PageChange would then compare against tabOutros before it is set.
    connect(PageControl, &QTabWidget::currentChanged, this, &TfmCCD::PageChange);
    // Leaving a consumer field copies it to the second tab.
    const std::pair<QLineEdit*, QLineEdit*> copies[] = {
        {edCPF_CNPJ, edCPF_CNPJ2}, {edNome, edNome2}, {edEndereco, edEndereco2}};
    // Runs on Enter or loss of focus and overwrites what was typed in the second field. setText
    // does not emit editingFinished, so one copy cannot start another.
    for (auto [from, to] : copies)
        connect(from, &QLineEdit::editingFinished, to, [from, to] { to->setText(from->text()); });
}

void TfmCCD::FormShow() {
    const int selected = cbFPV->currentIndex();
    FillCombo(cbFPV, Tables().linkedMethods);
    // Refilling the combo loses the selection, so it is restored by position if the new list is
    // long enough. With nothing selected the index is -1, which also passes the test and leaves
    // the combo without a choice.
    if (selected < cbFPV->count()) cbFPV->setCurrentIndex(selected);
    promo_->Apply(PromoBitmapAvailable(App().PrinterModel, App().FirmwareVersion));
    // Going back to the first tab also means that opening the last one is a real change, so
    // PageChange runs and refreshes its number after every show.
    PageControl->setCurrentWidget(tabEmissao);
    // Replaces any number typed during an earlier showing.
    meCOO->SetText(CooText(&AppState::LastDocumentCoo));
    // The consumer given when the coupon was opened fills both tabs.
    if (const std::optional<VoucherConsumer> consumer = TakeVoucherConsumer()) {
        // Both fields of each pair are set here because setText does not trigger the copy made on
        // leaving a field. With no consumer waiting, the fields keep their earlier contents.
        for (QLineEdit* e : {edCPF_CNPJ, edCPF_CNPJ2}) e->setText(QString::fromStdString(consumer->identification));
        for (QLineEdit* e : {edNome, edNome2}) e->setText(QString::fromStdString(consumer->name));
        for (QLineEdit* e : {edEndereco, edEndereco2}) e->setText(QString::fromStdString(consumer->address));
    }
}

void TfmCCD::PageChange(int index) {
    // Compares the page widget rather than a tab number, so the order of the tabs can change. The
    // other pages need no refresh.
    if (PageControl->widget(index) == tabOutros)
        meCOOEst->SetText(CooText(&AppState::LastVoucherCoo));
}

ConsumerData TfmCCD::FirstConsumer() const {
    // The values are matched to the members of ConsumerData by position: identification, name,
    // address. SecondConsumer relies on the same order.
    return {Wire(edCPF_CNPJ), Wire(edNome), Wire(edEndereco)};
}

ConsumerData TfmCCD::SecondConsumer() const {
    return {Wire(edCPF_CNPJ2), Wire(edNome2), Wire(edEndereco2)};
}

// Gathers the whole request on the GUI thread before any job starts. Instalments and document
// number lose their surrounding blanks, while the amount is passed exactly as the mask edit
// returns it.
VoucherEmission TfmCCD::Emission() const {
    VoucherEmission emission;
    // The combo supplies only a position; the code is looked up in the same table that FormShow
    // used to fill the list, so the two must stay in the same order.
    emission.method = ConsoleTables::CodeAt(Tables().linkedMethods, cbFPV->currentIndex());
    emission.instalments = meParcelas->Text().trimmed().toStdString();
    emission.couponCoo = meCOO->Text().trimmed().toStdString();
    emission.amount = meValor->Text().toStdString();
    // With the box clear, consumer keeps its default value even if the fields hold text.
    if (cbDadosConsumidor1->isChecked()) emission.consumer = FirstConsumer();
    return emission;
}

void TfmCCD::btEmiteCCDClick() {
    const VoucherEmission emission = Emission();
    // The emission is captured by value, so the form may be edited while the job is pending. The
    // empty callback means that the outcome changes nothing on this screen.
    Run([emission] { return EmitVoucher(emission); }, [](bool) {});
}

void TfmCCD::btFinalizaCCDClick() {
    Run([] { return CloseCreditDebitVoucher(); }, [](bool) {});
}

void TfmCCD::btLimparClick() {
    memoTexto->clear();
}

void TfmCCD::btEnviarTextoClick() {
    // The memo is read into one string with CR LF line ends before the job starts. It is not
    // cleared afterwards, so the same text can be sent again until Limpar is pressed.
    const std::string text = LinesWithCrLf(MemoLines(memoTexto));
    // Read here as well, because the choice lives in widgets that the job must not touch.
    const int bitmap = promo_->Bitmap();
    Run([text, bitmap] { return SendDocumentText(false, text, bitmap, true); }, [](bool) {});
}

void TfmCCD::btEmitirViaAdicionalClick() {
    const ConsumerData consumer =
        cbDadosConsumidor2->isChecked() ? SecondConsumer() : ConsumerData{};
    Run([consumer] { return VoucherInstalmentCopy(consumer); }, [](bool) {});
}

void TfmCCD::btReimpressaoClick() {
    // Takes nothing from the form, so the number typed for a reversal has no effect on a reprint.
    Run([] { return ReprintVoucher(); }, [](bool) {});
}

void TfmCCD::btEstornoClick() {
    // Starts out as the last voucher's number, filled in by PageChange, but the operator may type
    // another one to reverse an earlier voucher.
    const std::string coo = meCOOEst->Text().trimmed().toStdString();
    // The first tab's box decides; the data are those typed on the second tab.
    const ConsumerData consumer =
        cbDadosConsumidor1->isChecked() ? SecondConsumer() : ConsumerData{};
    Run([coo, consumer] { return ReverseAndCloseVoucher(coo, consumer); }, [](bool) {});
}

}  // namespace orbidex
