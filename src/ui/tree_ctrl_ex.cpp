/*
 * Keeps each item's text colour in the item's own data under a private role; a delegate installed
 * when the tree is taken over reads it back at paint time and recolours the text.
 */
#include "ui/tree_ctrl_ex.h"

#include <QStyledItemDelegate>
#include <QVariant>

namespace ui {
namespace {

// One above the role TreeView uses for the caller's integer, so the colour and that integer never
// overwrite each other.
constexpr int kItemColourRole = Qt::UserRole + 2;

class ColourItemDelegate final : public QStyledItemDelegate {
  public:
    explicit ColourItemDelegate(QWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(kItemColourRole);
        if (!colour.isValid()) {
            return;  // items without a colour look as the tree draws them
        }
        if ((option->state & QStyle::State_Selected) != 0 && tree_->hasFocus()) {
            return;  // the selection colours of the focused tree
        }
        // Without the focus the selected state is dropped, so a selected coloured item paints like
        // any unselected one.
        option->state &= ~QStyle::State_Selected;
        const auto value = static_cast<ui::ColorRef>(colour.toUInt());
        // The kWindowTextColour value stands for the palette's own text colour rather than a
        // literal colour.
        const QColor text = value == CTreeCtrlEx::kWindowTextColour
                                ? option->palette.color(QPalette::Text)
                                : ui::ToQColor(value);
        // Set in both groups so the colour holds whether or not the window is active.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Text, text);
        }
        option->backgroundBrush = option->palette.brush(QPalette::Base);
    }

  private:
    QWidget* tree_;
};

}  // namespace

ui::TreeView* CTreeCtrlEx::Tree() const { return qobject_cast<ui::TreeView*>(Control()); }

void CTreeCtrlEx::SetItemColor(ui::TreeItem item, ui::ColorRef colour) {
    if (item != nullptr) {
        item->setData(0, kItemColourRole, QVariant::fromValue<uint>(colour));
    }
}

// Only 1 or 0 comes back.
int CTreeCtrlEx::GetItemBold(ui::TreeItem item) const {
    return ui::TreeView::IsItemBold(item) ? 1 : 0;
}

void CTreeCtrlEx::PreSubclassWindow() {
    if (ui::TreeView* tree = Tree()) {
        // The delegate's parent is the tree, so it goes away with the tree.
        tree->setItemDelegate(new ColourItemDelegate(tree));
    }
}

}  // namespace ui
