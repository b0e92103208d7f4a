/*
 * Gives screen readers a table view of GridControl. The table's children are every cell, header
 * cells included, in row-major order; its table interface counts only data cells, offset past the
 * fixed rows and columns. Each cell interface is registered with QAccessible the first time it is
 * asked for. Its id is kept in a vector, so the same cell always yields the same interface, and
 * the table deletes those ids when it is destroyed. Cells read their text, rectangle and focus
 * from the grid on every query. InstallGridAccessibility registers the factory that creates the
 * table for each grid.
 */
#include "ui/grid_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

#include "ui/grid_control.h"
#include "ui/text.h"

namespace ui {
namespace {

// Declared early so the cell's header methods, defined after the table, can reach the table's
// shared cells.
class GridAccessible;

GridAccessible* TableOf(GridControl* grid);

// One cell of the grid. Data cells are table cells; fixed cells are the headers of the row or
// column they head.
class GridCellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    GridCellAccessible(GridControl* grid, int row, int column)
        : grid_(grid), row_(row), column_(column) {}

    bool isValid() const override {
        // The QPointer becomes null once the grid is destroyed, so a cell that outlives its grid
        // reports itself invalid.
        return grid_ != nullptr && row_ < grid_->Rows() && column_ < grid_->Columns();
    }
    // Cells are not QObjects, so there is no object to return.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return grid_ != nullptr ? grid_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // The grid's own interface, which the installed factory makes a GridAccessible.
        return QAccessible::queryAccessibleInterface(grid_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        // Only Name and Value carry the cell's text; any other kind, or an invalid cell, gives an
        // empty string.
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Value)) return {};
        return ToQt(grid_->GetTextMatrix(row_, column_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect cell = grid_->CellRect(row_, column_);
        // CellRect is in widget coordinates; accessibility wants screen coordinates.
        return {grid_->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override {
        // Fixed rows are checked first, so a corner cell that lies in both a fixed row and a fixed
        // column is a ColumnHeader.
        if (row_ < grid_->FixedRows()) return QAccessible::ColumnHeader;
        if (column_ < grid_->FixedColumns()) return QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !grid_->isVisible();
        if (IsData()) {
            state.focusable = true;
            // A cell counts as focused only when the grid has focus and this cell is the grid's
            // current cell.
            state.focused =
                grid_->hasFocus() && grid_->GetRow() == row_ && grid_->GetCol() == column_;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only valid data cells offer the table-cell interface; header cells are plain interfaces.
        if (type == QAccessible::TableCellInterface && isValid() && IsData()) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    // Indices are within the data area: grid row 3 with 1 fixed row is table row 2.
    int columnIndex() const override { return column_ - grid_->FixedColumns(); }
    int rowIndex() const override { return row_ - grid_->FixedRows(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    bool IsData() const { return grid_->IsDataCell(row_, column_); }

    QPointer<GridControl> grid_;
    int row_;
    int column_;
};

// The grid as a table. Cell interfaces are made when first asked for and kept, so a cell keeps
// its identity for the listener; they go with the grid.
class GridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    // One slot per grid cell, sized from the grid's counts at creation; 0 means the interface has
    // not been made yet.
    explicit GridAccessible(GridControl* grid)
        : QAccessibleWidget(grid, QAccessible::Table),
          cells_(static_cast<std::size_t>(grid->Rows() * grid->Columns()), 0) {}
    // Each registered cell interface is deleted through its id; slots still 0 were never made.
    ~GridAccessible() override {
        for (const QAccessible::Id id : cells_) {
            if (id != 0) QAccessible::deleteAccessibleInterface(id);
        }
    }

    // The cell at a row and column of the grid (fixed ones included).
    QAccessibleInterface* Cell(int row, int column) const {
        GridControl* grid = Grid();
        if (row < 0 || row >= grid->Rows() || column < 0 || column >= grid->Columns()) {
            return nullptr;
        }
        // Row-major slot, in the same order as the child indices.
        QAccessible::Id& id = cells_[static_cast<std::size_t>(row * grid->Columns() + column)];
        if (id == 0) {
            // Registering gives an id. The interface then lives until the destructor deletes it,
            // which is how a cell keeps its identity for listeners.
            id =
                QAccessible::registerAccessibleInterface(new GridCellAccessible(grid, row, column));
        }
        return QAccessible::accessibleInterface(id);
    }

    // QAccessibleInterface
    int childCount() const override { return static_cast<int>(cells_.size()); }
    // Child index to grid cell: with 3 columns, index 7 is row 2, column 1. The check for zero
    // columns avoids dividing by zero.
    QAccessibleInterface* child(int index) const override {
        const int columns = Grid()->Columns();
        if (index < 0 || index >= childCount() || columns == 0) return nullptr;
        return Cell(index / columns, index % columns);
    }
    // Only cells already made are compared; a cell never made cannot be the interface passed in.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t index = 0; index < cells_.size(); ++index) {
            if (cells_[index] != 0 && QAccessible::accessibleInterface(cells_[index]) == child) {
                return static_cast<int>(index);
            }
        }
        return -1;
    }
    // CellAt gives -1, -1 outside the cells, and Cell turns that into nullptr.
    QAccessibleInterface* childAt(int x, int y) const override {
        GridControl* grid = Grid();
        const auto [row, column] = grid->CellAt(grid->mapFromGlobal(QPoint(x, y)));
        return Cell(row, column);
    }
    QAccessibleInterface* focusChild() const override {
        GridControl* grid = Grid();
        if (!grid->hasFocus()) return nullptr;
        // With no current cell the grid reports -1, and Cell then returns nullptr.
        return Cell(static_cast<int>(grid->GetRow()), static_cast<int>(grid->GetCol()));
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface, in the data cells' rows and columns
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
        // With 1 fixed row and 1 fixed column, cellAt(0, 0) is grid cell (1, 1).
        return Cell(row + Grid()->FixedRows(), column + Grid()->FixedColumns());
    }
    int columnCount() const override { return Grid()->Columns() - Grid()->FixedColumns(); }
    int rowCount() const override { return Grid()->Rows() - Grid()->FixedRows(); }
    QString columnDescription(int column) const override {
        const GridControl* grid = Grid();
        if (grid->FixedRows() == 0 || column < 0 || column >= columnCount()) return {};
        // The column's description is the text of the last fixed row, the header nearest the data.
        // With no fixed rows it is empty.
        return ToQt(grid->GetTextMatrix(grid->FixedRows() - 1, column + grid->FixedColumns()));
    }
    QString rowDescription(int row) const override {
        const GridControl* grid = Grid();
        if (grid->FixedColumns() == 0 || row < 0 || row >= rowCount()) return {};
        // The row's description is the text of the last fixed column. With no fixed columns it is
        // empty.
        return ToQt(grid->GetTextMatrix(row + grid->FixedRows(), grid->FixedColumns() - 1));
    }
    // The grid has a current cell but no selection.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The cells read the grid when asked: a change leaves nothing stale here.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

  private:
    // widget() is the grid given to the constructor; the factory creates this class only for a
    // GridControl.
    GridControl* Grid() const { return static_cast<GridControl*>(widget()); }

    // Mutable because the const Cell fills the slots lazily.
    mutable std::vector<QAccessible::Id> cells_;
};

// The cast holds when the grid's interface came from MakeGridAccessible.
GridAccessible* TableOf(GridControl* grid) {
    return grid != nullptr
               ? static_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(grid))
               : nullptr;
}

// Every fixed row of this cell's column, from the top down.
QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
    QList<QAccessibleInterface*> headers;
    if (GridAccessible* table = TableOf(grid_)) {
        for (int row = 0; row < grid_->FixedRows(); ++row)
            headers.append(table->Cell(row, column_));
    }
    return headers;
}

// Every fixed column of this cell's row, from left to right.
QList<QAccessibleInterface*> GridCellAccessible::rowHeaderCells() const {
    QList<QAccessibleInterface*> headers;
    if (GridAccessible* table = TableOf(grid_)) {
        for (int column = 0; column < grid_->FixedColumns(); ++column) {
            headers.append(table->Cell(row_, column));
        }
    }
    return headers;
}

QAccessibleInterface* MakeGridAccessible(const QString& className, QObject* object) {
    // Only the GridControl class name gets an interface; every other name gets nullptr, leaving
    // the object to other factories.
    if (className == QLatin1String(GridControl::staticMetaObject.className())) {
        if (auto* grid = qobject_cast<GridControl*>(object)) return new GridAccessible(grid);
    }
    return nullptr;
}

}  // namespace

void InstallGridAccessibility() {
    // The static's initializer runs once, so later calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(&MakeGridAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace ui
