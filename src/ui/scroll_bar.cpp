#include "ui/scroll_bar.h"

#include <algorithm>
#include <utility>

namespace ui {

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setTracking(false);
    setSingleStep(1);
    connect(this, &QAbstractSlider::actionTriggered, this, &ScrollBar::OnAction);
    connect(this, &QAbstractSlider::sliderReleased, this, &ScrollBar::OnReleased);
    connect(this, &QAbstractSlider::sliderMoved, this,
            [this](int position) { emit Scrolled(scroll_code::ThumbTrack, position); });
    connect(this, &QAbstractSlider::valueChanged, this, &ScrollBar::OnValueChanged);
}

void ScrollBar::SetScrollInfo(const ScrollInfo& info) {
    info_ = info;
    info_.page = std::max(0, info.page);
    const int last = std::max(info_.min, info_.max - std::max(info_.page, 1) + 1);
    info_.pos = std::clamp(info.pos, info_.min, last);
    // Moving the thumb under the user's mouse would pull it back on every move, and the release
    // would report where it was pulled to.
    if (isSliderDown()) {
        return;
    }
    Apply();
}

void ScrollBar::Apply() {
    const int last = std::max(info_.min, info_.max - std::max(info_.page, 1) + 1);
    const bool wasApplying = std::exchange(applying_, true);
    setRange(info_.min, last);
    setPageStep(std::max(info_.page, 1));
    setSliderPosition(info_.pos);
    setValue(info_.pos);
    applying_ = wasApplying;
}

void ScrollBar::SetScrollPos(int position) {
    ScrollInfo info = GetScrollInfo();
    info.pos = position;
    SetScrollInfo(info);
}

void ScrollBar::OnAction(int action) {
    int code = -1;
    switch (action) {
        case SliderSingleStepSub:
            code = scroll_code::LineUp;
            break;
        case SliderSingleStepAdd:
            code = scroll_code::LineDown;
            break;
        case SliderPageStepSub:
            code = scroll_code::PageUp;
            break;
        case SliderPageStepAdd:
            code = scroll_code::PageDown;
            break;
        case SliderToMinimum:
            code = scroll_code::Top;
            break;
        case SliderToMaximum:
            code = scroll_code::Bottom;
            break;
        case SliderMove:
            if (isSliderDown()) {
                return;  // reported by sliderMoved
            }
            // The wheel moves by lines; the release of the thumb was reported already.
            if (sliderPosition() != value()) {
                code = sliderPosition() < value() ? scroll_code::LineUp : scroll_code::LineDown;
            }
            break;
        default:
            break;
    }
    if (code < 0) {
        return;
    }
    // Undo Qt's own move: the window sets the position it wants.
    setSliderPosition(value());
    emit Scrolled(code, value());
}

void ScrollBar::OnReleased() { ReportThumbAt(sliderPosition()); }

// A value that no action reported: Qt's own "Scroll here" of the bar's context menu puts the
// thumb there directly. It is a thumb released at that position.
void ScrollBar::OnValueChanged(int value) {
    if (applying_ || value == info_.pos) {
        return;
    }
    ReportThumbAt(value);
}

void ScrollBar::ReportThumbAt(int position) {
    emit Scrolled(scroll_code::ThumbPosition, position);
    emit Scrolled(scroll_code::EndScroll, position);
    // A thumb the window did not move goes back where it was.
    Apply();
}

}  // namespace ui
