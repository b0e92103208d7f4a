/*
 * A proxy style that draws an unfocused line edit's frame as a plain one-pixel outline in the
 * window colour darkened, with the base colour filling its panel; focused line edits and every
 * other element are drawn by the wrapped style. The outline colour is computed once per window
 * colour and kept.
 */
#include "ui/plain_frame_style.h"

#include <QPainter>
#include <QStyleOption>

namespace ui {
namespace {

// The style's own frame colour: the window colour, darkened.
constexpr int kOutlineDarkness = 140;

}  // namespace

PlainFrameStyle::PlainFrameStyle() = default;

const QColor& PlainFrameStyle::OutlineFor(const QColor& window) const {
    // An invalid outline_ marks the first call; a palette with a different window colour
    // recomputes it.
    if (window != window_ || !outline_.isValid()) {
        window_ = window;
        outline_ = window.darker(kOutlineDarkness);
    }
    return outline_;
}

void PlainFrameStyle::DrawFrame(const QStyleOption& option, QPainter& painter) const {
    const QRect& frame = option.rect;
    const QColor& outline = OutlineFor(option.palette.color(QPalette::Window));
    // Top and bottom rows span the full width; the side columns skip those two rows so each corner
    // is painted once.
    painter.fillRect(frame.left(), frame.top(), frame.width(), 1, outline);
    painter.fillRect(frame.left(), frame.bottom(), frame.width(), 1, outline);
    painter.fillRect(frame.left(), frame.top() + 1, 1, frame.height() - 2, outline);
    painter.fillRect(frame.right(), frame.top() + 1, 1, frame.height() - 2, outline);
}

void PlainFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    const bool focused = (option->state & State_HasFocus) != 0;
    if (focused || (element != PE_PanelLineEdit && element != PE_FrameLineEdit)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (element == PE_FrameLineEdit) {
        DrawFrame(*option, *painter);
        return;
    }
    // The panel: the base colour over the whole rectangle, the frame around it when it has one.
    painter->fillRect(option->rect, option->palette.base());
    const auto* panel = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (panel != nullptr && panel->lineWidth > 0) DrawFrame(*option, *painter);
}

}  // namespace ui
