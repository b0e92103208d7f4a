#pragma once
// Template 100: the about box, reached through the main window's system menu.

#include "ui/dialog_template.h"

namespace console {

namespace about_id {
inline constexpr int kOk = 1;       // default button
inline constexpr int kIcon = 1000;  // the application icon, set by the dialog
}  // namespace about_id

inline constexpr int kAboutDlgWidth = 235;
inline constexpr int kAboutDlgHeight = 55;

ui::DialogTemplate AboutDlgTemplate();

}  // namespace console
