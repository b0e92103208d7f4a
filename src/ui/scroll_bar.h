#pragma once
// A scroll bar that moves only when its window says so: every user action is
// reported as a scroll code with a position, and the window answers by setting
// the new position, as the windows' logic expects. While the user drags the
// thumb it stays under the mouse: what the window sets meanwhile shows once the
// thumb is let go, so the release reports where the user put it.

#include <QScrollBar>

namespace ui {

// A range of positions min..max of which `page` are visible at once; the
// thumb reaches max - page + 1 at most.
struct ScrollInfo {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
};

namespace scroll_code {
enum : int {
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,  // the thumb was released at the position given
    ThumbTrack = 5,     // the thumb is being dragged
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
};
}  // namespace scroll_code

class ScrollBar final : public QScrollBar {
    Q_OBJECT
  public:
    ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetScrollInfo(const ScrollInfo& info);
    // What the window set last (also while the thumb is dragged).
    ScrollInfo GetScrollInfo() const { return info_; }
    void SetScrollPos(int position);
    int ScrollPos() const { return info_.pos; }

  signals:
    void Scrolled(int code, int position);

  private:
    // Shows info_ on the bar.
    void Apply();
    void OnAction(int action);
    void OnReleased();
    void OnValueChanged(int value);
    // Reports the thumb put at `position` and the end of the scroll, then shows what the window
    // answered (or where the bar was, when it did not answer).
    void ReportThumbAt(int position);

    ScrollInfo info_;
    // True while Apply() changes the bar, so its own changes are not taken for the user's.
    bool applying_ = false;
};

}  // namespace ui
