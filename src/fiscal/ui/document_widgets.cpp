/*
 * Helpers that fill lists, prepare and limit memo text, and tie a check box to its bitmap digit.
 * PromoBitmapControls stores no value of its own; Bitmap() reads both widgets at the moment of the
 * call.
 */
#include "fiscal/ui/document_widgets.h"

#include "fiscal/documents.h"
#include "platform/encoding.h"

namespace orbidex {

void FillCombo(QComboBox* combo, const std::vector<ConsoleEntry>& list) {
    combo->clear();
    for (const ConsoleEntry& entry : list) combo->addItem(QString::fromStdString(entry.text));
    // Adding to an empty combo box selects its first item, so the selection has to be removed
    // explicitly.
    combo->setCurrentIndex(-1);
}

std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
    // Calls the overload for strings, not itself; the UTF-8 text is split first and each line
    // converted afterwards.
    std::vector<std::string> lines = MemoLines(memo->toPlainText().toStdString());
    for (std::string& line : lines) line = ToWire(line);
    return lines;
}

void LimitMemo(QPlainTextEdit* memo, int maxCharacters) {
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxCharacters] {
        const QString text = memo->toPlainText();
        // setPlainText() below emits textChanged again; this check ends that second pass.
        if (text.size() <= maxCharacters) return;
        memo->setPlainText(text.left(maxCharacters));
        memo->moveCursor(QTextCursor::End);
    });
}

PromoBitmapControls::PromoBitmapControls(QCheckBox* check, MaskEdit* digit)
    : QObject(check), check_(check), digit_(digit) {
    digit_->SetText(QStringLiteral("1"));
    digit_->setEnabled(false);
    connect(check_, &QCheckBox::toggled, digit_, &QWidget::setEnabled);
    connect(digit_, &QLineEdit::editingFinished, this, [this] {
        const int value = digit_->Text().trimmed().toInt();
        if (value < 1 || value > 5) digit_->SetText(QStringLiteral("1"));
    });
}

void PromoBitmapControls::Apply(bool available) {
    check_->setChecked(false);
    check_->setEnabled(available);
    // Needed because toggled is not emitted when the box was already unticked.
    digit_->setEnabled(false);
}

int PromoBitmapControls::Bitmap() const {
    if (!check_->isChecked()) return 0;
    const int value = digit_->Text().trimmed().toInt();
    // Repeats the fallback for a digit read before the field was left: 7 gives 1.
    return value >= 1 && value <= 5 ? value : 1;
}

}  // namespace orbidex
