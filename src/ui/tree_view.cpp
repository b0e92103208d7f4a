/*
 * Wraps QTreeWidget as a one-column item store: texts pass through the CP932 converters both ways,
 * the caller's integer and the bold font live in column 0's item data, and each accessor treats a
 * null item as a no-op or an empty result. The mouse and selection overrides narrow the widget to
 * one selection that behaves as a tree's does.
 */
#include "ui/tree_view.h"

#include <QMouseEvent>
#include <QVariant>

#include "ui/text.h"

namespace ui {
namespace {

// Stored as qlonglong, so any intptr_t value fits.
constexpr int kDataRole = Qt::UserRole + 1;

}  // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // Connected once here so every collapse, by the mouse or by code, checks the selection.
    connect(this, &QTreeWidget::itemCollapsed, this, &TreeView::SelectCollapsedHolder);
}

TreeItem TreeView::SelectedItem() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void TreeView::SelectCollapsedHolder(QTreeWidgetItem* collapsed) {
    // A hidden item cannot stay selected: the selection moves up to the node that hides it.
    for (QTreeWidgetItem* item = SelectedItem(); item != nullptr; item = item->parent()) {
        // Walking up from the selected item, finding the collapsed node as some ancestor's parent
        // means the selection lies inside it; the collapsed node itself being selected leaves the
        // selection as it is.
        if (item->parent() == collapsed) {
            setCurrentItem(collapsed);
            return;
        }
    }
}

void TreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The node under a right press is only pointed at for its menu; the selection stays.
        if ((focusPolicy() & Qt::ClickFocus) != 0) {
            // Focus is taken only where the policy lets clicks focus; the base press, which would
            // select, is skipped.
            setFocus(Qt::MouseFocusReason);
        }
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TreeView::mouseReleaseEvent(QMouseEvent* event) {
    // The release is swallowed as well, to match the press that never reached the base class.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

QItemSelectionModel::SelectionFlags TreeView::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, event);
    // A tree has one selected item and no Ctrl toggling: Ctrl+click selects as a click does.
    if ((command & (QItemSelectionModel::Toggle | QItemSelectionModel::Deselect)) != 0 &&
        index.isValid()) {
        command = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return command;
}

TreeItem TreeView::InsertItem(const std::string& text, TreeItem parent) {
    auto* item = new QTreeWidgetItem(QStringList{ToQt(text)});
    if (parent != nullptr) {
        parent->addChild(item);
    } else {
        addTopLevelItem(item);
    }
    return item;
}

// clear() deletes every item, so any TreeItem the caller still holds is invalid afterwards.
void TreeView::DeleteAllItems() { clear(); }

void TreeView::SetItemText(TreeItem item, const std::string& text) {
    if (item != nullptr) {
        item->setText(0, ToQt(text));
    }
}

std::string TreeView::ItemText(TreeItem item) const {
    return item != nullptr ? FromQt(item->text(0)) : std::string();
}

void TreeView::SetItemData(TreeItem item, std::intptr_t value) {
    if (item != nullptr) {
        item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(value));
    }
}

std::intptr_t TreeView::ItemData(TreeItem item) const {
    return item != nullptr ? static_cast<std::intptr_t>(item->data(0, kDataRole).toLongLong()) : 0;
}

void TreeView::SetItemBold(TreeItem item, bool bold) {
    if (item == nullptr) {
        return;
    }
    if (!bold) {
        // Removing the font role lets the item fall back to the tree's font instead of keeping a
        // non-bold copy.
        item->setData(0, Qt::FontRole, QVariant());
        return;
    }
    // A copy of the tree's font at this moment; a later font change of the tree does not reach
    // items already bold.
    QFont boldFont = font();
    boldFont.setBold(true);
    item->setData(0, Qt::FontRole, boldFont);
}

bool TreeView::IsItemBold(TreeItem item) {
    if (item == nullptr) {
        return false;
    }
    const QVariant itemFont = item->data(0, Qt::FontRole);
    return itemFont.isValid() && itemFont.value<QFont>().bold();
}

}  // namespace ui
