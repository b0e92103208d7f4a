/*
 * Builds Qt widgets from dialog control templates and gives the dialog logic one
 * widget-independent set of calls. CreateControl picks a widget by kind and style flags, stores
 * the template's id and style as dynamic properties, and sets focus policy, geometry, enabled and
 * hidden state. The other helpers read those properties back, and dispatch on the widget's class
 * with qobject_cast, testing CellEdit before QLineEdit. ConnectNotifications turns widget signals
 * into Notification codes. Check changes made through SetControlChecked are fenced by a depth
 * counter, so they raise no click notification.
 */
#include "ui/controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>
#include <algorithm>
#include <memory>

#include "ui/byte_limit_validator.h"
#include "ui/cell_edit.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"
#include "ui/path_edit.h"
#include "ui/scroll_bar.h"
#include "ui/text.h"
#include "ui/tree_view.h"

namespace ui {
namespace {

// The dynamic property names under which CreateControl stores each widget's template id and style
// flags.
constexpr const char* kIdProperty = "zorvekId";

// Nesting depth of checks the program makes; a change of check state meanwhile is not the user's.
int programCheckDepth = 0;

// The guard counts depth instead of setting a flag, so when a program check nests inside another,
// the end of the inner one does not reopen notifications while the outer one runs.
struct ProgramCheck {
    ProgramCheck() { ++programCheckDepth; }
    ~ProgramCheck() { --programCheckDepth; }
    ProgramCheck(const ProgramCheck&) = delete;
    ProgramCheck& operator=(const ProgramCheck&) = delete;
};

// A checkable button in an exclusive group counts as a radio button even when it is a push button.
bool IsRadio(const QAbstractButton& button) {
    return qobject_cast<const QRadioButton*>(&button) != nullptr ||
           (button.group() != nullptr && button.group()->exclusive());
}

// A check box or radio button tells its window of every change the user makes, whether by a
// click, by the keyboard or by a screen reader's toggle (which changes the state without a
// click), and once per change; a radio button reports being checked, not being cleared. A click
// that changes nothing (on the checked radio button) reports too, as a click does.
void ConnectCheckNotifications(QAbstractButton* button, QObject* context,
                               const NotifyFunction& notify) {
    // The flag is shared by the three handlers below. It records that a toggle already reported
    // the change, so the click that follows does not report it again.
    auto changedSincePress = std::make_shared<bool>(false);
    QObject::connect(button, &QAbstractButton::pressed, context,
                     [changedSincePress] { *changedSincePress = false; });
    QObject::connect(button, &QAbstractButton::toggled, context,
                     [button, notify, changedSincePress](bool checked) {
                         // Changes made by the program are ignored, and so is a radio button being
                         // cleared; only its partner's check reports.
                         if (programCheckDepth > 0 || (!checked && IsRadio(*button))) {
                             return;
                         }
                         *changedSincePress = true;
                         // Example: clicking an unchecked check box gives pressed (flag false),
                         // then toggled (notify, flag true), then clicked (flag seen and reset, no
                         // second notify).
                         notify(Notification::Clicked);
                     });
    QObject::connect(button, &QAbstractButton::clicked, context, [notify, changedSincePress] {
        if (*changedSincePress) {
            *changedSincePress = false;
            return;
        }
        // No toggle came since the press, as when the already-checked radio button is clicked, so
        // the click itself reports.
        notify(Notification::Clicked);
    });
}
constexpr const char* kStyleProperty = "zorvekStyle";

Qt::Alignment HorizontalAlignment(StyleFlags style) {
    // Centre wins over right when both flags are set.
    if ((style & style::AlignCenter) != 0) {
        return Qt::AlignHCenter;
    }
    if ((style & style::AlignRight) != 0) {
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

QWidget* CreateStatic(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    const bool centredVertically = (control.style & style::CenterVertical) != 0;
    label->setAlignment(HorizontalAlignment(control.style) |
                        (centredVertically ? Qt::AlignVCenter : Qt::AlignTop));
    // Left-aligned static text wraps at the control's edge; other statics stay on one line.
    label->setWordWrap(!centredVertically &&
                       (control.style & (style::AlignCenter | style::AlignRight)) == 0);
    if ((control.style & style::Border) != 0) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    label->setText(ToQt(control.text));
    return label;
}

QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent) {
    // A path-ellipsis edit takes precedence over OftenRewritten. It gets a frame and text but no
    // alignment or read-only setting here.
    if ((control.style & style::PathEllipsis) != 0) {
        auto* path = new PathEdit(parent);
        path->setFrame((control.style & style::Border) != 0);
        path->SetPath(ToQt(control.text));
        return path;
    }
    auto* edit =
        (control.style & style::OftenRewritten) != 0 ? new CellEdit(parent) : new QLineEdit(parent);
    edit->setFrame((control.style & style::Border) != 0);
    edit->setAlignment(HorizontalAlignment(control.style) | Qt::AlignVCenter);
    edit->setText(ToQt(control.text));
    // Read-only also changes the background colour, so it goes through the shared helper rather
    // than setReadOnly.
    SetControlReadOnly(edit, (control.style & style::ReadOnly) != 0);
    return edit;
}

QWidget* CreateButton(const ControlTemplate& control, QWidget* parent) {
    const bool pushLike = (control.style & style::PushLike) != 0;
    QAbstractButton* button = nullptr;
    // A push-like check box or radio button becomes a checkable push button; a real push button is
    // never checkable.
    if (control.kind == ControlKind::PushButton || pushLike) {
        auto* push = new QPushButton(parent);
        // With auto-default off, only a template's DefaultButton flag makes a button the default.
        push->setAutoDefault(false);
        push->setDefault((control.style & style::DefaultButton) != 0);
        push->setCheckable(control.kind != ControlKind::PushButton);
        button = push;
    } else if (control.kind == ControlKind::CheckBox) {
        button = new QCheckBox(parent);
    } else {
        auto* radio = new QRadioButton(parent);
        radio->setAutoExclusive(false);  // the dialog groups its radio buttons
        button = radio;
    }
    button->setText(ToQt(control.text));
    return button;
}

QWidget* CreateWidget(const ControlTemplate& control, QWidget* parent) {
    switch (control.kind) {
        case ControlKind::Static:
            return CreateStatic(control, parent);
        case ControlKind::Picture: {
            auto* picture = new QLabel(parent);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return picture;
        }
        case ControlKind::EtchedLine: {
            auto* line = new QFrame(parent);
            line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            return line;
        }
        case ControlKind::Edit:
            return CreateEdit(control, parent);
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return CreateButton(control, parent);
        case ControlKind::GroupBox: {
            auto* group = new QGroupBox(ToQt(control.text), parent);
            // Controls drawn inside the frame are its siblings; the frame must not take their
            // clicks.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            return group;
        }
        case ControlKind::ComboBox:
            return new ComboBox(parent);
        case ControlKind::ListBox: {
            auto* list = new ListBox(parent);
            list->SetSorted((control.style & style::SortAscending) != 0);
            return list;
        }
        case ControlKind::HScrollBar:
            return new ScrollBar(Qt::Horizontal, parent);
        case ControlKind::VScrollBar:
            return new ScrollBar(Qt::Vertical, parent);
        case ControlKind::ListView: {
            auto* list = new ListView(parent);
            list->SetSorted((control.style & style::SortAscending) != 0);
            return list;
        }
        case ControlKind::TreeView:
            return new TreeView(parent);
    }
    // Reached only for a kind value outside the switch; the caller still gets a widget to place.
    return new QWidget(parent);
}

Qt::FocusPolicy FocusPolicyFor(const ControlTemplate& control) {
    switch (control.kind) {
        case ControlKind::Static:
        case ControlKind::Picture:
        case ControlKind::EtchedLine:
        case ControlKind::GroupBox:
            return Qt::NoFocus;
        case ControlKind::HScrollBar:
        case ControlKind::VScrollBar:
            // A scroll bar takes the focus only when it is a tab stop.
            return (control.style & style::TabStop) != 0 ? Qt::StrongFocus : Qt::NoFocus;
        default:
            // Other controls without TabStop can still take the focus by a click, but Tab skips
            // them.
            return (control.style & style::TabStop) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
    }
}

void PlaceControl(QWidget* widget, const ControlTemplate& control, const DialogUnits& units) {
    QRect rect = units.ToPixels(control.x, control.y, control.cx, control.cy);
    if (auto* combo = qobject_cast<ComboBox*>(widget)) {
        // The template height of a drop-down list includes its open list.
        const int closedHeight = combo->sizeHint().height();
        const int itemHeight = std::max(1, combo->fontMetrics().height());
        // Example: a template 120 pixels high, a closed box of 22 and items 16 high give (120 -
        // 22) / 16 = 6 visible items, and at least 1 always.
        combo->setMaxVisibleItems(std::max(1, (rect.height() - closedHeight) / itemHeight));
        rect.setHeight(closedHeight);
    }
    widget->setGeometry(rect);
}

}  // namespace

QWidget* CreateControl(const ControlTemplate& control, const DialogUnits& units, QWidget* parent) {
    QWidget* widget = CreateWidget(control, parent);
    // ControlId and ControlStyle read these properties back; SetControlStyle rewrites the style
    // property.
    widget->setProperty(kIdProperty, control.id);
    widget->setProperty(kStyleProperty, static_cast<qulonglong>(control.style));
    widget->setFocusPolicy(FocusPolicyFor(control));
    PlaceControl(widget, control, units);
    // The Disabled and Hidden flags are applied last, after the geometry is set.
    widget->setEnabled((control.style & style::Disabled) == 0);
    widget->setHidden((control.style & style::Hidden) != 0);
    return widget;
}

int ControlId(const QWidget* control) {
    const QVariant id = control != nullptr ? control->property(kIdProperty) : QVariant();
    // A null widget, or one without the property, gives kStaticId.
    return id.isValid() ? id.toInt() : kStaticId;
}

StyleFlags ControlStyle(const QWidget* control) {
    // A missing style property reads as 0, and a null control gives style::None.
    return control != nullptr
               ? static_cast<StyleFlags>(control->property(kStyleProperty).toULongLong())
               : style::None;
}

void SetControlStyle(QWidget* control, StyleFlags style) {
    if (control != nullptr) {
        control->setProperty(kStyleProperty, static_cast<qulonglong>(style));
    }
}

void SetControlText(QWidget* control, const std::string& text) {
    // PathEdit and CellEdit are tested before QLineEdit; CellEdit is a QLineEdit, and SetText
    // keeps its deferred text and its notification.
    if (auto* path = qobject_cast<PathEdit*>(control)) {
        path->SetPath(ToQt(text));
    } else if (auto* cell = qobject_cast<CellEdit*>(control)) {
        cell->SetText(ToQt(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        SetTextPastLimit(edit, ToQt(text));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(ToQt(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(ToQt(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(ToQt(text));
    } else if (control != nullptr && control->isWindow()) {
        control->setWindowTitle(ToQt(text));
    }
}

std::string ControlText(const QWidget* control) {
    if (auto* path = qobject_cast<const PathEdit*>(control)) {
        return FromQt(path->Path());
    }
    if (auto* cell = qobject_cast<const CellEdit*>(control)) {
        return FromQt(cell->Text());
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return FromQt(edit->text());
    }
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        return FromQt(label->text());
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return FromQt(button->text());
    }
    if (auto* group = qobject_cast<const QGroupBox*>(control)) {
        return FromQt(group->title());
    }
    // A combo box gives its current text. A list box matches none of these tests and gives an
    // empty string.
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        return FromQt(combo->currentText());
    }
    if (control != nullptr && control->isWindow()) {
        return FromQt(control->windowTitle());
    }
    return std::string();
}

void SetControlChecked(QWidget* control, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    // Controls that are not buttons, and buttons that cannot be checked, are left untouched.
    if (button == nullptr || !button->isCheckable()) {
        return;
    }
    // The program's own check is no user's action: it raises no click notification.
    const ProgramCheck programCheck;
    QButtonGroup* group = button->group();
    // An exclusive group refuses to clear its checked button; the program may.
    const bool exclusive = group != nullptr && group->exclusive();
    // The group is made non-exclusive only for the clear and made exclusive again right after.
    if (exclusive && !checked) {
        group->setExclusive(false);
    }
    button->setChecked(checked);
    if (exclusive && !checked) {
        group->setExclusive(true);
    }
}

bool IsControlChecked(const QWidget* control) {
    auto* button = qobject_cast<const QAbstractButton*>(control);
    return button != nullptr && button->isChecked();
}

void SetControlReadOnly(QWidget* control, bool readOnly) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit == nullptr) {
        return;
    }
    edit->setReadOnly(readOnly);
    // A read-only edit shows the face colour of the dialog behind its text.
    QPalette palette = edit->palette();
    const QPalette standard = QApplication::palette(edit);
    palette.setColor(QPalette::Base,
                     readOnly ? standard.color(QPalette::Window) : standard.color(QPalette::Base));
    edit->setPalette(palette);
}

void LimitControlText(QWidget* control, int bytes) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit == nullptr) {
        return;
    }
    if (auto* cell = qobject_cast<CellEdit*>(edit)) {
        cell->SettleText();  // the limit starts from the text the edit holds
    }
    // Only an old ByteLimitValidator is deleted, after the new one is installed; other validators
    // are left alone.
    const QValidator* old = edit->validator();
    // A limit of zero or less removes the validator.
    edit->setValidator(bytes > 0 ? new ByteLimitValidator(edit, bytes) : nullptr);
    if (auto* previous = qobject_cast<const ByteLimitValidator*>(old)) {
        delete previous;
    }
}

void ConnectNotifications(QWidget* control, QObject* context, const NotifyFunction& notify,
                          const ScrollFunction& scrolled) {
    // Builds a slot that reports one fixed code each time it fires.
    const auto send = [notify](Notification code) { return [notify, code] { notify(code); }; };
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->isCheckable()) {
            ConnectCheckNotifications(button, context, notify);
        } else {
            QObject::connect(button, &QAbstractButton::clicked, context,
                             send(Notification::Clicked));
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // textChanged fires for text set by the program as well as by the user.
        QObject::connect(edit, &QLineEdit::textChanged, context, send(Notification::Changed));
    } else if (auto* combo = qobject_cast<ComboBox*>(control)) {
        // activated fires only for the user's choice; SetCurSel also blocks signals.
        QObject::connect(combo, &QComboBox::activated, context,
                         send(Notification::SelectionChanged));
    } else if (auto* listBox = qobject_cast<ListBox*>(control)) {
        QObject::connect(listBox, &QListWidget::itemSelectionChanged, context,
                         send(Notification::SelectionChanged));
        QObject::connect(listBox, &QListWidget::itemDoubleClicked, context,
                         send(Notification::DoubleClicked));
    } else if (auto* listView = qobject_cast<ListView*>(control)) {
        QObject::connect(listView, &QTableWidget::itemSelectionChanged, context,
                         send(Notification::SelectionChanged));
        QObject::connect(listView, &QTableWidget::cellDoubleClicked, context,
                         send(Notification::DoubleClicked));
    } else if (auto* tree = qobject_cast<TreeView*>(control)) {
        QObject::connect(tree, &QTreeWidget::itemSelectionChanged, context,
                         send(Notification::SelectionChanged));
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, context,
                         send(Notification::DoubleClicked));
    } else if (auto* bar = qobject_cast<ScrollBar*>(control)) {
        // Scroll bars report through their own function instead of a Notification code.
        QObject::connect(bar, &ScrollBar::Scrolled, context, scrolled);
    }
}

// Only line edits, combo boxes and list boxes count as controls that report focus changes.
bool ReportsFocus(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) != nullptr ||
           qobject_cast<const ComboBox*>(control) != nullptr ||
           qobject_cast<const ListBox*>(control) != nullptr;
}

}  // namespace ui
