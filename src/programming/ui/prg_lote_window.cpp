// TfmPrgLote: the frame of the data editor, its contents in and out, and what showing a page does.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// ---- TfmPrgLote

TfmPrgLote::TfmPrgLote(QWidget* owner)
    : ScreenWindow(owner, QPoint(10, -63), QStringLiteral("fmPrgLote"),
                   QStringLiteral("Parâmetros de Iniciação da Impressora")) {
    auto* root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1);
    // The builders create the page controls, whose pointers have no initial value, so they must
    // all run before SetContents below writes to every page.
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
    // Only Job shows and hides this label after this point.
    lbAguarde->setVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(btImportar), static_cast<QWidget*>(btSalvar),
                       static_cast<QWidget*>(btLerTodos), static_cast<QWidget*>(btLimparTodos)})
        bottom->addWidget(w);
    lbResultado = Label(QString(), this);
    lbResultado->setObjectName(QStringLiteral("lbResultado"));
    lbResultado->setStyleSheet(QStringLiteral("color: #006000;"));
    bottom->addWidget(lbResultado, 1);
    bottom->addWidget(lbAguarde);
    bottom->addWidget(btSair);
    root->addLayout(bottom);

    connect(btImportar, &QPushButton::clicked, this, &TfmPrgLote::btImportarClick);
    connect(btSalvar, &QPushButton::clicked, this, &TfmPrgLote::btSalvarClick);
    connect(btLerTodos, &QPushButton::clicked, this, &TfmPrgLote::btLerTodosClick);
    connect(btLimparTodos, &QPushButton::clicked, this, &TfmPrgLote::btLimparTodosClick);
    connect(btSair, &QPushButton::clicked, this, &TfmPrgLote::btSairClick);
    // Connected only now because QTabWidget emits currentChanged when its first tab is added;
    // PageShow would then compare against page pointers not yet set.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfmPrgLote::PageShow);

    // With no printer model known yet, the starting contents are those of ModelTR30M.
    const int model = App().PrinterModel;
    SetContents(FreshEditorContents(model == ModelNone ? ModelTR30M : model));
    PageControl1->setCurrentIndex(0);
    // Every page's tab in view at the default size.
    PageControl1->setUsesScrollButtons(false);
    // With the scroll buttons off, the window must be wide enough for all tabs. A tab bar of 800
    // asks for 840; one of 700 gives 740, so the floor of 760 applies. expandedTo then keeps the
    // larger of this and the layout's own size in each direction.
    const int tabs = PageControl1->tabBar()->sizeHint().width() + 40;
    resize(sizeHint().expandedTo(QSize(std::max(760, tabs), 520)));
}

// ---- Contents

EditorContents TfmPrgLote::Contents() const {
    // Grid row 0 and column 0 hold captions, so data starts at row 1 while the record's arrays
    // start at 0; hence r - 1 throughout. This is the counterpart of SetPage: a field added to one
    // has to be added to the other, or it is lost on a round trip.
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
    // Only one button of the pair is read; anything but truncation counts as rounding.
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
    // isHidden tells whether the label itself was hidden by SetPage. isVisible would also be false
    // whenever another tab is in front or the window is closed, and the flag would then change
    // with the page shown.
    c.currencySymbolMissing = !lbMoeda->isHidden();
    c.companyName = S(edRazao->text());
    c.tradeName = S(edNomeFantasia->text());
    // The memo separates lines with a bare line feed, the record with a CR LF pair: "Rua
    // A\nCentro" is kept as "Rua A\r\nCentro". SetPage strips the carriage returns again.
    c.address = S(memoEndereco->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    c.operatorName = S(edOperador->text());
    // The chain ends in '0', which stands for rbISO and also covers the case of no button checked.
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

// Writes one page and leaves the others alone, so a caller may pass a full record of which only
// that page's fields matter, as TabSheet3Show does.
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
                // Column 0 is written along with the data, giving row captions from " FP01" on.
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
            // The symbol can be typed only when the record marks it as missing. The label's
            // visibility set on the next line is also where Contents reads that mark back.
            meDescMoeda->setEnabled(c.currencySymbolMissing);
            lbMoeda->setVisible(c.currencySymbolMissing);
            // Both refreshes depend on the check box and the line count written above, so they
            // come after them.
            UpdateCutButtons();
            UpdateGuillotineColour();
            break;
        case EditorPage::Header:
            edRazao->setText(Q(c.companyName));
            edNomeFantasia->setText(Q(c.tradeName));
            memoEndereco->setPlainText(Q(c.address).remove(QLatin1Char('\r')));
            break;
        case EditorPage::Operator:
            // The choices that follow accept any character: a code page other than '1', '2' or '3'
            // selects rbISO, and an emulation other than '3' selects rbTR05. Contents then returns
            // '0' or '2' for these, not the original character.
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
    // Read anew at each showing, because a printer may have been found since the constructor
    // filled the pages.
    const int model = App().PrinterModel;
    // These three names and the guillotine line count are written at every showing, replacing
    // whatever those fields held.
    sgRG->SetCell(1, 1, QStringLiteral("Gerencial X"));
    sgCNFNV->SetCell(1, 1, QStringLiteral("Sangria"));
    sgCNFNV->SetCell(1, 2, QStringLiteral("Suprimento"));
    meLinhaAcionGuilhotina->SetText(Q(DefaultGuillotineLines(model)));
    const bool fp = App().switches.FP;
    mePrimFPVinc->setEnabled(fp);
    btPrograma1aFPVinc->setEnabled(fp);
    // The bitmap controls depend on both the model and the firmware version, and are switched
    // together.
    const bool promo = PromotionalBitmapAvailable(model, App().FirmwareVersion);
    meNumBmpPromo->setEnabled(promo);
    btEnviarBmpPromo->setEnabled(promo);
    btHelp_promo->setEnabled(promo);
    PanelCalculo->setVisible(CalculationPanelVisible(model));
    // Both depend on the printer model as well as on the fields, so they are worked out again
    // here.
    UpdateCutButtons();
    UpdateGuillotineColour();
    // Reading the owner takes a printer job, so the header page is brought up to date only when
    // the answer arrives. Without a connection the last kept CNPJ is used, which is empty until a
    // first read succeeds in storing one.
    if (App().connected) {
        Job(
            {}, [] { return ReadOwnerCnpj(); },
            [this](std::string cnpj) {
                ownerCnpj_ = cnpj;
                // If another page is in front nothing is lost: PageShow calls TabSheet3Show when
                // the header page is opened.
                if (PageControl1->currentWidget() == TabSheet3) TabSheet3Show();
            });
    } else if (PageControl1->currentWidget() == TabSheet3) {
        TabSheet3Show();
    }
}

void TfmPrgLote::PageShow(int index) {
    // Pages are told apart by widget, not by position, so reordering the tabs needs no change
    // here. An index of -1 yields a null page, which matches none of them.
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
        // Qt takes row before column, the reverse of Cell and SetCell: this is row 2, column 1.
        // Row 1 is the report name that FormShow rewrites.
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

// Runs from both FormShow and PageShow, so it must give the same result when repeated. With a
// training CNPJ it replaces the header texts and locks the fields; otherwise it leaves the texts
// and unlocks them.
void TfmPrgLote::TabSheet3Show() {
    const bool training = IsTrainingCnpj(ownerCnpj_);
    if (training) {
        // A full copy is taken so that SetTrainingHeader can work on a complete record; only the
        // header page of it is written back.
        EditorContents c = Contents();
        SetTrainingHeader(c);
        SetPage(EditorPage::Header, c);
    }
    for (QWidget* w : {static_cast<QWidget*>(edRazao), static_cast<QWidget*>(edNomeFantasia),
                       static_cast<QWidget*>(memoEndereco)})
        w->setEnabled(!training);
}

// Keeps the header field that last had the focus, since clicking a tag button can move the focus
// away before TagButtonClick runs. The event is only observed and goes on to the base class.
bool TfmPrgLote::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn &&
        (watched == edRazao || watched == edNomeFantasia || watched == memoEndereco))
        headerField_ = static_cast<QWidget*>(watched);
    return ScreenWindow::eventFilter(watched, event);
}

void TfmPrgLote::TagButtonClick(QPushButton* button, const char* open, const char* close) {
    // Qt toggles a checkable button before emitting clicked, so checked means it was just pressed
    // in and the opening tag is due; releasing it inserts the closing one. A button that is not
    // checkable inserts the opening tag each time.
    const QString tag =
        QString::fromLatin1(!button->isCheckable() || button->isChecked() ? open : close);
    // Falls back to the address memo when no header field has had the focus yet.
    QWidget* field = headerField_ ? headerField_.data() : memoEndereco;
    // The two field types need different calls, but both insert at the cursor and replace selected
    // text.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->insert(tag);
    else
        memoEndereco->insertPlainText(tag);
    // Gives the focus back so typing continues right after the tag.
    field->setFocus();
}

void TfmPrgLote::cbGuilhotinaClick() {
    UpdateCutButtons();
}

void TfmPrgLote::UpdateCutButtons() {
    // The choice is only hidden, not reset: Contents still reads rbGuilhCorteParcial while the
    // pair is out of sight.
    const bool show = cbGuilhotina->isChecked() && !IsTr10Group(App().PrinterModel);
    rbGuilhCorteParcial->setVisible(show);
    rbGuilhCorteTotal->setVisible(show);
}

void TfmPrgLote::UpdateGuillotineColour() {
    const bool low =
        GuillotineLinesBelowMinimum(S(meLinhaAcionGuilhotina->Text()), App().PrinterModel);
    meLinhaAcionGuilhotina->setStyleSheet(low ? QStringLiteral("color: red;")
                                              : QStringLiteral("color: black;"));
    // Repeats the colour's meaning as a property, so the state can be read without parsing the
    // style sheet; the two must be set together.
    meLinhaAcionGuilhotina->setProperty("belowMinimum", low);
}

}  // namespace orbidex
