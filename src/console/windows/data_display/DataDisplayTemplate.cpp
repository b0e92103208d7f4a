/*
 * Builds the data display's dialog template as data, in dialog units. A framed static placeholder
 * holds the byte grid's place at the upper left, and the source-memory group, the selected-byte
 * group and the command buttons stand in the column to its right. The transfer part lies beneath
 * the etched separator. DataDisplayTemplate adds the placeholder first, then calls the four
 * helpers in order. The window later puts the grid in the placeholder's place and moves or widens
 * the controls right of or beneath it when the grid needs more room.
 */
#include "console/windows/data_display/DataDisplayTemplate.h"

#include "console/windows/template_builder.h"

namespace console {
namespace {

namespace id = data_display_id;
namespace style = ui::style;

// Captions of the right-hand column and the fields beside them.
constexpr int kCaptionX = 358;
constexpr int kCaptionWidth = 38;
// Each field starts 2 units past its caption's right edge: 358 + 38 + 2 = 398.
constexpr int kFieldX = 398;
constexpr int kNumberWidth = 58;  // "0x%08X", "%10d"

void AddSourceMemory(TemplateBuilder& builder) {
    builder.Group(ui::kStaticId, "共有メモリ名称＆アドレス", 352, 4, 268, 92);
    builder.DropDown(id::kSourceMemory, kCaptionX, 16, 256);
    builder.Caption(ui::kStaticId, "def名称", kCaptionX, 33, kCaptionWidth);
    builder.Value(id::kSourceDefName, kFieldX, 33, 216, style::None, "保存対象共有メモリdef名称");
    builder.Caption(ui::kStaticId, "ｱﾄﾞﾚｽ", kCaptionX, 48, kCaptionWidth);
    builder.ReadOnlyField(id::kSourceBase, kFieldX, 48, kNumberWidth);
    builder.Caption(ui::kStaticId, "ｻｲｽﾞ", kCaptionX, 63, kCaptionWidth);
    builder.ReadOnlyField(id::kSourceSizeHex, kFieldX, 63, kNumberWidth);
    // The decimal size sits beside the hex size: 398 + 58 + 4 = 460.
    builder.ReadOnlyField(id::kSourceSizeDecimal, 460, 63, kNumberWidth, style::AlignRight);
    builder.Caption(ui::kStaticId, "相対ｱﾄﾞﾚｽ", kCaptionX, 78, kCaptionWidth);
    builder.Field(id::kAddress, kFieldX, 78, kNumberWidth);
    // As the default button it answers Enter; the window keeps it disabled until the address field
    // first has the focus.
    builder.DefaultButton(id::kShowAddress, "指定アドレス表示", 460, 77, 74);
    builder.Button(id::kPageBack, "<<", 538, 77, 24);
    builder.Button(id::kPageForward, ">>", 566, 77, 24);
}

void AddSelectedByte(TemplateBuilder& builder) {
    // Starts 4 units beneath the source group, which ends at 4 + 92 = 96.
    builder.Group(ui::kStaticId, "設定データ", 352, 100, 268, 66);
    builder.Caption(ui::kStaticId, "相対ｱﾄﾞﾚｽ", kCaptionX, 113, kCaptionWidth);
    builder.ReadOnlyField(id::kSelectedOffset, kFieldX, 113, 120);
    builder.Caption(ui::kStaticId, "行", kCaptionX, 128, kCaptionWidth);
    builder.ReadOnlyField(id::kSelectedRow, kFieldX, 128, kNumberWidth);
    builder.Caption(ui::kStaticId, "列", 462, 128, 14);
    builder.ReadOnlyField(id::kSelectedColumn, 478, 128, 40);
    builder.Caption(ui::kStaticId, "値", kCaptionX, 143, kCaptionWidth);
    builder.Field(id::kValue, kFieldX, 143, kNumberWidth);
    builder.Button(id::kSetValue, "指定データ設定", 460, 142, 74);
}

void AddCommands(TemplateBuilder& builder) {
    builder.Button(id::kDumpList, "ダンプリスト表示", 352, 172, 80);
    builder.Button(id::kBinaryDump, "バイナリダンプ表示", 436, 172, 84);
    builder.Button(id::kSiteFolder, "サイト", 524, 172, 40);
    // Both end at 252 + 16 = 268, above the separator at 274, so they stay reachable while
    // collapsed; the window hides the expand button when ExtMemoryCopy is 0.
    builder.Button(id::kExpand, "転写機能　拡張(&E)>>", 352, 252, 96, 16);
    builder.Button(id::kClose, "閉じる", 560, 252, 60, 16);
}

// Beneath the separator: reached only while the window is expanded.
void AddTransfer(TemplateBuilder& builder) {
    // Spans the full width from x 0. Because it lies beneath the grid placeholder and reaches past
    // its right edge, a larger grid widens it instead of moving it.
    builder.Add(id::kSeparator, ui::ControlKind::EtchedLine, {}, 0, 274, kDataDisplayWidth, 2);
    builder.Group(ui::kStaticId, "転写先共有メモリ名称", 6, 280, 614, 56);
    builder.DropDown(id::kTargetMemory, 12, 293, 220);
    builder.Caption(ui::kStaticId, "def名称", 240, 294, 32);
    builder.Value(id::kTargetDefName, 274, 294, 200);
    builder.Caption(ui::kStaticId, "ｱﾄﾞﾚｽ", 12, 313, 28);
    builder.ReadOnlyField(id::kTargetBase, 42, 313, kNumberWidth);
    builder.Caption(ui::kStaticId, "ｻｲｽﾞ", 106, 313, 24);
    builder.ReadOnlyField(id::kTargetSizeHex, 132, 313, kNumberWidth);
    builder.ReadOnlyField(id::kTargetSizeDecimal, 194, 313, kNumberWidth, style::AlignRight);
    builder.Caption(ui::kStaticId, "相対ｱﾄﾞﾚｽ", 260, 313, 34);
    builder.Field(id::kTargetOffset, 296, 313, kNumberWidth);
    builder.Button(id::kTransfer, "転写", 362, 312, 50);
}

}  // namespace

ui::DialogTemplate DataDisplayTemplate() {
    TemplateBuilder builder;
    // The ui layer makes no grid from a template: this framed static holds the
    // grid's place and id until the window puts the grid there.
    builder.Add(id::kGrid, ui::ControlKind::Static, {}, 6, 6, 340, 262, style::Border);
    AddSourceMemory(builder);
    AddSelectedByte(builder);
    AddCommands(builder);
    AddTransfer(builder);
    // Built at the expanded size; the window shrinks to the separator's top while collapsed.
    return builder.Build("共有メモリデータ表示＆データ設定", kDataDisplayWidth, kDataDisplayHeight);
}

}  // namespace console
