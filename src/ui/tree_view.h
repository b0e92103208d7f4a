#pragma once
// A tree of CP932 texts with buttons and lines, one column, no header. Items are
// the QTreeWidgetItem pointers; each can carry an integer of the caller's.
// The selection is a tree's: collapsing a node that holds the selected item
// selects the node, a right press only points at a node (for its menu) and
// Ctrl+click is a plain click.

#include <QTreeWidget>
#include <cstdint>
#include <string>

namespace ui {

using TreeItem = QTreeWidgetItem*;

class TreeView final : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TreeView(QWidget* parent = nullptr);

    // Appends an item under `parent` (nullptr: at root level) and returns it.
    TreeItem InsertItem(const std::string& text, TreeItem parent = nullptr);
    void DeleteAllItems();
    void SetItemText(TreeItem item, const std::string& text);
    std::string ItemText(TreeItem item) const;
    void SetItemData(TreeItem item, std::intptr_t value);
    std::intptr_t ItemData(TreeItem item) const;
    void SetItemBold(TreeItem item, bool bold);
    static bool IsItemBold(TreeItem item);
    // The selected item, or nullptr.
    TreeItem SelectedItem() const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

  private:
    void SelectCollapsedHolder(QTreeWidgetItem* collapsed);
};

}  // namespace ui
