#include "ui/grid_control.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>

#include "ui/text.h"

namespace ui {
namespace {

constexpr int kTwipsPerInch = 1440;

Qt::Alignment ToQtAlignment(short alignment) {
    if (alignment < GridControl::kLeftTop || alignment > GridControl::kRightBottom) {
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
    static constexpr Qt::AlignmentFlag kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                        Qt::AlignRight};
    static constexpr Qt::AlignmentFlag kVertical[] = {Qt::AlignTop, Qt::AlignVCenter,
                                                      Qt::AlignBottom};
    return kHorizontal[alignment / 3] | kVertical[alignment % 3];
}

}  // namespace

GridControl::GridControl(int rows, int columns, int fixedRows, int fixedColumns, QWidget* parent)
    : QTableWidget(rows, columns, parent), fixedRows_(fixedRows), fixedColumns_(fixedColumns) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    const QColor fixedBack = palette().color(QPalette::Button);
    const QColor fixedText = palette().color(QPalette::ButtonText);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            if (!IsDataCell(row, column)) {
                item->setBackground(fixedBack);
                item->setForeground(fixedText);
            }
            setItem(row, column, item);
        }
    }
    if (fixedRows < rows && fixedColumns < columns) setCurrentCell(fixedRows, fixedColumns);
}

bool GridControl::IsDataCell(int row, int column) const {
    return row >= fixedRows_ && row < rowCount() && column >= fixedColumns_ &&
           column < columnCount();
}

QTableWidgetItem* GridControl::CurrentItem() const { return item(currentRow(), currentColumn()); }

long GridControl::GetRow() const { return currentRow(); }

void GridControl::SetRow(long row) {
    const int column = currentColumn() >= 0 ? currentColumn() : fixedColumns_;
    if (IsDataCell(static_cast<int>(row), column)) setCurrentCell(static_cast<int>(row), column);
}

long GridControl::GetCol() const { return currentColumn(); }

void GridControl::SetCol(long column) {
    const int row = currentRow() >= 0 ? currentRow() : fixedRows_;
    if (IsDataCell(row, static_cast<int>(column))) setCurrentCell(row, static_cast<int>(column));
}

void GridControl::SetRedraw(bool redraw) { setUpdatesEnabled(redraw); }

void GridControl::SetCellBackColor(ColorRef colour) {
    if (QTableWidgetItem* cell = CurrentItem()) cell->setBackground(ToQColor(colour));
}

void GridControl::SetCellForeColor(ColorRef colour) {
    if (QTableWidgetItem* cell = CurrentItem()) cell->setForeground(ToQColor(colour));
}

ColorRef GridControl::CellBackColor(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? ToColorRef(cell->background().color()) : 0;
}

ColorRef GridControl::CellForeColor(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? ToColorRef(cell->foreground().color()) : 0;
}

void GridControl::SetColAlignment(long column, short alignment) {
    if (column < 0 || column >= columnCount()) return;
    const Qt::Alignment flags = ToQtAlignment(alignment);
    for (int row = 0; row < rowCount(); ++row) {
        item(row, static_cast<int>(column))->setTextAlignment(flags);
    }
}

void GridControl::SetColWidth(long column, long twips) {
    if (column < 0 || column >= columnCount() || twips < 0) return;
    setColumnWidth(static_cast<int>(column),
                   static_cast<int>(twips * logicalDpiX() / kTwipsPerInch));
}

std::string GridControl::GetTextMatrix(long row, long column) const {
    const QTableWidgetItem* cell = item(static_cast<int>(row), static_cast<int>(column));
    return cell != nullptr ? FromQt(cell->text()) : std::string();
}

void GridControl::SetTextMatrix(long row, long column, const std::string& text) {
    QTableWidgetItem* cell = item(static_cast<int>(row), static_cast<int>(column));
    if (cell == nullptr) return;
    // Most cells keep their text from one refresh to the next; an unchanged text costs nothing.
    const QString converted = ToQt(text);
    if (cell->text() != converted) cell->setText(converted);
}

void GridControl::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !IsDataCell(index.row(), index.column())) {
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void GridControl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !IsDataCell(index.row(), index.column())) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
    setCurrentCell(index.row(), index.column());
    emit CellDoubleClicked(index.row(), index.column());
}

}  // namespace ui
