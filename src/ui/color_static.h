#pragma once
// A static (or a read-only edit) whose text and background colours the program
// chooses at run time. Setting the colours does not repaint: the next painting
// of the control uses them, so callers invalidate the control when the change
// must show at once.

#include <QBrush>
#include <QPalette>

#include "ui/color.h"
#include "ui/subclassed_control.h"

namespace ui {

class CColorStatic : public ui::SubclassedControl {
    Q_OBJECT
  public:
    CColorStatic() = default;

    void SetColors(ui::ColorRef text, ui::ColorRef back);
    ui::ColorRef TextColour() const { return textColour_; }
    ui::ColorRef BackColour() const { return backColour_; }

    // Puts both colours into the palette the control paints with and returns
    // the brush of the background.
    QBrush CtlColor(QPalette& palette) const;

  protected:
    bool PaintControl(QPaintEvent* event) override;

  private:
    ui::ColorRef textColour_ = 0x000000;
    ui::ColorRef backColour_ = 0xFFFFFF;
};

}  // namespace ui
