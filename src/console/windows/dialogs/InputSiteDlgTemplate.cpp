/*
 * Builds the site-name prompt: an instruction line, a labelled field and two buttons. The field
 * and キャンセル both end at 188 (56+132, 132+56), 10 units inside the 198-wide dialog.
 */
#include "console/windows/dialogs/InputSiteDlgTemplate.h"

#include "console/windows/template_builder.h"

namespace console {

ui::DialogTemplate InputSiteDlgTemplate() {
    namespace id = input_site_id;
    TemplateBuilder builder;
    builder.Caption(ui::kStaticId, "サイト名称を指定してください。", 10, 10, 178);
    builder.Caption(ui::kStaticId, "サイト名称", 10, 34, 44);
    builder.Field(id::kSiteName, 56, 34, 132);
    builder.DefaultButton(id::kCreate, "作成実行", 72, 66, 56, 16);
    builder.Button(id::kCancel, "キャンセル", 132, 66, 56, 16);
    return builder.Build("サイト名称指定", kInputSiteDlgWidth, kInputSiteDlgHeight);
}

}  // namespace console
