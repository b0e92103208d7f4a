#include "ui/color_static.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace ui {

void CColorStatic::SetColors(ui::ColorRef text, ui::ColorRef back) {
    textColour_ = text;
    backColour_ = back;
}

QBrush CColorStatic::CtlColor(QPalette& palette) const {
    const QColor text = ui::ToQColor(textColour_);
    const QBrush back(ui::ToQColor(backColour_));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
    }
    // A disabled control keeps the platform's grey text on the chosen background.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Window, back);
        palette.setBrush(group, QPalette::Base, back);
    }
    return back;
}

bool CColorStatic::PaintControl(QPaintEvent* event) {
    QWidget* control = Control();
    QPalette palette = control->palette();
    const QBrush back = CtlColor(palette);
    if (palette != control->palette()) {
        control->setPalette(palette);
    }
    // Statics paint no background of their own: the chosen one fills the whole area.
    QPainter painter(control);
    painter.fillRect(event->rect(), back);
    painter.end();
    return false;  // the control paints its text (an edit its frame too) in these colours
}

}  // namespace ui
