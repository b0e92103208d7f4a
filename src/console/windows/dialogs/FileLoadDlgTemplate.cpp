/*
 * Builds the image file dialog's template: the file list on top, then one group in which two
 * layouts share the same place, and the buttons beneath. The memory layout is added first and
 * stays visible; every control added after the Count() mark, the record layout and the read
 * position group, is hidden by HideSince, so the dialog starts as for a data file without
 * management file. FileLoadDlg switches between them through the ids in its own layout tables.
 */
#include "console/windows/dialogs/FileLoadDlgTemplate.h"

#include <cstddef>

#include "console/windows/template_builder.h"

namespace console {
namespace {

namespace id = file_load_id;
namespace style = ui::style;

// The left column of the management-file group, shared by both layouts.
constexpr int kLeftGroupX = 13;
// The left column runs from x 13 to 213, leaving 6 units before the read position group at 219.
constexpr int kLeftGroupWidth = 200;
// Captions end at 53, two units before the first field at 55; the second field at 119 follows the
// first's 60 units after a gap of 4.
constexpr int kCaptionX = 19;
constexpr int kCaptionWidth = 34;
constexpr int kFieldX = 55;
constexpr int kSecondFieldX = 119;
constexpr int kNumberWidth = 60;  // "0x%08x", "%10d"

void AddImageMemory(TemplateBuilder& builder) {
    // The record layout's groups fill y 184 to 266 and 272 to 324, the same place that the notice
    // and the memory group take from 184 to 302.
    builder.Group(id::kImageMemoryGroup, "【共有メモリ情報】", kLeftGroupX, 184, kLeftGroupWidth,
                  82);
    builder.Value(id::kImageMemoryLabel, kCaptionX, 196, 188, style::None, "設定中共有メモリ名称");
    builder.Caption(id::kImageDefNameLabel, "def名称", kCaptionX, 212, kCaptionWidth);
    builder.Value(id::kImageDefName, kFieldX, 212, 152);
    builder.Caption(id::kImageAddressLabel, "ｱﾄﾞﾚｽ", kCaptionX, 228, kCaptionWidth);
    builder.Value(id::kImageAddress, kFieldX, 228, kNumberWidth);
    builder.Caption(id::kImageSizeLabel, "ｻｲｽﾞ", kCaptionX, 244, kCaptionWidth);
    builder.Value(id::kImageSizeHex, kFieldX, 244, kNumberWidth);
    builder.Value(id::kImageSizeDecimal, kSecondFieldX, 244, kNumberWidth, style::AlignRight);

    builder.Group(id::kRangeGroup, "【読込／書込位置情報】", kLeftGroupX, 272, kLeftGroupWidth, 52);
    builder.Caption(id::kRelativeLabel, "相対", kCaptionX, 286, kCaptionWidth);
    builder.Value(id::kRelativeAddress, kFieldX, 286, kNumberWidth);
    builder.Caption(id::kRangeSizeLabel, "ｻｲｽﾞ", kCaptionX, 302, kCaptionWidth);
    builder.Value(id::kRangeSizeHex, kFieldX, 302, kNumberWidth);
    builder.Value(id::kRangeSizeDecimal, kSecondFieldX, 302, kNumberWidth, style::AlignRight);
}

void AddChosenMemory(TemplateBuilder& builder) {
    // Three lines of notice in 30 units, ending above the memory group at 220.
    builder.Notice(id::kNoManagementNotice,
                   "共有メモリイメージ管理ファイルはありません。\n"
                   "指定した共有メモリイメージファイルは\n"
                   "【現在使用中の共有メモリ】の指定に従い読み込みます。",
                   kLeftGroupX, 184, kLeftGroupWidth, 30);
    builder.Group(id::kChosenMemoryGroup, "【現在使用中の共有メモリ】", kLeftGroupX, 220,
                  kLeftGroupWidth, 82);
    builder.DropDown(id::kMemoryList, kCaptionX, 232, 188);
    builder.Caption(id::kChosenDefNameLabel, "def名称", kCaptionX, 250, kCaptionWidth);
    builder.Value(id::kChosenDefName, kFieldX, 250, 152);
    builder.Caption(id::kChosenAddressLabel, "ｱﾄﾞﾚｽ", kCaptionX, 266, kCaptionWidth);
    builder.Value(id::kChosenAddress, kFieldX, 266, kNumberWidth);
    builder.Caption(id::kChosenSizeLabel, "ｻｲｽﾞ", kCaptionX, 282, kCaptionWidth);
    builder.Value(id::kChosenSizeHex, kFieldX, 282, kNumberWidth);
    builder.Value(id::kChosenSizeDecimal, kSecondFieldX, 282, kNumberWidth, style::AlignRight);
}

void AddPosition(TemplateBuilder& builder) {
    constexpr int kX = 225;
    constexpr int kWidth = 56;
    constexpr int kValueX = 283;
    // Spans x 219 to 414, inside the outer group that ends at 420, and the same rows, 184 to 266,
    // as the memory group beside it.
    builder.Group(id::kPositionGroup, "【共有メモリイメージファイル相対位置】", 219, 184, 195, 82);
    builder.Caption(id::kModeLabel, "モード", kX, 198, kWidth);
    builder.Value(id::kMode, kValueX, 198, 125);
    builder.Caption(id::kHeaderSizeLabel, "ヘッダサイズ", kX, 214, kWidth);
    builder.Value(id::kHeaderSize, kValueX, 214, kNumberWidth);
    builder.Caption(id::kRecordSizeLabel, "レコードサイズ", kX, 230, kWidth);
    builder.Value(id::kRecordSize, kValueX, 230, kNumberWidth);
    builder.Caption(id::kPositionLabel, "レコード番号", kX, 246, kWidth);
    builder.Field(id::kPosition, kValueX, 246, 110);
}

}  // namespace

ui::DialogTemplate FileLoadDlgTemplate() {
    TemplateBuilder builder;
    builder.Caption(ui::kStaticId, "ファイル名称", 7, 7, 60, 10);
    builder.List(id::kList, ui::ControlKind::ListView, 7, 19, 413, 148);
    // Encloses both layouts from y 172 to 368, above the buttons at 374.
    builder.Group(ui::kStaticId, "共有メモリイメージ管理ファイル", 7, 172, 413, 196);
    // The dialog starts in the layout for a data file without management file.
    AddChosenMemory(builder);
    // Everything added from here on starts hidden, so AddChosenMemory must stay before this mark
    // and the two record parts after it.
    const std::size_t managementLayout = builder.Count();
    AddImageMemory(builder);
    AddPosition(builder);
    builder.HideSince(managementLayout);
    builder.Button(id::kBinaryDump, "バイナリダンプ表示", 7, 374, 84, 16);
    builder.Button(id::kSiteFolder, "サイト", 95, 374, 40, 16);
    builder.DefaultButton(id::kOk, "OK", 300, 374, 56, 16);
    builder.Button(id::kCancel, "キャンセル", 364, 374, 56, 16);
    return builder.Build("共有メモリイメージファイル選択", kFileLoadDlgWidth, kFileLoadDlgHeight);
}

}  // namespace console
