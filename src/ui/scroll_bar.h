#pragma once
// A scroll bar that moves only when its window says so: every user action is
// reported as a scroll code with a position, and the window answers by setting
// the new position, as the windows' logic expects.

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
    ScrollInfo GetScrollInfo() const;
    void SetScrollPos(int position);
    int ScrollPos() const { return value(); }

  signals:
    void Scrolled(int code, int position);

  private:
    void OnAction(int action);
    void OnReleased();

    ScrollInfo info_;
};

}  // namespace ui
