#pragma once
// Template 146: the prompt for the name of a new site.

#include "ui/dialog_template.h"

namespace console {

namespace input_site_id {
inline constexpr int kCreate = 1;  // "作成実行", default button
inline constexpr int kCancel = 2;
inline constexpr int kSiteName = 1638;
}  // namespace input_site_id

inline constexpr int kInputSiteDlgWidth = 198;
inline constexpr int kInputSiteDlgHeight = 92;

ui::DialogTemplate InputSiteDlgTemplate();

}  // namespace console
