#pragma once
// The one place that knows how each kind of control is made from its template
// and how its text, check state, limits and notifications map onto Qt widgets.

#include <QWidget>
#include <functional>
#include <string>

#include "ui/dialog_template.h"
#include "ui/dialog_units.h"

namespace ui {

enum class Notification {
    Clicked,           // buttons, check boxes, radio buttons
    DoubleClicked,     // list boxes, list views, trees
    Changed,           // edits: the text changed, by the user or by the program
    SetFocus,          // edits, combo boxes, list boxes
    KillFocus,         // edits, combo boxes, list boxes
    SelectionChanged,  // combo boxes and list boxes (by the user), list views and trees
};

// Creates the widget for `control` as a child of `parent`, placed by `units`.
QWidget* CreateControl(const ControlTemplate& control, const DialogUnits& units, QWidget* parent);

int ControlId(const QWidget* control);
StyleFlags ControlStyle(const QWidget* control);
void SetControlStyle(QWidget* control, StyleFlags style);

void SetControlText(QWidget* control, const std::string& text);
std::string ControlText(const QWidget* control);
void SetControlChecked(QWidget* control, bool checked);
bool IsControlChecked(const QWidget* control);
void SetControlReadOnly(QWidget* control, bool readOnly);
// Limits what the user can type into an edit to `bytes` CP932 bytes; 0 lifts the limit.
void LimitControlText(QWidget* control, int bytes);

using NotifyFunction = std::function<void(Notification)>;
using ScrollFunction = std::function<void(int code, int position)>;

// Connects the control's own signals to `notify` (and scroll bars to `scrolled`)
// for as long as `context` lives. Focus changes are not signals: see ReportsFocus.
void ConnectNotifications(QWidget* control, QObject* context, const NotifyFunction& notify,
                          const ScrollFunction& scrolled);
// Whether the control reports SetFocus and KillFocus.
bool ReportsFocus(const QWidget* control);

}  // namespace ui
