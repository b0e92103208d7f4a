#pragma once
// Template 148: the file pick list, a report list of one folder's files with
// "選択" and "閉じる" beneath it.

#include "ui/dialog_template.h"

namespace console {

namespace file_select_id {
inline constexpr int kSelect = 1;  // "選択", default button
inline constexpr int kClose = 2;   // "閉じる"
inline constexpr int kList = 1617;
}  // namespace file_select_id

inline constexpr int kFileSelectDlg3Width = 427;
inline constexpr int kFileSelectDlg3Height = 402;

ui::DialogTemplate FileSelectDlg3Template();

}  // namespace console
