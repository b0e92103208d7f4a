#pragma once
// A report list: columns with titles, widths in pixels and alignment, rows of
// CP932 texts, single full-row selection that stays visible without the focus.
// A sorted list places each new row by the CP932 bytes of its first column.
// Changing the selection by program raises the selection notification, as
// the item-changed notification of the platform's list did.
// The keyboard is a report list's, not a table's: Tab and Shift+Tab leave the
// list, Home and End go to the first and the last row, a list with nothing
// selected starts from the first row, and typing searches the first column.
// No row looks current while none is selected.

#include <QTableWidget>
#include <string>
#include <vector>

namespace ui {

enum class ColumnAlignment { Left, Right, Center };

class ListView final : public QTableWidget {
    Q_OBJECT
  public:
    explicit ListView(QWidget* parent = nullptr);

    void SetSorted(bool sorted) { sorted_ = sorted; }

    int InsertColumn(int index, const std::string& title, int width,
                     ColumnAlignment alignment = ColumnAlignment::Left);
    void DeleteColumn(int index);
    void DeleteAllColumns();
    int ColumnCount() const { return columnCount(); }

    // Inserts a row with `text` in column 0 at `row`, or at its sorted place in
    // a sorted list; returns the row it went to.
    int InsertItem(int row, const std::string& text);
    void SetItemText(int row, int column, const std::string& text);
    std::string ItemText(int row, int column) const;
    void DeleteAllItems();
    int ItemCount() const { return rowCount(); }

    // The first selected row, or -1.
    int SelectedRow() const;
    // Selects `row` alone and makes it the focused row; -1 clears the selection.
    void SelectRow(int row);

    void keyboardSearch(const QString& search) override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

  private:
    int SortedRow(const std::string& text) const;

    bool sorted_ = false;
    std::vector<Qt::Alignment> alignments_;
};

}  // namespace ui
