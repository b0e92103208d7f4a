#pragma once
// Template 149: the prompt for the name of a new definition workbook.

#include "ui/dialog_template.h"

namespace console {

namespace input_csv_id {
inline constexpr int kCreate = 1;  // "作成", default button
inline constexpr int kCancel = 2;
inline constexpr int kFileName = 1657;
}  // namespace input_csv_id

inline constexpr int kInputCsvDlgWidth = 326;
inline constexpr int kInputCsvDlgHeight = 92;

ui::DialogTemplate InputCsvDlgTemplate();

}  // namespace console
