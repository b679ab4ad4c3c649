#pragma once
// Small pieces the document screens share: lists from ConsoleTables, memo lines for the
// wire, memo length limits and the promotional bitmap controls.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "fiscal/console_tables.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

// Replaces the items of `combo` with the texts of `list` (nothing selected).
void FillCombo(QComboBox* combo, const std::vector<ConsoleEntry>& list);

// The memo's lines as the printer takes them (Windows-1252), a trailing line break not
// counting as a line; none for an empty memo (MemoLines of fiscal/documents.h).
std::vector<std::string> MemoLines(const QPlainTextEdit* memo);

// Keeps the memo at most `maxCharacters` characters (what is typed beyond is dropped).
void LimitMemo(QPlainTextEdit* memo, int maxCharacters);

// "Bitmap Promocional": the digit follows the check box, and a digit outside 1 to 5 goes back
// to "1" when the field is left. Apply() is the console's availability rule at showing.
class PromoBitmapControls : public QObject {
    Q_OBJECT
  public:
    PromoBitmapControls(QCheckBox* check, MaskEdit* digit);
    // Available: enabled and unticked; otherwise disabled and unticked.
    void Apply(bool available);
    // The bitmap digit to send: 0 unless ticked.
    int Bitmap() const;

  private:
    QCheckBox* check_;
    MaskEdit* digit_;
};

}  // namespace orbidex
