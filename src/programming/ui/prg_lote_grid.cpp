// The editor's string grid: cells by column and row, Enter moves on.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// ---- EditorGrid

EditorGrid::EditorGrid(const QString& name, int columns, int rows, QWidget* parent)
    : QTableWidget(rows, columns, parent) {
    setObjectName(name);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The scroll bar measures the rows in pixels: its thumb stands where the rows shown are.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row 0 holds the captions: shown in the header, which stays in view while the rows
    // scroll; the row itself stays (hidden) so that cells keep their numbers.
    QHeaderView* captions = horizontalHeader();
    captions->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    captions->setHighlightSections(false);
    captions->setSectionsClickable(false);
    captions->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    captions->setFixedHeight(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setFont(fixed);
            if (r == 0 || c == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            setItem(r, c, item);
        }
    for (int c = 0; c < columns; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem);
    if (rows > 0) setRowHidden(0, true);
}

QString EditorGrid::Cell(int column, int row) const {
    return item(row, column)->text();
}

void EditorGrid::SetCell(int column, int row, const QString& text) {
    item(row, column)->setText(text);
    if (row == 0) horizontalHeaderItem(column)->setText(text);
}

void EditorGrid::keyPressEvent(QKeyEvent* event) {
    if (keyHook && state() != QAbstractItemView::EditingState &&
        keyHook(currentRow(), currentColumn(), event)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace orbidex
