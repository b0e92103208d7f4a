/*
 * Implements the template-built dialog window on top of QDialog. Create sets the window flags,
 * font and size, then builds each control from the template and routes its signals into OnCommand,
 * OnVScroll and OnHScroll; focus changes arrive through this dialog's event filter. Before that,
 * OnInitDialog runs. Two module-level pointers, the main window and the dialog activated last, let
 * FrontWindow pick an owner for windows opened without one. Enter, Escape, the close box and focus
 * events are all turned into the virtual handlers. DestroyWindow tears down owned dialogs first
 * and quits the application when the main window goes.
 */
#include "ui/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "ui/modal_hook.h"
#include "ui/text.h"

namespace ui {
namespace {

// A function-local static is built on first use; being a QPointer, it reads as null once the
// window has been deleted.
QPointer<QWidget>& MainWindowPointer() {
    static QPointer<QWidget> window;
    return window;
}

// Written by event() on each WindowActivate and read by FrontWindow when no window is active, as
// just after a modal window closed.
QPointer<Dialog>& LastActivatedPointer() {
    static QPointer<Dialog> window;
    return window;
}

// The platform's timers never run faster than this.
constexpr int kShortestTimerPeriod = 10;

bool IsShownWindow(const QWidget* widget) {
    return widget != nullptr && widget->isWindow() && widget->isVisible();
}

// The window frame's margins around a window: its own once it has been shown, else those of
// another visible window (the window system adds them only when a window is first shown).
QMargins FrameMargins(const QWidget& window) {
    // Each margin is the gap between outer frame and client area on that side: frame
    // (0,0)-(809,629) around client (8,31)-(801,621) gives 8, 31, 8, 8.
    const auto marginsOf = [](const QWidget& shown) {
        const QRect frame = shown.frameGeometry();
        const QRect inner = shown.geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    };
    // Equal rectangles mean the window system has not framed this window yet, so another window's
    // frame is borrowed.
    if (window.frameGeometry() != window.geometry()) {
        return marginsOf(window);
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->frameGeometry() != other->geometry()) {
            return marginsOf(*other);
        }
    }
    // With no framed window to copy, the margins are zero and the frame is taken to be the client
    // area.
    return {};
}

}  // namespace

void SetMainWindow(QWidget* window) { MainWindowPointer() = window; }

QWidget* MainWindow() { return MainWindowPointer().data(); }

// Modal comes first, so a box opened while a modal dialog runs is owned by that dialog rather than
// the window below it.
QWidget* FrontWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    if (Dialog* last = LastActivatedPointer().data(); IsShownWindow(last)) {
        return last;
    }
    if (QWidget* main = MainWindow(); IsShownWindow(main)) {
        return main;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<Dialog*>(window) != nullptr && IsShownWindow(window)) {
            return window;
        }
    }
    return nullptr;
}

QPoint PlaceInside(const QRect& frame, const QRect& area) {
    // QRect::right() is left + width - 1, hence the + 1. Area 0..1919 and frame x 1800 width 300
    // give min(1800, 1620) = 1620. With width 2000, min(1800, -80) = -80, raised to 0 by the max.
    const int x = std::max(std::min(frame.x(), area.right() + 1 - frame.width()), area.left());
    const int y = std::max(std::min(frame.y(), area.bottom() + 1 - frame.height()), area.top());
    return {x, y};
}

Dialog::Dialog(DialogTemplate dialogTemplate) : template_(std::move(dialogTemplate)) {}

Dialog::~Dialog() {
    // Owned windows go first, as they do in DestroyWindow.
    for (Dialog* owned : OwnedDialogs()) {
        delete owned;
    }
    // Cleared here so MainWindow() stops returning this object while the QDialog base is still
    // being torn down.
    if (MainWindow() == this) {
        SetMainWindow(nullptr);
    }
}

void Dialog::ApplyWindowStyle(QWidget* owner) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((template_.style & dialog_style::MinimizeBox) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    // The flags keep this a separate top-level window, while the parent makes it stay above its
    // owner and be deleted with it. setParent also hides the widget, so this must run before any
    // show.
    setParent(owner, flags);
    setFont(DialogFont());
    // Units are measured from the font, so they must follow setFont.
    units_ = DialogUnits::ForFont(font());
    setWindowTitle(ToQt(template_.caption));
    const QSize size(units_.ToPixelsX(template_.cx), units_.ToPixelsY(template_.cy));
    if ((template_.style & dialog_style::Resizable) != 0) {
        resize(size);
    } else {
        // A fixed size also removes the resize grip and border resizing.
        setFixedSize(size);
    }
}

namespace {

// The tab stop of a radio group is its checked button, or its first while none is checked, so
// Tab enters the group where its choice is and Space there changes nothing.
void MoveTabStopToCheckedRadio(const QButtonGroup& group) {
    const QList<QAbstractButton*> buttons = group.buttons();
    if (buttons.isEmpty()) {
        return;
    }
    QAbstractButton* stop = buttons.front();
    for (QAbstractButton* button : buttons) {
        if (button->isChecked()) {
            stop = button;
            break;
        }
    }
    for (QAbstractButton* button : buttons) {
        // ClickFocus leaves the other buttons focusable by mouse but out of the Tab chain.
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void KeepRadioTabStopOnCheckedButton(QButtonGroup* group) {
    const QList<QAbstractButton*> buttons = group->buttons();
    // A group whose first button lacks TabStop keeps the focus policies CreateControl gave its
    // buttons.
    if (buttons.isEmpty() || (ControlStyle(buttons.front()) & style::TabStop) == 0) {
        return;
    }
    MoveTabStopToCheckedRadio(*group);
    // buttonToggled fires for both the unchecked and the newly checked button; recomputing from
    // scratch each time makes their order irrelevant.
    QObject::connect(group, &QButtonGroup::buttonToggled, group,
                     [group] { MoveTabStopToCheckedRadio(*group); });
}

}  // namespace

void Dialog::BuildControls() {
    QButtonGroup* radioGroup = nullptr;
    std::vector<QButtonGroup*> radioGroups;
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = CreateControl(control, units_, this);
        // Only Group starts a new radio group. For radios A (Group), B, a static text and C, all
        // three radios share one group, because the text has no Group bit.
        if ((control.style & style::Group) != 0) {
            radioGroup = nullptr;
        }
        if (control.kind == ControlKind::RadioButton) {
            if (radioGroup == nullptr) {
                radioGroup = new QButtonGroup(this);
                radioGroup->setExclusive(true);
                radioGroups.push_back(radioGroup);
            }
            radioGroup->addButton(qobject_cast<QAbstractButton*>(widget));
        }
        // Only the first push button marked default counts, since later ones find defaultButtonId_
        // already set.
        if (control.kind == ControlKind::PushButton &&
            (control.style & style::DefaultButton) != 0 && defaultButtonId_ == kStaticId) {
            defaultButtonId_ = control.id;
        }
        // Static controls are not reachable through Item. For any other duplicate id, emplace
        // keeps the first control.
        if (control.id != kStaticId) {
            controls_.emplace(control.id, widget);
        }
        const int id = control.id;
        const bool vertical = control.kind == ControlKind::VScrollBar;
        ConnectNotifications(
            widget, this, [this, id](Notification code) { OnCommand(id, code); },
            [this, id, vertical](int code, int position) {
                if (vertical) {
                    OnVScroll(code, position, id);
                } else {
                    OnHScroll(code, position, id);
                }
            });
        // Only controls that report focus get the filter, so eventFilter sees focus events of no
        // others.
        if (ReportsFocus(widget)) {
            widget->installEventFilter(this);
        }
    }
    // Run after the loop, once every radio of each group has been added.
    for (QButtonGroup* group : radioGroups) {
        KeepRadioTabStopOnCheckedButton(group);
    }
}

void Dialog::Create(QWidget* owner) {
    // A second Create, such as DoModal on a window already created, does nothing.
    if (created_) {
        return;
    }
    // window() lets a control be passed as owner; its top-level window becomes the owner.
    QWidget* ownerWindow = owner != nullptr ? owner->window() : MainWindow();
    if (ownerWindow == this) {
        ownerWindow = nullptr;
    }
    ApplyWindowStyle(ownerWindow);
    BuildControls();
    created_ = true;
    // Runs after the controls exist, so OnInitDialog can reach them through Item.
    if (OnInitDialog()) {
        FocusFirstTabStop();
    }
    if ((template_.style & dialog_style::Visible) != 0) {
        show();
    }
}

int Dialog::DoModal(QWidget* owner) {
    if (owner == nullptr) {
        owner = FrontWindow();
    }
    Create(owner);
    // The scope object lives for the whole of RunDialog.
    const ModalScope modal;
    return CurrentModalHook().RunDialog(*this);
}

void Dialog::setVisible(bool visible) {
    // WA_Moved is set once the program has positioned the window. Unmoved windows are left to Qt's
    // own placement.
    if (visible && isWindow() && !isVisible() && testAttribute(Qt::WA_Moved)) {
        KeepInsideScreen();
    }
    QDialog::setVisible(visible);
}

void Dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once shown, the window's frame is known: a frame that reaches past the screen moves in.
    if (!event->spontaneous() && isWindow() && testAttribute(Qt::WA_Moved)) {
        KeepInsideScreen();
    }
}

void Dialog::KeepInsideScreen() {
    // A moved window's position is that of its frame's top-left corner.
    const QRect frame(pos(), size().grownBy(FrameMargins(*this)));
    QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (screen == nullptr) {
        // The frame's top-left may lie on no screen; the widget's current screen is used then.
        screen = this->screen();
    }
    if (screen != nullptr) {
        const QPoint placed = PlaceInside(frame, screen->availableGeometry());
        if (placed != frame.topLeft()) {
            move(placed);
        }
    }
}

// done() sets the result and hides the window, which also ends a modal run.
void Dialog::EndDialog(int result) { done(result); }

std::vector<Dialog*> Dialog::OwnedDialogs() const {
    std::vector<Dialog*> owned;
    for (Dialog* child : findChildren<Dialog*>(Qt::FindDirectChildrenOnly)) {
        // Controls are children too, but only top-level children are owned windows.
        if (child->isWindow()) {
            owned.push_back(child);
        }
    }
    return owned;
}

void Dialog::DestroyWindow() {
    // Repeated calls, and calls made from OnDestroy or an owned window's handlers, return here.
    // The object itself is not deleted.
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    // Depth first: each owned window destroys its own owned windows before running its OnDestroy.
    for (Dialog* owned : OwnedDialogs()) {
        owned->DestroyWindow();
    }
    OnDestroy();
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
    hide();
    if (MainWindow() == this) {
        SetMainWindow(nullptr);
        QCoreApplication::quit();
    }
    PostNcDestroy();
}

QWidget* Dialog::Item(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void Dialog::SetItemText(int id, const std::string& text) { SetControlText(Item(id), text); }

std::string Dialog::ItemText(int id) const { return ControlText(Item(id)); }

void Dialog::EnableItem(int id, bool enable) {
    if (QWidget* control = Item(id)) {
        control->setEnabled(enable);
    }
}

bool Dialog::IsItemEnabled(int id) const {
    const QWidget* control = Item(id);
    // isEnabledTo(this) ignores the dialog's own enabled state and looks only at the control and
    // its ancestors up to this dialog.
    return control != nullptr && control->isEnabledTo(this);
}

void Dialog::ShowItem(int id, bool show) {
    if (QWidget* control = Item(id)) {
        control->setVisible(show);
    }
}

bool Dialog::IsItemShown(int id) const {
    const QWidget* control = Item(id);
    // isHidden, unlike isVisible, does not depend on whether the window itself is shown.
    return control != nullptr && !control->isHidden();
}

void Dialog::CheckItem(int id, bool check) { SetControlChecked(Item(id), check); }

bool Dialog::IsItemChecked(int id) const { return IsControlChecked(Item(id)); }

void Dialog::FocusItem(int id) {
    if (QWidget* control = Item(id)) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void Dialog::LimitText(int id, int bytes) { LimitControlText(Item(id), bytes); }

void Dialog::SetReadOnly(int id, bool readOnly) { SetControlReadOnly(Item(id), readOnly); }

void Dialog::SetItemToolTip(int id, const std::string& text) {
    if (QWidget* control = Item(id)) {
        control->setToolTip(ToQt(text));
    }
}

void Dialog::SetCaption(const std::string& caption) { setWindowTitle(ToQt(caption)); }

std::string Dialog::Caption() const { return FromQt(windowTitle()); }

void Dialog::SetTimer(int id, int milliseconds) {
    // One QTimer per id, created on first use and parented to the dialog, so it is deleted with
    // it.
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        // Window timers pace test sequences (sleeps, waits): coarse timers may fire 5 % late.
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    // The period is raised to the floor: SetTimer(1, 0) fires every 10 ms. start restarts a
    // running timer.
    timer->start(std::max(milliseconds, kShortestTimerPeriod));
}

void Dialog::KillTimer(int id) {
    const auto found = timers_.find(id);
    if (found != timers_.end()) {
        // The timer stays in the map and is reused by the next SetTimer for this id.
        found->second->stop();
    }
}

bool Dialog::IsTimerRunning(int id) const {
    const auto found = timers_.find(id);
    return found != timers_.end() && found->second->isActive();
}

void Dialog::SendCommand(int id, Notification code) { OnCommand(id, code); }

bool Dialog::OnInitDialog() { return true; }

void Dialog::OnCommand(int id, Notification code) {
    // Only Clicked is handled, so focus, change and selection notifications of buttons 1 and 2 do
    // nothing here.
    if (code != Notification::Clicked) {
        return;
    }
    if (id == kIdOk) {
        OnOK();
    } else if (id == kIdCancel) {
        OnCancel();
    }
}

void Dialog::OnVScroll(int, int, int) {}

void Dialog::OnHScroll(int, int, int) {}

void Dialog::OnTimer(int) {}

void Dialog::OnOK() { EndDialog(kIdOk); }

void Dialog::OnCancel() { EndDialog(kIdCancel); }

// Because closeEvent ignores the close, the window goes only if this handler chain ends or
// destroys it.
void Dialog::OnClose() { SendCommand(kIdCancel); }

void Dialog::OnDestroy() {}

void Dialog::PostNcDestroy() {}

void Dialog::FocusFirstTabStop() {
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = Item(control.id);
        if (widget != nullptr && (control.style & style::TabStop) != 0 &&
            widget->isEnabledTo(this) && !widget->isHidden()) {
            // Remembered so the filter treats the coming TabFocusReason focus-in as coming from
            // the program.
            initialFocus_ = widget;
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void Dialog::PressEnter() {
    // A focused push button is the default one while it has the focus; an owner-drawn button
    // never becomes the default, so Enter on it still presses the default button.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    // Checkable buttons are skipped, so Enter on a toggle button falls through to the default
    // button.
    if (focused != nullptr && !focused->isCheckable() && focused->isEnabled() &&
        (ControlStyle(focused) & style::OwnerDraw) == 0) {
        focused->click();
        return;
    }
    // With no button marked default in the template, Enter raises the OK command.
    if (defaultButtonId_ == kStaticId) {
        SendCommand(kIdOk);
        return;
    }
    auto* button = Item<QAbstractButton>(defaultButtonId_);
    // A disabled or hidden default button makes Enter do nothing.
    if (button != nullptr && button->isEnabledTo(this) && !button->isHidden()) {
        button->click();
    }
}

bool Dialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        LastActivatedPointer() = this;
    }
    return QDialog::event(event);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // KeypadModifier is dropped so the keypad's Enter counts as plain Enter.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        PressEnter();
        return;
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Escape) {
        event->accept();
        SendCommand(kIdCancel);
        return;
    }
    // QWidget's handler is called instead of QDialog's, so QDialog's own Enter and Escape handling
    // never runs.
    QWidget::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The window decides in OnClose whether and how it goes.
    event->ignore();
    OnClose();
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        auto* control = qobject_cast<QWidget*>(watched);
        // Focus lost to or regained from a popup, such as an open combo box list, raises no
        // notification.
        if (control != nullptr && focus->reason() != Qt::PopupFocusReason) {
            const bool focusIn = event->type() == QEvent::FocusIn;
            const Qt::FocusReason reason = focus->reason();
            // The first tab stop gets the focus like a Tab would, but by the program.
            const bool initialFocus = focusIn && control == initialFocus_;
            if (focusIn) {
                initialFocus_ = nullptr;
            }
            // Set only for the duration of the OnCommand call below, which reads it through
            // FocusCameFromUser.
            focusFromUser_ = focusIn && !initialFocus &&
                             (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                              reason == Qt::BacktabFocusReason);
            OnCommand(ControlId(control),
                      focusIn ? Notification::SetFocus : Notification::KillFocus);
            focusFromUser_ = false;
        }
    }
    // The event still reaches the control, so notifying never blocks the focus change.
    return QDialog::eventFilter(watched, event);
}

}  // namespace ui
