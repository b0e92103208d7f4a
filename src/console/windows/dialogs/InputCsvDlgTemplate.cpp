/*
 * Builds the definition-name prompt: an instruction line, a labelled name field and the 作成 and
 * キャンセル buttons. Their right edges line up at 316 (10+306, 90+226, 260+56).
 */
#include "console/windows/dialogs/InputCsvDlgTemplate.h"

#include "console/windows/template_builder.h"

namespace console {

ui::DialogTemplate InputCsvDlgTemplate() {
    namespace id = input_csv_id;
    TemplateBuilder builder;
    builder.Caption(ui::kStaticId, "定義CSVファイル名称を指定してください。　　（拡張子不要）", 10,
                    10, 306);
    builder.Caption(ui::kStaticId, "定義CSVファイル名称", 10, 34, 78);
    builder.Field(id::kFileName, 90, 34, 226);
    builder.DefaultButton(id::kCreate, "作成", 200, 66, 56, 16);
    builder.Button(id::kCancel, "キャンセル", 260, 66, 56, 16);
    return builder.Build("定義CSVファイル名称指定", kInputCsvDlgWidth, kInputCsvDlgHeight);
}

}  // namespace console
