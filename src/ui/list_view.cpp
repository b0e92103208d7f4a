/*
 * Turns a QTableWidget into a report list: the constructor sets single full-row selection, no
 * editing, no grid, no row header and no Tab navigation, and the overrides adjust focus, Home/End
 * and type-ahead search. Each column insert or delete also edits alignments_ at the same index,
 * and SetItemText reads it to align a cell when it first creates it. Rows are inserted with their
 * first-column text, at a sorted place when sorted_ is set.
 */
#include "ui/list_view.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>

#include "ui/text.h"

namespace ui {
namespace {

// Anything but Right or Center, Left included, falls to the left-aligned default; every case
// centres vertically.
Qt::Alignment ToQtAlignment(ColumnAlignment alignment) {
    switch (alignment) {
        case ColumnAlignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case ColumnAlignment::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case ColumnAlignment::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

ListView::ListView(QWidget* parent) : QTableWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font's height plus 4 pixels, and the user cannot resize it.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setTabKeyNavigation(false);
}

void ListView::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    // The table makes its first row current on getting the focus; a report list with nothing
    // selected has no current row, so the first arrow key goes to the first row.
    if (SelectedRow() < 0 && currentIndex().isValid()) {
        selectionModel()->clearCurrentIndex();
    }
}

QModelIndex ListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (rowCount() > 0 && (cursorAction == MoveHome || cursorAction == MoveEnd)) {
        // Keeps the current column, or column 0 when no cell is current (currentColumn() is -1);
        // an empty list takes the table's own handling.
        const int column = std::max(currentColumn(), 0);
        return model()->index(cursorAction == MoveHome ? 0 : rowCount() - 1, column);
    }
    return QTableWidget::moveCursor(cursorAction, modifiers);
}

void ListView::keyboardSearch(const QString& search) {
    // The search runs down the column of the current cell; a report list finds rows by name.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != 0) {
        selectionModel()->setCurrentIndex(model()->index(current.row(), 0),
                                          QItemSelectionModel::NoUpdate);
    }
    QTableWidget::keyboardSearch(search);
}

int ListView::InsertColumn(int index, const std::string& title, int width,
                           ColumnAlignment alignment) {
    // Any out-of-range index, -1 included, appends the column at the end; the returned index is
    // where it went.
    if (index < 0 || index > columnCount()) {
        index = columnCount();
    }
    insertColumn(index);
    auto* header = new QTableWidgetItem(ToQt(title));
    header->setTextAlignment(ToQtAlignment(alignment));
    setHorizontalHeaderItem(index, header);
    setColumnWidth(index, width);
    // Must mirror insertColumn at the same index, or SetItemText would align new cells by a
    // neighbouring column's entry.
    alignments_.insert(alignments_.begin() + index, ToQtAlignment(alignment));
    return index;
}

void ListView::DeleteColumn(int index) {
    if (index < 0 || index >= columnCount()) {
        return;
    }
    removeColumn(index);
    alignments_.erase(alignments_.begin() + index);
}

void ListView::DeleteAllColumns() {
    while (columnCount() > 0) {
        DeleteColumn(0);
    }
}

int ListView::SortedRow(const std::string& text) const {
    int row = rowCount();
    // Walks back from the end past every row whose first-column text compares greater byte by
    // byte, so equal texts go after the ones already there; e.g. rows "a","c" and text "b": row
    // starts at 2, "c" > "b" gives 1, "a" is not greater, so it stays 1.
    while (row > 0 && ItemText(row - 1, 0) > text) {
        --row;
    }
    return row;
}

int ListView::InsertItem(int row, const std::string& text) {
    // In a sorted list the requested row is ignored.
    if (sorted_) {
        row = SortedRow(text);
    } else if (row < 0 || row > rowCount()) {
        row = rowCount();
    }
    insertRow(row);
    SetItemText(row, 0, text);
    return row;
}

void ListView::SetItemText(int row, int column, const std::string& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return;
    }
    QTableWidgetItem* cell = item(row, column);
    // A cell is created on its first text and takes its column's alignment then.
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        cell->setTextAlignment(alignments_[static_cast<std::size_t>(column)]);
        setItem(row, column, cell);
    }
    cell->setText(ToQt(text));
}

std::string ListView::ItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    // A cell never given a text reads as empty.
    return cell != nullptr ? FromQt(cell->text()) : std::string();
}

void ListView::DeleteAllItems() {
    // Emptying the list is no change of the selection for the window's logic.
    const QSignalBlocker blocker(this);
    clearSelection();
    setRowCount(0);
}

int ListView::SelectedRow() const {
    int first = -1;
    // Takes the smallest row among those selected, whatever order the model lists them in.
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first) {
            first = index.row();
        }
    }
    return first;
}

void ListView::SelectRow(int row) {
    // Out-of-range rows, -1 included, clear both the selection and the current index, so no row
    // looks current.
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        selectionModel()->clearCurrentIndex();
        return;
    }
    setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToItem(item(row, 0));
}

}  // namespace ui
