/*
 * Paints push buttons entirely by program code. COwnerDrawButton sets the OwnerDraw style flag and
 * an opaque paint attribute when it takes a button over. At each paint it builds a DrawItemRecord
 * for the whole button and its down, disabled and focus state, and passes it to the virtual
 * DrawItem. Its event filter turns a left double-click and the release after it into nothing.
 * CColorButton's DrawItem draws the frame, fills the inner face with its own colour, remembers
 * that face, centres the caption on it, and then XORs a dotted focus rectangle just inside the
 * face.
 */
#include "ui/color_button.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

#include "ui/controls.h"
#include "ui/text.h"

using ui::DrawItemRecord;
namespace draw_action = ui::draw_action;
namespace draw_state = ui::draw_state;

namespace {

// Width of the raised or pushed frame of a push button.
constexpr int kFrameWidth = 2;
// The system's border width, by which the focus rectangle lies inside the face.
constexpr int kBorderWidth = 1;

// Builds the draw_state bits from the live button: a pressed, focused, enabled button gives
// Selected | Focus, 0x11.
unsigned CurrentState(const QPushButton& button) {
    unsigned state = 0;
    if (button.isDown()) {
        state |= draw_state::Selected;
    }
    if (!button.isEnabled()) {
        state |= draw_state::Disabled;
    }
    if (button.hasFocus()) {
        state |= draw_state::Focus;
    }
    return state;
}

// A dotted rectangle that inverts what lies under it, so drawing it twice removes it.
void DrawFocusRect(QPainter& painter, const QRect& rect) {
    // Saving and restoring keeps the XOR mode, pen and brush from reaching whatever the painter
    // draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // XOR with white inverts each pixel it touches, so the same rectangle drawn a second time
    // restores the pixels beneath it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 0);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A zero-width pen outline reaches one pixel past the right and bottom edges of a rectangle;
    // shrinking by one keeps the dots inside `rect`.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace

// Null when the control that was taken over is not a QPushButton; callers check for this.
QPushButton* COwnerDrawButton::Button() const { return qobject_cast<QPushButton*>(Control()); }

// The base class draws nothing; a subclass such as CColorButton supplies the drawing.
void COwnerDrawButton::DrawItem(const DrawItemRecord&) {}

void COwnerDrawButton::PreSubclassWindow() {
    QWidget* button = Control();
    const ui::StyleFlags style = ui::ControlStyle(button);
    // The flag is added only when it is missing, and every other style bit is kept.
    if ((style & ui::style::OwnerDraw) == 0) {
        ui::SetControlStyle(button, style | ui::style::OwnerDraw);
    }
    // The drawing covers every pixel: nothing needs erasing before it.
    button->setAttribute(Qt::WA_OpaquePaintEvent);
}

// Returns false when there is no push button or its OwnerDraw flag has since been cleared, so the
// control paints itself. Otherwise the whole button is handed to DrawItem as one DrawEntire
// record.
bool COwnerDrawButton::PaintControl(QPaintEvent*) {
    QPushButton* button = Button();
    if (button == nullptr || (ui::ControlStyle(button) & ui::style::OwnerDraw) == 0) {
        return false;
    }
    QPainter painter(button);
    DrawItemRecord record;
    record.painter = &painter;
    record.itemRect = button->rect();
    record.action = draw_action::DrawEntire;
    record.state = CurrentState(*button);
    DrawItem(record);
    return true;
}

bool COwnerDrawButton::eventFilter(QObject* watched, QEvent* event) {
    QPushButton* button = Button();
    const QEvent::Type type = event->type();
    const bool mouseButton = type == QEvent::MouseButtonPress ||
                             type == QEvent::MouseButtonRelease ||
                             type == QEvent::MouseButtonDblClick;
    // Events other than mouse button events, and events for other objects, go straight to the base
    // filter.
    if (button == nullptr || watched != button || !mouseButton) {
        return ui::SubclassedControl::eventFilter(watched, event);
    }
    // An owner-drawn button reports the second click of a double-click as a double-click,
    // which no click handler takes: a quick double-click is one click, not two.
    const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    // A left double-click is eaten: the button is lifted and repainted, and the release that
    // follows is marked to be eaten as well, so the second press gives no clicked signal.
    if (type == QEvent::MouseButtonDblClick && left) {
        swallowRelease_ = true;
        button->setDown(false);
        button->update();
        return true;
    }
    // Eats the release that ends the double-click and clears the mark, so the next click works
    // normally.
    if (type == QEvent::MouseButtonRelease && swallowRelease_ && left) {
        swallowRelease_ = false;
        return true;
    }
    // A fresh press clears any mark left behind, so a stale mark cannot eat the release of a later
    // ordinary click.
    if (type == QEvent::MouseButtonPress) {
        swallowRelease_ = false;
    }
    return ui::SubclassedControl::eventFilter(watched, event);
}

CColorButton::CColorButton() {
    // The colours are read once, from the QPushButton class palette at construction; later palette
    // changes are not followed.
    const QPalette palette = QApplication::palette("QPushButton");
    textColour_ = ui::ToColorRef(palette.color(QPalette::ButtonText));
    backColour_ = ui::ToColorRef(palette.color(QPalette::Button));
}

void CColorButton::SetColors(ui::ColorRef text, ui::ColorRef back) {
    textColour_ = text;
    backColour_ = back;
    Invalidate();
}

void CColorButton::DrawItem(const DrawItemRecord& record) {
    QPainter& painter = *record.painter;
    painter.save();
    ApplyTextColour(painter);
    // The face is drawn for DrawEntire or Select, and drawn pushed when the state has Selected.
    if ((record.action & (draw_action::DrawEntire | draw_action::Select)) != 0) {
        DrawFace(painter, record.itemRect, (record.state & draw_state::Selected) != 0, record);
    }
    // The focus rectangle uses faceRect_ from the last face drawn. A Focus-only action therefore
    // draws it over the existing face, where the XOR toggles it.
    if ((record.action & draw_action::Focus) != 0 || (record.state & draw_state::Focus) != 0) {
        DrawFocusRect(painter,
                      faceRect_.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth));
    }
    painter.restore();
}

void CColorButton::DrawFace(QPainter& painter, QRect rect, bool pushed,
                            const DrawItemRecord& record) {
    const QPalette& palette = Control()->palette();
    // The whole area is filled first because qDrawWinButton is given no fill and the paint is
    // opaque, so no background is erased before it.
    painter.fillRect(rect, palette.button());
    qDrawWinButton(&painter, rect, palette, pushed, nullptr);
    // For an 80x24 button the face is (3,3) 74x18 after the two-pixel frame and one-pixel gap;
    // when pushed it becomes (4,4). The focus rectangle then lies at (5,5) 72x16.
    rect.adjust(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
    rect.adjust(1, 1, -1, -1);
    if (pushed) {
        // A pushed face moves one pixel down and right; the one-pixel gap inside the frame keeps
        // it off the frame.
        rect.translate(1, 1);
    }
    painter.fillRect(rect, ui::ToQColor(backColour_));
    // Remembered so that focus drawing and FaceRect use the face of the last full drawing.
    faceRect_ = rect;
    DrawButtonText(painter, rect, record);
}

void CColorButton::ApplyTextColour(QPainter& painter) { painter.setPen(ui::ToQColor(textColour_)); }

std::string CColorButton::GetButtonText() const { return ui::ControlText(Control()); }

void CColorButton::DrawButtonText(QPainter& painter, const QRect& rect,
                                  const DrawItemRecord& record) {
    const std::string caption = GetButtonText();
    // An empty caption draws nothing, also when the button is disabled.
    if (caption.empty()) {
        return;
    }
    const QString text = ui::ToQt(caption);
    painter.setFont(Control()->font());
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    // Centred; the halves are cut toward zero.
    const int x = rect.left() + (rect.width() - width) / 2;
    const int y = rect.top() + (rect.height() - height) / 2;
    // The rectangle already has the text's exact size, so top-left alignment places the text at
    // (x, y).
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    if ((record.state & draw_state::Disabled) != 0) {
        // Embossed: a light copy one pixel down and right under a shadow-coloured one,
        // both without smoothing so the light edge stays visible.
        QFont crisp = painter.font();
        crisp.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(crisp);
        const QPalette& palette = Control()->palette();
        painter.setPen(palette.color(QPalette::Light));
        // The light copy goes first, so the dark copy drawn next at (x, y) covers all of it except
        // its lower-right edge.
        painter.drawText(QRect(x + 1, y + 1, width, height), flags, text);
        painter.setPen(palette.color(QPalette::Dark));
    }
    painter.drawText(QRect(x, y, width, height), flags, text);
}
