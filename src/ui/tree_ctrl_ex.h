#pragma once
// A tree that draws chosen items in a text colour of their own (bold items stay
// bold). The colour lives in the item, so it dies with the item: an item made
// later never inherits the colour of a deleted one. A selected item shows the
// tree's selection colours only while the tree has the focus; otherwise it is
// drawn in its own colour on the window background like the others.

#include "ui/color.h"
#include "ui/subclassed_control.h"
#include "ui/tree_view.h"

namespace ui {

class CTreeCtrlEx : public ui::SubclassedControl {
    Q_OBJECT
  public:
    // Drawn in the window-text colour of the system.
    static constexpr ui::ColorRef kWindowTextColour = 0xFFFFFFFF;

    CTreeCtrlEx() = default;

    ui::TreeView* Tree() const;

    // Gives `item` its own text colour; calling it again replaces the colour.
    void SetItemColor(ui::TreeItem item, ui::ColorRef colour);
    // Non-zero when the item is bold.
    int GetItemBold(ui::TreeItem item) const;

  protected:
    void PreSubclassWindow() override;
};

}  // namespace ui
