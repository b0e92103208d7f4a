#include "ui/wait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace ui {
namespace {

// How often the wait looks at the worker's flag.
constexpr int kPollMilliseconds = 10;

bool IsInputOrClose(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// How many WaitForWorker calls are running (one inside another when a timer of a wait starts
// another). Only the window's thread waits, and only it asks.
int waitsInProgress = 0;

class WaitCounter {
  public:
    WaitCounter() { ++waitsInProgress; }
    ~WaitCounter() { --waitsInProgress; }
    WaitCounter(const WaitCounter&) = delete;
    WaitCounter& operator=(const WaitCounter&) = delete;
};

// Swallows input meant for the windows it was given, and their controls. A window opened later
// (a box a timer shows during the wait, the popup of a control in it) takes input as usual.
class InputBlocker final : public QObject {
  public:
    explicit InputBlocker(const QWidgetList& windows) {
        for (QWidget* window : windows) {
            if (window != nullptr) windows_.emplace_back(window);
        }
        if (!windows_.empty()) qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInputOrClose(event->type())) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !Blocks(widget->window())) {
            return false;
        }
        event->ignore();  // a refused close keeps the window
        return true;
    }

  private:
    bool Blocks(const QWidget* window) const {
        return std::any_of(windows_.begin(), windows_.end(),
                           [window](const QPointer<QWidget>& held) { return held == window; });
    }

    // Guarded: a window deleted during the wait is never confused with one made at its address.
    std::vector<QPointer<QWidget>> windows_;
};

// Runs the event loop until isDone; the caller holds input off meanwhile as it must.
void RunEventsUntil(const std::function<bool()>& isDone) {
    const WaitCounter counter;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (isDone()) {
            loop.quit();
        }
    });
    poll.start(kPollMilliseconds);
    loop.exec();
}

}  // namespace

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

void WaitForWorker(QWidget* caller, const std::atomic<bool>& done) {
    WaitForWorker(caller, [&done] { return done.load(std::memory_order_acquire); });
}

void WaitForWorker(QWidget* caller, const std::function<bool()>& isDone) {
    if (isDone()) {
        return;
    }
    const InputBlocker blocker(caller != nullptr ? QWidgetList{caller->window()} : QWidgetList{});
    RunEventsUntil(isDone);
}

void WaitIgnoringInput(const std::function<bool()>& isDone) {
    if (isDone()) {
        return;
    }
    // The windows open now; one that opens during the wait is answered as usual.
    const InputBlocker blocker(QApplication::topLevelWidgets());
    // The user sees why the windows do not answer.
    const WaitCursor cursor;
    RunEventsUntil(isDone);
}

bool WaitInProgress() { return waitsInProgress > 0; }

}  // namespace ui
