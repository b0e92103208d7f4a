/*
 * Builds the memory dump dialog's template in dialog units: three read-only memory rows, a group
 * with the two mode radios, three typed numbers, then OK and cancel at the bottom right.
 */
#include "console/windows/dialogs/BinaryDumpDlgTemplate.h"

#include "console/windows/template_builder.h"

namespace console {
namespace {

namespace id = memory_dump_id;

// Captions and fields share one column pair on every row: captions from x 8 to 64, fields from 66.
constexpr int kCaptionX = 8;
constexpr int kCaptionWidth = 56;
constexpr int kFieldX = 66;
constexpr int kNumberWidth = 70;

void AddMemory(TemplateBuilder& builder) {
    builder.Caption(ui::kStaticId, "共有メモリ名称", kCaptionX, 8, kCaptionWidth);
    builder.ReadOnlyField(id::kMemoryName, kFieldX, 8, 186);
    builder.Caption(ui::kStaticId, "アドレス", kCaptionX, 24, kCaptionWidth);
    builder.ReadOnlyField(id::kAddress, kFieldX, 24, kNumberWidth);
    builder.Caption(ui::kStaticId, "サイズ", kCaptionX, 40, kCaptionWidth);
    builder.ReadOnlyField(id::kSize, kFieldX, 40, kNumberWidth);
}

void AddDump(TemplateBuilder& builder) {
    // The group spans y 58 to 88 and holds both radios on one row at 71; the number rows follow at
    // a pitch of 16.
    builder.Group(ui::kStaticId, "ダンプ指定", 8, 58, 244, 30);
    builder.Radio(id::kDumpSizeMode, "ダンプサイズ指定", 14, 71, 100, true);
    builder.Radio(id::kRecordSizeMode, "レコードサイズ指定", 120, 71, 110, false);
    builder.Caption(ui::kStaticId, "ダンプ開始位置", kCaptionX, 96, kCaptionWidth);
    builder.Field(id::kStartOffset, kFieldX, 96, kNumberWidth);
    builder.Caption(ui::kStaticId, "ダンプサイズ", kCaptionX, 112, kCaptionWidth);
    builder.Field(id::kDumpSize, kFieldX, 112, kNumberWidth);
    builder.Caption(ui::kStaticId, "レコードサイズ", kCaptionX, 128, kCaptionWidth);
    builder.Field(id::kRecordSize, kFieldX, 128, kNumberWidth);
}

}  // namespace

ui::DialogTemplate BinaryDumpDlgTemplate() {
    TemplateBuilder builder;
    AddMemory(builder);
    AddDump(builder);
    // The buttons end at x 252, flush with the group's right edge, and at y 166, within the
    // dialog's height of 172.
    builder.DefaultButton(id::kOk, "OK", 136, 150, 56, 16);
    builder.Button(id::kCancel, "キャンセル", 196, 150, 56, 16);
    return builder.Build("バイナリダンプ表示指定", kBinaryDumpDlgWidth, kBinaryDumpDlgHeight);
}

}  // namespace console
