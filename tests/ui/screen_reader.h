#pragma once
// A screen reader listening, as far as the widgets can tell: the platform's accessibility is
// switched on (offscreen nothing switches it on) and what it would be told is recorded here.

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QRect>
#include <vector>

namespace ui_test {

class ScreenReader {
  public:
    struct Heard {
        QAccessible::Event type;
        int child;
        QRect range;  // of a table's change: x columns, y rows
    };

    ScreenReader() {
        instance_ = this;
        previous_ = QAccessible::installUpdateHandler(&Record);
        SetListening(true);
    }
    ~ScreenReader() {
        SetListening(false);
        QAccessible::installUpdateHandler(previous_);
        instance_ = nullptr;
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    std::vector<Heard> heard;

  private:
    static void SetListening(bool listening) {
        if (QPlatformAccessibility* platform =
                QGuiApplicationPrivate::platformIntegration()->accessibility()) {
            platform->setActive(listening);
        }
    }
    static void Record(QAccessibleEvent* event) {
        Heard entry{event->type(), event->child(), {}};
        if (event->type() == QAccessible::TableModelChanged) {
            const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
            entry.range = QRect(QPoint(change->firstColumn(), change->firstRow()),
                                QPoint(change->lastColumn(), change->lastRow()));
        }
        instance_->heard.push_back(entry);
    }

    static inline ScreenReader* instance_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
};

}  // namespace ui_test
