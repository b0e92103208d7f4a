/*
 * Builds the save dialog's template with TemplateBuilder in dialog units. The caption and file
 * list are at the top, with the name to save beneath them. Below that, two groups stand side by
 * side at y=204, both 84 high: the memory on the left (x 7 to 273) and the range on the right (x
 * 279 to 420). The four buttons share one row at y=322. The control ids come from file_save_id, so
 * FileSaveDlg.cpp finds each control by the same number.
 */
#include "console/windows/dialogs/FileSaveDlgTemplate.h"

#include "console/windows/template_builder.h"

namespace console {
namespace {

namespace id = file_save_id;
namespace style = ui::style;

constexpr int kNumberWidth = 60;  // "0x%08x", "%10d"

void AddMemory(TemplateBuilder& builder) {
    builder.Group(ui::kStaticId, "【共有メモリ情報】", 7, 204, 266, 84);
    builder.DropDown(id::kMemoryList, 13, 216, 254);
    builder.Caption(id::kDefNameLabel, "def名称", 13, 234, 34);
    builder.Value(id::kDefName, 49, 234, 218, style::None, "保存対象共有メモリdef名称");
    builder.Caption(id::kAddressLabel, "ｱﾄﾞﾚｽ", 13, 250, 34);
    builder.Value(id::kAddress, 49, 250, kNumberWidth);
    builder.Caption(id::kSizeLabel, "ｻｲｽﾞ", 13, 266, 34);
    builder.Value(id::kSizeHex, 49, 266, kNumberWidth);
    // The hex size ends at 49+60=109, and the decimal copy starts 4 units further at 113,
    // right-aligned.
    builder.Value(id::kSizeDecimal, 113, 266, kNumberWidth, style::AlignRight);
}

void AddRange(TemplateBuilder& builder) {
    // The group's right edge is 279+141 = 420, which matches the list's right edge of 7+413.
    builder.Group(ui::kStaticId, "【読込／書込位置情報】", 279, 204, 141, 84);
    builder.Caption(id::kRelativeLabel, "相対", 285, 218, 30);
    builder.Field(id::kRelativeAddress, 317, 218, 70);
    builder.Caption(id::kRangeSizeLabel, "ｻｲｽﾞ", 285, 234, 30);
    builder.Field(id::kRangeSize, 317, 234, 70);
}

}  // namespace

ui::DialogTemplate FileSaveDlgTemplate() {
    TemplateBuilder builder;
    builder.Caption(ui::kStaticId, "ファイル名称", 7, 7, 60, 10);
    builder.List(id::kList, ui::ControlKind::ListView, 7, 19, 413, 160);
    builder.Caption(ui::kStaticId, "保存ファイル名称", 7, 186, 66);
    builder.Field(id::kFileName, 75, 186, 345);
    AddMemory(builder);
    AddRange(builder);
    builder.Button(id::kBinaryDump, "バイナリダンプ表示", 7, 322, 84, 16);
    builder.Button(id::kSiteFolder, "サイト", 95, 322, 40, 16);
    // OK and Cancel end at 420 like the list: 364+56 = 420.
    builder.DefaultButton(id::kOk, "OK", 300, 322, 56, 16);
    builder.Button(id::kCancel, "キャンセル", 364, 322, 56, 16);
    return builder.Build("共有メモリイメージファイル保存", kFileSaveDlgWidth, kFileSaveDlgHeight);
}

}  // namespace console
