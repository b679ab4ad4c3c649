// The two option pages.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// Builds the two option tabs of the editor window, one method per tab. Each method creates its
// page, hands it to PageControl1, fills it with group boxes and ends by connecting the buttons and
// fields to handlers of this class. The widgets that handlers need are stored in members, while
// plain captions stay local and belong to their parent widgets. PageControl1 must exist before
// either method runs, and addTab appends, so the order of the calls sets the order of the tabs. A
// second call would add another tab and overwrite the member pointers of the first.
void TfmPrgLote::BuildConfig1Page() {
    tabConfig1 = new QWidget;
    tabConfig1->setObjectName(QStringLiteral("tabConfig1"));
    PageControl1->addTab(tabConfig1, QStringLiteral("Configurações 1"));
    auto* layout = new QGridLayout(tabConfig1);

    // The asterisk and its explanation stay local because no handler changes them; the page owns
    // them through its layout and deletes them with itself.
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
    // All four currency names start disabled, and nothing in this method enables them, so they
    // show text but take no typing until other code switches them on.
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
    // Starting at 1 gives the promotional handlers a number to read even when the user never
    // touches the field.
    meNumBmpPromo->setText(QStringLiteral("1"));
    meNumBmpPromo->setMaximumWidth(40);
    btEnviarBmpPromo = Button("btEnviarBmpPromo", QStringLiteral("Enviar BMP"), promo);
    btHelp_promo = Button("btHelp_promo", QStringLiteral("?"), promo);
    btHelp_promo->setMaximumWidth(30);
    lbMSGPromo = Label(QStringLiteral("Aguarde..."), promo);
    // Label takes no object name, unlike Edit and Button, so a label that is kept as a member gets
    // its name by hand.
    lbMSGPromo->setObjectName(QStringLiteral("lbMSGPromo"));
    lbMSGPromo->setStyleSheet(QStringLiteral("color: red;"));
    // The wait message must be hidden explicitly, because a child widget otherwise appears
    // together with its page. An explicit hide survives the page being shown, so the text stays
    // away until a handler makes it visible.
    lbMSGPromo->setVisible(false);
    p->addWidget(Label(QStringLiteral("Número"), promo));
    p->addWidget(meNumBmpPromo);
    p->addWidget(btEnviarBmpPromo);
    // The row shows widgets in the order they are added, not created: this button is made after
    // btHelp_promo and lbMSGPromo but still stands before both.
    btPrepararPromo = Button("btPrepararPromo", QStringLiteral("Preparar Logotipo..."), promo);
    p->addWidget(btPrepararPromo);
    p->addWidget(btHelp_promo);
    p->addWidget(lbMSGPromo);
    p->addStretch(1);
    layout->addWidget(promo, 5, 0, 1, 2, Qt::AlignTop);

    // This box shares row 5 with the promotional box: that one takes columns 0 and 1, this one
    // columns 2 and 3. Both are aligned to the top, so the shorter one is not stretched to the
    // height of the other.
    PanelCalculo = new QGroupBox(QStringLiteral("Critério de Cálculo"), tabConfig1);
    PanelCalculo->setObjectName(QStringLiteral("PanelCalculo"));
    auto* k = new QGridLayout(PanelCalculo);
    // Qt makes radio buttons with the same parent exclusive, so having PanelCalculo as parent is
    // what ties these two together. Moving one to another parent would let both be checked at
    // once.
    rbArredondamento = Radio("rbArredondamento", QStringLiteral("Arredondamento"), PanelCalculo);
    rbTruncamento = Radio("rbTruncamento", QStringLiteral("Truncamento"), PanelCalculo);
    rbArredondamento->setChecked(true);
    btEnviarCalculo = Button("btEnviarCalculo", QStringLiteral("Enviar Impr."), PanelCalculo);
    auto* note =
        Label(QStringLiteral("Esta configuração NÃO É salva no\narquivo de config."), PanelCalculo);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    k->addWidget(rbArredondamento, 0, 0);
    k->addWidget(rbTruncamento, 1, 0);
    // The button spans rows 0 and 1, level with the two choices, and the note fills row 2 beneath
    // all of them.
    k->addWidget(btEnviarCalculo, 0, 1, 2, 1);
    k->addWidget(note, 2, 0, 1, 2);
    layout->addWidget(PanelCalculo, 5, 2, 1, 2, Qt::AlignTop);
    // Rows 0 to 5 hold widgets. Empty row 6 takes the spare height, which keeps the content at the
    // top when the window grows.
    layout->setRowStretch(6, 1);
    layout->setColumnStretch(1, 1);

    // Reading from the printer goes through one handler shared by the pages, and the EditorPage
    // value tells it which page to work on.
    connect(btLerConf1Impr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Config1); });
    connect(btLimparConfig1, &QPushButton::clicked, this, &TfmPrgLote::btLimparConfig1Click);
    connect(EnviarConfig1Impr, &QPushButton::clicked, this, &TfmPrgLote::EnviarConfig1ImprClick);
    connect(btEnviarCalculo, &QPushButton::clicked, this, &TfmPrgLote::btEnviarCalculoClick);
    // The flag selects the promotional logo; the header page calls the same method with false. A
    // direct connection would pass the checked state of the button instead, which is false for a
    // button that is not checkable.
    connect(btEnviarBmpPromo, &QPushButton::clicked, this, [this] { btLogotipoClick(true); });
    // The number is put through PromoNumberRule again at the click, since text set by code does
    // not emit editingFinished and may not have been through the rule. The field itself is left as
    // it is here.
    connect(btPrepararPromo, &QPushButton::clicked, this, [this] {
        OpenLogoPreparation(this, LogoKind::Promotional,
                            Number(Q(PromoNumberRule(S(meNumBmpPromo->text())))));
    });
    connect(btHelp_promo, &QPushButton::clicked, this, [this] { btHelpClick(true); });
    // The rule runs when editing ends, by Enter or by leaving the field, so the user can clear the
    // digit and type another without interference. Calling setText here does not emit
    // editingFinished again, so there is no loop.
    connect(meNumBmpPromo, &QLineEdit::editingFinished, this,
            [this] { meNumBmpPromo->setText(Q(PromoNumberRule(S(meNumBmpPromo->text())))); });
}

// Fills a two by two grid of group boxes, with a shared button row below, and then connects them.
// Each box has its own send button, while reading from the printer and restoring defaults act
// through one button each for the page.
void TfmPrgLote::BuildConfig2Page() {
    tabConfig2 = new QWidget;
    tabConfig2->setObjectName(QStringLiteral("tabConfig2"));
    PageControl1->addTab(tabConfig2, QStringLiteral("Configurações 2"));
    auto* layout = new QGridLayout(tabConfig2);
    // Makes a new red asterisk on each call, because a widget can stand in one place only. It
    // marks the options that the legend at the bottom of the page limits to MIT.
    auto star = [this](QWidget* parent) {
        auto* s = Label(QStringLiteral("*"), parent);
        s->setStyleSheet(QStringLiteral("color: red;"));
        return s;
    };
    // Makes the blue notes telling the user that a group is left out of the configuration file.
    // The line breaks come from the caller, since the helper sets no word wrap.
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
    // The row counter places the boxes and then sizes the button. After four boxes it stands at 4,
    // so the send button spans rows 0 to 3 and is centred beside them. Adding a box to the list
    // adjusts both.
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
    // The two cut types exclude each other because they share the parent docs. Partial cut is the
    // preset, and it stays checked while both buttons are hidden, so a handler can read a valid
    // choice even then.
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
    // The nested row indents the cut types by 20 pixels under the guillotine box in row 3, to
    // which they belong.
    auto* cuts = new QHBoxLayout;
    cuts->addSpacing(20);
    cuts->addWidget(rbGuilhCorteParcial);
    cuts->addWidget(rbGuilhCorteTotal);
    cuts->addStretch(1);
    d->addLayout(cuts, 4, 0, 1, 2);
    // Spans rows 0 to 4, the full height of this group, so a new row below the cut types needs a
    // larger span here.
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
    // The currency description can be seen but not edited as built; this method never enables it.
    meDescMoeda->setEnabled(false);
    lbMoeda = Label(QStringLiteral(" (Deve ser SPC R) "), decimals);
    lbMoeda->setObjectName(QStringLiteral("lbMoeda"));
    lbMoeda->setStyleSheet(QStringLiteral("color: red;"));
    // The hint about the expected currency text starts hidden and needs other code to show it, as
    // with the wait message on the first page.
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
    // The widgets use columns 0 to 5. Empty column 6 absorbs the extra width, so the short fields
    // stay close to their captions.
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
    // The clicked signal comes from the user's action and not from setChecked. Code that sets this
    // box while loading a page therefore does not run cbGuilhotinaClick and has to bring dependent
    // widgets up to date itself.
    connect(cbGuilhotina, &QCheckBox::clicked, this, &TfmPrgLote::cbGuilhotinaClick);
    // In contrast to clicked, textChanged also fires when code sets the text, so the colour
    // follows loaded values as well as typing.
    connect(meLinhaAcionGuilhotina, &QLineEdit::textChanged, this,
            &TfmPrgLote::UpdateGuillotineColour);
    // Values and quantities have separate decimal rules. Both are applied when editing ends, which
    // leaves the field free to be empty for a moment while the user replaces its digit.
    connect(meNCasasValores, &QLineEdit::editingFinished, this,
            [this] { meNCasasValores->setText(Q(ValueDecimalsRule(S(meNCasasValores->text())))); });
    connect(meNCasasQtdes, &QLineEdit::editingFinished, this,
            [this] { meNCasasQtdes->setText(Q(QuantityDecimalsRule(S(meNCasasQtdes->text())))); });
}

}  // namespace orbidex
