/*
 * A line edit that parses its mask into mask_, hands Qt the qtMask form and uses mask_ itself to
 * read and fill the field. With an empty mask it acts as a plain QLineEdit.
 */
#include "platform/ui/mask_edit.h"

namespace orbidex {

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {}

MaskEdit::MaskEdit(const QString& mask, QWidget* parent) : QLineEdit(parent) { SetEditMask(mask); }

void MaskEdit::SetEditMask(const QString& maskText) {
    // Read before mask_ changes, because Text() interprets the field through the mask in force.
    const QString old = Text();
    maskText_ = maskText;
    mask_ = ParseEditMask(maskText.toStdString());
    setInputMask(QString::fromStdString(mask_.qtMask));
    SetText(old);
}

QString MaskEdit::Text() const {
    if (mask_.Empty()) return text();
    return QString::fromStdString(MaskedText(mask_, displayText().toStdString()));
}

void MaskEdit::SetText(const QString& text) {
    if (mask_.Empty() || mask_.keepLiterals) {
        setText(text);
        return;
    }
    // Without literals the characters go into the slots in order.
    QString shown;
    qsizetype next = 0;
    for (const EditMask::Position& p : mask_.positions) {
        if (p.kind == EditMask::Kind::Literal) {
            shown += QChar::fromLatin1(p.literal);
        } else {
            // With two slots, a literal ',' and two slots, "1234" becomes "12,34" and "123"
            // becomes "12,3" plus a blank.
            shown += next < text.size() ? text[next] : QChar(' ');
            ++next;
        }
    }
    setText(shown);
}

}  // namespace orbidex
