#pragma once
// Push buttons that show a state by their face colour. COwnerDrawButton takes
// over a push button of a dialog and makes it owner-drawn (the second click of
// a quick double-click is no click of its own); CColorButton draws
// it: a raised or pushed frame, a face in its own background colour, the
// caption centred in its own text colour (embossed when disabled) and the
// focus rectangle.

#include <QRect>
#include <string>

#include "ui/color.h"
#include "ui/subclassed_control.h"

class QPainter;
class QPushButton;

namespace ui {

namespace draw_action {
enum : unsigned { DrawEntire = 0x1, Select = 0x2, Focus = 0x4 };
}  // namespace draw_action

namespace draw_state {
enum : unsigned { Selected = 0x1, Disabled = 0x4, Focus = 0x10 };
}  // namespace draw_state

// One painting of an owner-drawn control: where to draw, why and in what state.
struct DrawItemRecord {
    QPainter* painter = nullptr;
    QRect itemRect;
    unsigned action = draw_action::DrawEntire;
    unsigned state = 0;
};

}  // namespace ui

class COwnerDrawButton : public ui::SubclassedControl {
    Q_OBJECT
  public:
    COwnerDrawButton() = default;

    QPushButton* Button() const;
    // Paints the whole button; the button paints nothing itself.
    virtual void DrawItem(const ui::DrawItemRecord& record);

  protected:
    void PreSubclassWindow() override;
    bool PaintControl(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The release that ends a swallowed double-click is swallowed too.
    bool swallowRelease_ = false;
};

class CColorButton : public COwnerDrawButton {
    Q_OBJECT
  public:
    // Starts in the platform's colours of button text and button face.
    CColorButton();

    // Stores both colours and, when the button exists, repaints it (no erasing first).
    // The colours may be set before the button is taken over.
    void SetColors(ui::ColorRef text, ui::ColorRef back);
    ui::ColorRef TextColour() const { return textColour_; }
    ui::ColorRef BackColour() const { return backColour_; }
    // The face of the last full drawing; the focus rectangle lies just inside it.
    QRect FaceRect() const { return faceRect_; }

    void DrawItem(const ui::DrawItemRecord& record) override;

  protected:
    virtual void ApplyTextColour(QPainter& painter);
    virtual std::string GetButtonText() const;  // CP932
    virtual void DrawButtonText(QPainter& painter, const QRect& rect,
                                const ui::DrawItemRecord& record);

  private:
    void DrawFace(QPainter& painter, QRect rect, bool pushed, const ui::DrawItemRecord& record);

    ui::ColorRef textColour_;
    ui::ColorRef backColour_;
    QRect faceRect_;
};
