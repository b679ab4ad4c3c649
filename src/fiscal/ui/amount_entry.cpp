/*
 * Makes a masked field take keys the way a cash register does. The event filter sees each key
 * press before the field does, reduces it to one code and hands that code with the digits on show
 * to AmountKey. When AmountKey returns digits, they are written back through the mask; the field
 * itself never edits the text.
 */
#include "fiscal/ui/amount_entry.h"

#include <QKeyEvent>

#include "shared/app_state.h"
#include "fiscal/amount_entry.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {
namespace {

bool IsDigitPosition(const EditMask::Position& p) {
    return p.kind == EditMask::Kind::Digit || p.kind == EditMask::Kind::DigitOrSign;
}

// Reads one digit per digit position and skips literals. Blanks, signs and positions past the end
// of the text count as '0', so the length depends on the mask alone.
std::string DigitsOf(const MaskEdit* edit) {
    const EditMask& mask = edit->Mask();
    const QString shown = edit->EditText();
    std::string digits;
    for (size_t i = 0; i < mask.positions.size(); ++i) {
        if (!IsDigitPosition(mask.positions[i])) continue;
        const QChar c = i < static_cast<size_t>(shown.size()) ? shown[static_cast<qsizetype>(i)] : QChar('0');
        digits += c.isDigit() ? static_cast<char>(c.unicode()) : '0';
    }
    return digits;
}

// Fills digit positions from the left and pads with '0': "5" in three positions shows 500, so
// callers pass a full-length string. Surplus digits are dropped.
void ShowDigits(MaskEdit* edit, const std::string& digits) {
    const EditMask& mask = edit->Mask();
    QString shown;
    size_t next = 0;
    for (const EditMask::Position& p : mask.positions) {
        if (IsDigitPosition(p)) {
            shown += QChar::fromLatin1(next < digits.size() ? digits[next] : '0');
            ++next;
        } else if (p.kind == EditMask::Kind::Literal) {
            shown += QChar::fromLatin1(p.literal);
        } else {
            shown += QChar(' ');
        }
    }
    edit->setText(shown);
    // The cursor on the last position with one character selected, as a cash register shows it.
    const int length = static_cast<int>(mask.positions.size());
    if (length > 0) edit->setSelection(length - 1, 1);
}

}  // namespace

// The edit is the QObject parent, so the filter dies with it and edit_ cannot outlive its target.
AmountEntry::AmountEntry(MaskEdit* edit) : QObject(edit), edit_(edit) {
    edit->installEventFilter(this);
    const QString hint = QString::fromUtf8(kAmountEntryHint);
    edit->setToolTip(edit->toolTip().isEmpty() ? hint : edit->toolTip() + QStringLiteral("\n") + hint);
}

AmountEntry* AmountEntry::Attach(MaskEdit* edit) {
    if (App().switches.VED) return nullptr;
    return new AmountEntry(edit);
}

void AmountEntry::Zero(MaskEdit* edit) {
    ShowDigits(edit, std::string(static_cast<size_t>(edit->Mask().DigitSlots()), '0'));
}

bool AmountEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Navigation and shortcuts that are not characters pass (Tab moves the focus).
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter)
        return false;
    int code = 0;
    if (key->key() == Qt::Key_Escape) {
        code = kAmountEscape;
    } else if (key->key() == Qt::Key_Backspace) {
        code = kAmountBackspace;
    } else if (key->key() == Qt::Key_Delete) {
        // Select-all is tested before the modifier branch, which would otherwise turn Ctrl+A into
        // code 0.
        code = kAmountDelete;
    } else if (key->matches(QKeySequence::SelectAll)) {
        code = kAmountSelectAll;
    } else if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        code = 0;  // other shortcuts: not characters
    } else if (!key->text().isEmpty()) {
        code = key->text().front().unicode();
    }
    // An empty result leaves the text as it is, yet the key is still consumed.
    if (const std::optional<std::string> digits = AmountKey(DigitsOf(edit_), code)) ShowDigits(edit_, *digits);
    return true;  // everything else is discarded
}

}  // namespace orbidex
