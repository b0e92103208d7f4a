#include "ui/wait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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

// Swallows input meant for one window and its controls, or for every window.
class InputBlocker final : public QObject {
  public:
    enum class Scope { OneWindow, EveryWindow };

    InputBlocker(QWidget* window, Scope scope) : window_(window), scope_(scope) {
        if (window_ != nullptr || scope_ == Scope::EveryWindow) {
            qApp->installEventFilter(this);
        }
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInputOrClose(event->type())) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !Blocks(widget)) {
            return false;
        }
        event->ignore();  // a refused close keeps the window
        return true;
    }

  private:
    bool Blocks(const QWidget* widget) const {
        if (scope_ == Scope::EveryWindow) return true;
        return window_ != nullptr && (widget == window_ || window_->isAncestorOf(widget));
    }

    QPointer<QWidget> window_;
    Scope scope_;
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
    const InputBlocker blocker(caller != nullptr ? caller->window() : nullptr,
                               InputBlocker::Scope::OneWindow);
    RunEventsUntil(isDone);
}

void WaitIgnoringInput(const std::function<bool()>& isDone) {
    if (isDone()) {
        return;
    }
    const InputBlocker blocker(nullptr, InputBlocker::Scope::EveryWindow);
    RunEventsUntil(isDone);
}

bool WaitInProgress() { return waitsInProgress > 0; }

}  // namespace ui
