/*
 * Lets the operator type a printed code in pieces, decodes it and shows the three values it holds.
 * A typed edit passes first through an upper-case step and then through MaskEditChange, which
 * empties the result labels and moves the focus on once a field is full. btProcederClick joins the
 * fields in array order, hands the text to DecodeAuthentication and fills the labels only on
 * success. The work is done in the window's own event handlers, with no printer job.
 */
#include "readings/ui/autenticacao_digital_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/beep.h"
#include "platform/dialogs.h"
#include "readings/digital_auth.h"

namespace orbidex {

TfmAutenticacaoDigital::TfmAutenticacaoDigital(QWidget* owner)
    : ScreenWindow(owner, QPoint(10, 60), QStringLiteral("fmAutenticacaoDigital"),
                   QStringLiteral("Autenticação Digital de Documentos")) {
    auto* heading = new QLabel(
        QStringLiteral("Recuperação das informações contidas na Autenticação Digital"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(4);
    const QFontMetrics metrics(font());
    // MaskEdits and kAuthFieldWidths are read with the same index, so the table needs an entry for
    // each field. Object names count from 1: index 0 is MaskEdit1.
    for (size_t i = 0; i < MaskEdits.size(); ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("MaskEdit%1").arg(i + 1));
        const int width = kAuthFieldWidths[i];
        edit->setMaxLength(width);
        // Sized for a field full of the letter W, plus 12 pixels to spare.
        edit->setFixedWidth(metrics.horizontalAdvance(QString(width, QLatin1Char('W'))) + 12);
        MaskEdits[i] = edit;
        fields->addWidget(edit);
        // MaskEdit1KeyPress: every typed character in upper case.
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                // setText puts the cursor at the end, so correcting a letter in the middle would
                // lose the operator's place without this. It does not emit textEdited, so the
                // handler does not call itself.
                const int cursor = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(cursor);
            }
        });
        // textChanged also follows the setText above. The index is copied because i moves on.
        connect(edit, &QLineEdit::textChanged, this,
                [this, index = static_cast<int>(i)] { MaskEditChange(index); });
    }
    fields->addStretch(1);

    lbCNPJ = new QLabel(this);
    lbCNPJ->setObjectName(QStringLiteral("lbCNPJ"));
    lbCOO = new QLabel(this);
    lbCOO->setObjectName(QStringLiteral("lbCOO"));
    lbDataEmissao = new QLabel(this);
    lbDataEmissao->setObjectName(QStringLiteral("lbDataEmissao"));
    for (QLabel* label : {lbCNPJ, lbCOO, lbDataEmissao}) {
        label->setFont(bold);
        label->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("00.000.000/0000-00")) +
                               40);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* results = new QGridLayout;
    results->addWidget(new QLabel(QStringLiteral("CNPJ:"), this), 0, 0);
    results->addWidget(lbCNPJ, 0, 1);
    results->addWidget(new QLabel(QStringLiteral("COO:"), this), 1, 0);
    results->addWidget(lbCOO, 1, 1);
    results->addWidget(new QLabel(QStringLiteral("Data Final Emissão:"), this), 2, 0);
    results->addWidget(lbDataEmissao, 2, 1);
    results->setColumnStretch(1, 1);

    btProceder = new QPushButton(QStringLiteral("Recuperar"), this);
    btProceder->setObjectName(QStringLiteral("btProceder"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btProceder);
    buttons->addWidget(btSair);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("Autenticação:"), this));
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(results);
    layout->addLayout(buttons);

    connect(btProceder, &QPushButton::clicked, this, &TfmAutenticacaoDigital::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &TfmAutenticacaoDigital::btSairClick);
}

void TfmAutenticacaoDigital::FormShow() {
    ClearResults();
}

void TfmAutenticacaoDigital::ClearResults() {
    lbCNPJ->clear();
    lbCOO->clear();
    lbDataEmissao->clear();
}

void TfmAutenticacaoDigital::MaskEditChange(int index) {
    ClearResults();
    QLineEdit* edit = MaskEdits[static_cast<size_t>(index)];
    // The maximum length caps the text, so getting past this test means the field is exactly full.
    if (edit->text().size() < kAuthFieldWidths[static_cast<size_t>(index)]) return;
    if (index + 1 < static_cast<int>(MaskEdits.size())) {
        MaskEdits[static_cast<size_t>(index + 1)]->setFocus();
        // Selected text is replaced by the next key; a field already full would otherwise refuse
        // it.
        MaskEdits[static_cast<size_t>(index + 1)]->selectAll();
    } else {
        btProceder->setFocus();
    }
}

void TfmAutenticacaoDigital::btProcederClick() {
    QString joined;
    for (QLineEdit* edit : MaskEdits) joined += edit->text();
    // A code under 40 characters does not reach the decoder and is reported with this starting
    // value.
    AuthError error = AuthError::TooShort;
    AuthDecoded decoded;
    if (joined.size() >= 40) {
        // One byte per character: anything outside ASCII is simply not hexadecimal.
        std::string code;
        // The '?' keeps the count right: É gives one byte here, while UTF-8 would give two and
        // shift all that follows.
        for (QChar c : joined) code += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
        error = DecodeAuthentication(code, decoded);
    }
    if (error != AuthError::None) {
        ShowError(AuthErrorText(error));
        return;
    }
    lbCNPJ->setText(QString::fromStdString(decoded.cnpj));
    lbCOO->setText(QString::fromStdString(decoded.coo));
    lbDataEmissao->setText(QString::fromStdString(decoded.dateTime));
    Beep();
}

void TfmAutenticacaoDigital::btSairClick() {
    // The window is only hidden, so the typed fields are still filled next time; FormShow empties
    // just the labels.
    hide();
}

}  // namespace orbidex
