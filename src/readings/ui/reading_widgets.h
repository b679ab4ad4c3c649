#pragma once
// Small pieces the reading screens share: the date pickers of a reading period, the
// "ATENÇÃO" heading, a date picker's value as a CalendarDate.
#include <QDateEdit>
#include <QLabel>

#include "readings/reading_request.h"

namespace orbidex {

// "dd/MM/yyyy", 01/01/2004 to 31/12/2030, starting at 01/01/2004, disabled.
QDateEdit* PeriodDatePicker(QWidget* parent, const char* name);
// "ATENÇÃO" in red, underlined.
QLabel* AttentionLabel(QWidget* parent);
CalendarDate PickedDate(const QDateEdit* picker);
// The screens' "Aviso"/"Erro" box for a reading's final message.
void ShowReadingMessage(const std::string& text, bool error);

}  // namespace orbidex
