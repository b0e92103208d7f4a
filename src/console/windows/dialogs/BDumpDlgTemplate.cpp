/*
 * Builds the file dump dialog's template in dialog units: file name and size along the top, mode
 * and radix radios on the left, six numbered fields in a column right of the diagram area, and the
 * two buttons beneath that column. The numbers start at the diagram's top and stop above the
 * buttons, and the column's x of 448 lies right of the diagram's right edge at 440, so the painted
 * diagram covers no control.
 */
#include "console/windows/dialogs/BDumpDlgTemplate.h"

#include "console/windows/template_builder.h"

namespace console {
namespace {

namespace id = file_dump_id;

void AddFile(TemplateBuilder& builder) {
    builder.Caption(ui::kStaticId, "ファイル名", 8, 4, 40);
    builder.ReadOnlyField(id::kFileName, 50, 4, 250);
    builder.Caption(ui::kStaticId, "ファイルサイズ", 306, 4, 56);
    builder.ReadOnlyField(id::kFileSize, 364, 4, 100);
    builder.Caption(ui::kStaticId, "(byte)", 468, 4, 28);
}

void AddModeAndRadix(TemplateBuilder& builder) {
    constexpr int kWidth = 98;
    builder.Radio(id::kModeFile, "ファイル内ダンプ指定", 8, 24, kWidth, true);
    builder.Radio(id::kModeRecord, "レコードダンプ指定", 8, 40, kWidth, false);
    builder.Radio(id::kModeInRecord, "レコード内ダンプ指定", 8, 56, kWidth, false);

    builder.Group(ui::kStaticId, "表示タイプ", 8, 76, kWidth, 46);
    builder.Radio(id::kDecimal, "１０進表示", 14, 89, 86, true);
    builder.Radio(id::kHexadecimal, "１６進表示", 14, 104, 86, false);
}

// Each number under its caption, right of the diagram.
void AddNumbers(TemplateBuilder& builder) {
    struct Number {
        int id;
        const char* caption;
    };
    constexpr Number kNumbers[] = {
        {id::kStartPosition, "ファイルダンプ開始位置"},
        {id::kDumpSize, "ファイルダンプサイズ"},
        {id::kStartRecord, "開始レコード番号"},
        {id::kRecordSize, "レコードサイズ"},
        {id::kRecordDumpStart, "レコード内ダンプ開始位置"},
        {id::kRecordDumpSize, "レコードダンプサイズ"},
    };
    constexpr int kX = 448;
    constexpr int kPitch = 28;
    // Each caption is 10 units high with its field 11 below, 28 per pair: captions at 20, 48, and
    // on to 160, the last field at 171, above the buttons at 226.
    int y = kFileDumpDiagramTop;
    for (const Number& number : kNumbers) {
        builder.Caption(ui::kStaticId, number.caption, kX, y, 184, 10);
        builder.Field(number.id, kX, y + 11, 120);
        y += kPitch;
    }
}

}  // namespace

ui::DialogTemplate BDumpDlgTemplate() {
    TemplateBuilder builder;
    AddFile(builder);
    AddModeAndRadix(builder);
    AddNumbers(builder);
    builder.DefaultButton(id::kOk, "ダンプ実行", 448, 226, 60, 16);
    builder.Button(id::kCancel, "キャンセル", 512, 226, 60, 16);
    // The caller's caption replaces this one.
    return builder.Build("バイナリダンプ指定表示", kBDumpDlgWidth, kBDumpDlgHeight);
}

}  // namespace console
