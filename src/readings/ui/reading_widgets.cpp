/*
 * Builds the widgets the reading screens have in common and converts or shows their values; each
 * widget belongs to the parent passed in.
 */
#include "readings/ui/reading_widgets.h"

#include "platform/dialogs.h"

namespace orbidex {

QDateEdit* PeriodDatePicker(QWidget* parent, const char* name) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    picker->setDateRange(QDate(2004, 1, 1), QDate(2030, 12, 31));
    picker->setDate(QDate(2004, 1, 1));
    picker->setCalendarPopup(true);
    // Starts disabled, so the screen that uses the picker has to enable it when its period
    // applies.
    picker->setEnabled(false);
    return picker;
}

QLabel* AttentionLabel(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("ATENÇÃO"), parent);
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

CalendarDate PickedDate(const QDateEdit* picker) {
    QDate date = picker->date();
    return {date.day(), date.month(), date.year()};
}

void ShowReadingMessage(const std::string& text, bool error) {
    // An empty text means there is nothing to tell, so callers can pass a reading's message on
    // without testing it.
    if (text.empty()) return;
    if (error) {
        ShowError(text);
    } else {
        ShowWarning(text, DialogIcon::Information);
    }
}

}  // namespace orbidex
