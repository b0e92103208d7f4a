/*
 * Builds the about box's template in dialog units: a picture control that the dialog fills with
 * the window icon, two caption lines beside it, and OK.
 */
#include "console/windows/dialogs/AboutDlgTemplate.h"

#include "console/windows/template_builder.h"

namespace console {

ui::DialogTemplate AboutDlgTemplate() {
    TemplateBuilder builder;
    builder.Add(about_id::kIcon, ui::ControlKind::Picture, {}, 10, 10, 21, 20);
    builder.Caption(ui::kStaticId, "ZORVEK Version 2.26", 40, 10, 128, 10);
    builder.Caption(ui::kStaticId, "Copyright (C) ZORVEK", 40, 26, 128, 10);
    // The default button, so Enter presses it.
    builder.DefaultButton(about_id::kOk, "OK", 178, 7, 50, 16);
    return builder.Build("ZORVEKのﾊﾞｰｼﾞｮﾝ情報", kAboutDlgWidth, kAboutDlgHeight);
}

}  // namespace console
