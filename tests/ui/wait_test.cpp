// Waiting for a worker: the other windows and every timer go on, the calling
// window takes no input until the worker is done.

#include "ui/wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "recording_dialog.h"

namespace {

ui::DialogTemplate OneButton(const char* caption) {
    ui::DialogTemplate window{caption, 120, 40, ui::dialog_style::Visible, {}};
    window.controls = {
        {1507, ui::ControlKind::PushButton, "実行", 10, 10, 50, 14, ui::style::TabStop}};
    return window;
}

TEST(WaitForWorker, ReturnsAtOnceWhenTheWorkerHasFinished) {
    std::atomic<bool> done{true};
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    // With done already true, the wait returns before handling any event, so the zero-delay single
    // shot stays queued until the explicit processEvents below.
    ui::WaitForWorker(nullptr, done);
    EXPECT_FALSE(ran);  // no event was handled
    QApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(WaitForWorker, KeepsTimersAndOtherWindowsGoingButIgnoresTheCaller) {
    std::vector<std::string> log;
    ui_test::RecordingDialog caller(OneButton("呼出し元"), log, "caller");
    ui_test::RecordingDialog other(OneButton("他の窓"), log, "other");
    caller.Create();
    other.Create();

    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    int result = 0;
    std::thread worker([&] {
        // The worker blocks until the timer callback releases go, so done can only become true
        // after that callback has run inside the wait.
        go.wait(false);
        result = 42;
        done.store(true, std::memory_order_release);
    });

    // The first tick arrives inside the wait: it tries the caller's button and
    // close box, presses the other window's button, and lets the worker finish.
    other.onTimer = [&](int id) {
        // The timer is killed first so the callback runs once, and the log holds a single timer
        // line.
        other.KillTimer(id);
        QTest::mouseClick(caller.Item(1507), Qt::LeftButton);
        QTest::keyClick(caller.Item(1507), Qt::Key_Space);
        caller.close();
        QTest::mouseClick(other.Item(1507), Qt::LeftButton);
        go.store(true);
        go.notify_one();
    };
    other.SetTimer(1, 10);
    log.clear();
    // The caller's button is what the wait is given, so the caller's clicks, key and close during
    // the wait are the input it ignores.
    ui::WaitForWorker(caller.Item(1507), done);
    worker.join();

    EXPECT_EQ(result, 42);
    // The log was cleared before the wait, so it holds only the tick and the other window's click.
    // The caller's click, Space and close left no line, not even "caller close".
    EXPECT_EQ(log, (std::vector<std::string>{"other timer 1", "1507 clicked"}));
    EXPECT_TRUE(caller.isVisible());

    // After the wait the caller takes input again.
    log.clear();
    QTest::mouseClick(caller.Item(1507), Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string>{"1507 clicked"});
}

TEST(WaitIgnoringInput, KeepsTimersGoingButNoWindowTakesInput) {
    std::vector<std::string> log;
    ui_test::RecordingDialog first(OneButton("一つ目"), log, "first");
    ui_test::RecordingDialog second(OneButton("二つ目"), log, "second");
    first.Create();
    second.Create();

    bool done = false;
    // The wait keeps calling the predicate until this callback sets done from inside the wait.
    second.onTimer = [&](int id) {
        second.KillTimer(id);
        QTest::mouseClick(first.Item(1507), Qt::LeftButton);
        QTest::keyClick(second.Item(1507), Qt::Key_Space);
        QTest::mouseClick(second.Item(1507), Qt::LeftButton);
        first.close();
        done = true;
    };
    second.SetTimer(1, 10);
    log.clear();
    ui::WaitIgnoringInput([&done] { return done; });

    // Not even the second dialog's own Space and click reached a handler.
    EXPECT_EQ(log, std::vector<std::string>{"second timer 1"});
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(ui::WaitInProgress());

    log.clear();
    QTest::mouseClick(second.Item(1507), Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string>{"1507 clicked"});
}

TEST(WaitCursor, IsShownForItsLifetime) {
    // The test starts with no override cursor, so after the scope only the guard's own cursor can
    // have been removed.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        ui::WaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
