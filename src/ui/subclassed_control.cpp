/*
 * Takes over a dialog's widget through an event filter: Attach gives back any earlier control,
 * installs the filter, calls PreSubclassWindow and repaints, and from then on each paint event of
 * the control goes to PaintControl, whose true result swallows the event. Detach, also run by the
 * destructor, removes the filter and repaints so the control's own look comes back.
 */
#include "ui/subclassed_control.h"

#include <QEvent>
#include <QPaintEvent>

#include "ui/dialog.h"

namespace ui {

SubclassedControl::~SubclassedControl() { Detach(); }

void SubclassedControl::Attach(QWidget* control) {
    Detach();
    control_ = control;
    // A null control only leaves the object detached; PreSubclassWindow is not called.
    if (control_ == nullptr) {
        return;
    }
    control_->installEventFilter(this);
    PreSubclassWindow();
    control_->update();
}

bool SubclassedControl::SubclassDlgItem(int id, Dialog& dialog) {
    QWidget* control = dialog.Item(id);
    if (control == nullptr) {
        return false;
    }
    Attach(control);
    return true;
}

void SubclassedControl::Detach() {
    if (control_ != nullptr) {
        control_->removeEventFilter(this);
        control_->update();
    }
    control_ = nullptr;
}

void SubclassedControl::Invalidate() {
    if (control_ != nullptr) {
        control_->update();
    }
}

bool SubclassedControl::PaintControl(QPaintEvent*) { return false; }

bool SubclassedControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && event->type() == QEvent::Paint) {
        return PaintControl(static_cast<QPaintEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
