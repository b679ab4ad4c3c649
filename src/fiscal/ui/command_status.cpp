#include "fiscal/ui/command_status.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>

#include "link/error_report.h"

namespace orbidex {

CommandStatusLine::CommandStatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lbStatus"));
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Never widens its screen: a long error is cut here and read whole in its box.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(fontMetrics().height());
}

void CommandStatusLine::Begin() {
    // The last action's outcome no longer holds while the next one runs (its error box may be
    // up long before it ends).
    mark_ = LastCheckedReply().number;
    clear();
    setToolTip({});
}

void CommandStatusLine::End() {
    const CheckedReply last = LastCheckedReply();
    if (last.number == mark_) return;
    mark_ = last.number;
    const QString text =
        last.ok ? QStringLiteral("Comando aceito.") : QString::fromStdString(last.error);
    setText(text);
    setToolTip(text);
    setStyleSheet(last.ok ? QStringLiteral("color: #006000;") : QStringLiteral("color: #b00000;"));
}

void AppendBelow(QWidget* screen, QWidget* line) {
    QLayout* top = screen->layout();
    if (auto* box = qobject_cast<QBoxLayout*>(top)) {
        box->addWidget(line);
    } else if (auto* grid = qobject_cast<QGridLayout*>(top)) {
        grid->addWidget(line, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (auto* form = qobject_cast<QFormLayout*>(top)) {
        form->addRow(line);
    } else if (top) {
        top->addWidget(line);
    }
}

}  // namespace orbidex
