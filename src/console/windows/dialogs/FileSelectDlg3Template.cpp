#include "console/windows/dialogs/FileSelectDlg3Template.h"

#include "console/windows/template_builder.h"

namespace console {

ui::DialogTemplate FileSelectDlg3Template() {
    namespace id = file_select_id;
    TemplateBuilder builder;
    builder.Caption(ui::kStaticId, "ファイル名称", 7, 7, 60, 10);
    builder.List(id::kList, ui::ControlKind::ListView, 7, 19, 413, 356);
    builder.DefaultButton(id::kSelect, "選択", 300, 381, 56, 16);
    builder.Button(id::kClose, "閉じる", 364, 381, 56, 16);
    // The caller's title replaces the caption when the dialog starts.
    return builder.Build("ファイル選択", kFileSelectDlg3Width, kFileSelectDlg3Height);
}

}  // namespace console
