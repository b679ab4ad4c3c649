// The header (cliché) page: text, attribute tags and the logos.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// Builds the tab for editing the printed header: name fields, an address block, a column ruler,
// buttons that insert text attributes, and the logo commands. The three text fields share a
// fixed-width font so that they line up with the ruler, and their events pass through this
// object's event filter. The attribute buttons all lead to TagButtonClick with their own pair of
// tags. The address block polices its own size by going back to the last accepted text, kept in
// lastAddress_.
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
    // The casts are needed because a braced list must have one element type, and the line edits
    // and the text block are different classes. The event filter lets this object see the events
    // of a field before the field does.
    for (QWidget* w : {static_cast<QWidget*>(edRazao), static_cast<QWidget*>(edNomeFantasia),
                       static_cast<QWidget*>(memoEndereco)}) {
        w->setFont(fixed);
        w->installEventFilter(this);
    }
    const int columnWidth = QFontMetrics(fixed).horizontalAdvance(QLatin1Char('M'));
    // Leaves room for 50 characters, two more than the ruler covers, plus 16 pixels for frame and
    // margins. With an 8 pixel character the width is 8 * 50 + 16 = 416. edNomeFantasia needs no
    // minimum of its own because it sits in the same grid column.
    const int fieldWidth = columnWidth * 50 + 16;
    edRazao->setMinimumWidth(fieldWidth);
    memoEndereco->setMinimumWidth(fieldWidth);
    // Tall enough for four lines of text, plus 12 pixels for frame and margins.
    memoEndereco->setFixedHeight(QFontMetrics(fixed).lineSpacing() * 4 + 12);

    lbColunas =
        Label(QStringLiteral("....|....|....|....|....|....|....|....|....|..|"), TabSheet3);
    lbColunas->setObjectName(QStringLiteral("lbColunas"));
    lbColunas->setFont(fixed);
    QString marks(48, QLatin1Char(' '));
    // Writes a number so that its last digit stands over the given column, counted from 1. For
    // column 10 and the text "10", the digits go to indexes 8 and 9, the ninth and tenth
    // characters. The column must be no smaller than the length of the text and no larger than 48,
    // or the index leaves the string.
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
    // With no spacing the numbers sit right on top of their bars. The left margin of 4 moves both
    // rows in together, towards where the text of the fields begins.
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
    // These four stay pressed to show that an attribute is open, and Qt has already flipped the
    // checked state when clicked is emitted. btExpandido1L is left out, as it has no separate
    // closing tag.
    for (QPushButton* b : {btSublinhado, btNegrito, btExpandido, btCondensado})
        b->setCheckable(true);
    // The attribute column runs beside rows 0 to 4, from the first name field to the note on the
    // ruler.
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
    btPrepararLogo = Button("btPrepararLogo", QStringLiteral("Preparar Logotipo..."), TabSheet3);
    buttons->addWidget(btPrepararLogo, 2, 0, 1, 2);
    layout->addLayout(buttons, 5, 0, 1, 3);
    layout->setRowStretch(6, 1);

    // The lambda drops the checked flag that clicked carries, so btLimparClicheClick is called
    // without an argument.
    connect(btLimparCliche, &QPushButton::clicked, this, [this] { btLimparClicheClick(); });
    connect(btLerClicheImpr, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Header); });
    connect(btLX, &QPushButton::clicked, this, &TfmPrgLote::btLXClick);
    connect(btEnviarClicheImpr, &QPushButton::clicked, this, &TfmPrgLote::btEnviarClicheImprClick);
    connect(btLogotipo, &QPushButton::clicked, this, [this] { btLogotipoClick(false); });
    connect(btLerLogotipo, &QPushButton::clicked, this, &TfmPrgLote::btLerLogotipoClick);
    // The top logo is always prepared as number 1, whereas the promotional page takes its number
    // from a field.
    connect(btPrepararLogo, &QPushButton::clicked, this,
            [this] { OpenLogoPreparation(this, LogoKind::Top, 1); });
    connect(btHelp, &QPushButton::clicked, this, [this] { btHelpClick(false); });
    connect(btSublinhado, &QPushButton::clicked, this,
            [this] { TagButtonClick(btSublinhado, "<S>", "</S>"); });
    connect(btNegrito, &QPushButton::clicked, this,
            [this] { TagButtonClick(btNegrito, "<N>", "</N>"); });
    connect(btExpandido, &QPushButton::clicked, this,
            [this] { TagButtonClick(btExpandido, "<W>", "</W>"); });
    connect(btCondensado, &QPushButton::clicked, this,
            [this] { TagButtonClick(btCondensado, "<C>", "</C>"); });
    // The same tag is passed as opening and closing text, since this attribute is not paired.
    connect(btExpandido1L, &QPushButton::clicked, this,
            [this] { TagButtonClick(btExpandido1L, "<W1>", "<W1>"); });
    // The address block holds 140 bytes, its line breaks counting CR and LF.
    connect(memoEndereco, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = memoEndereco->toPlainText();
        // A line break is one character in the text, so adding the count of breaks makes each cost
        // two. With a limit of 140, a text of 137 characters including 3 breaks counts as 140 and
        // is kept; one more character makes 141 and is refused.
        if (text.size() + text.count(QLatin1Char('\n')) <=
            static_cast<qsizetype>(kHeaderAddressWidth)) {
            lastAddress_ = text;
            return;
        }
        // Putting the old text back would emit textChanged and enter this lambda again, so the
        // signals are blocked until it returns.
        const QSignalBlocker block(memoEndereco);
        // The whole change is undone, not cut to fit, so a paste that is too long leaves nothing
        // behind. Text set by code takes the same path. The caret is then moved to the end because
        // setPlainText puts it at the start.
        memoEndereco->setPlainText(lastAddress_);
        memoEndereco->moveCursor(QTextCursor::End);
    });
}

}  // namespace orbidex
