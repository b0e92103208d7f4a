#include "console/windows/sequence/SequenceDialogTemplate.h"

#include "console/windows/template_builder.h"

namespace console {
namespace {

namespace id = sequence_id;
namespace style = ui::style;

// The tree starts beneath the top band.
constexpr int kTreeTop = 28;

// Top band, row 1: the run buttons' twins and the two run switches.
void AddTopRow(TemplateBuilder& builder) {
    constexpr int y = 2;
    constexpr int cy = kTemplateLineHeight;
    builder.Button(id::kLoadTop, "シーケンス読込 ...", 4, y, 62, cy);
    builder.Button(id::kStartTop, "ﾃｽﾄ開始", 68, y, 34, cy);
    builder.Button(id::kSkipTop, "テストスキップ", 104, y, 56, cy);
    builder.Button(id::kSelectTop, "テスト選択", 162, y, 42, cy);
    builder.Check(id::kStepExecution, "step実行", 210, y, 42);
    builder.Check(id::kAutoExecution, "自動実行", 254, y, 42);
}

// Top band, row 2: where the run stands.
void AddRunState(TemplateBuilder& builder) {
    constexpr int y = 15;
    builder.Value(id::kProgress, 4, y, 44, style::AlignCenter, "xxxx/xxxx");
    builder.Value(id::kItemTitle, 50, y, 236);
    builder.Add(id::kUnused, ui::ControlKind::PushButton, {}, 290, y, 6, kTemplateLineHeight,
                style::Hidden);
}

// Top band, right: the memory the runner reads and writes.
void AddRunnerMemory(TemplateBuilder& builder) {
    constexpr int y = 12;
    builder.Group(ui::kStaticId, "【共有メモリ情報】", 302, 0, 365, kTreeTop - 1);
    builder.Value(id::kMemoryLabel, 306, y, 94);
    builder.Value(id::kDefName, 402, y, 80);
    // Wide enough for a whole mapped address of this platform (up to "0x7FFFFFFFFFFF").
    builder.Value(id::kBase, 484, y, 64);
    builder.Value(id::kSizeHex, 550, y, 42);
    builder.Value(id::kSizeDecimal, 594, y, 42, style::AlignRight);
    builder.Value(id::kEndian, 638, y, 26, style::AlignCenter);
}

// Bottom: message line, loaded file, run buttons, site log and the way out.
void AddBottom(TemplateBuilder& builder) {
    builder.Caption(id::kMessageLabel, "メッセージ", 8, 395, 48);
    builder.Value(id::kMessage, 59, 395, 604);

    builder.Caption(id::kFileLabel, "CSVファイル", 8, 409, 48);
    builder.ReadOnlyField(id::kFileName, 59, 409, 476);
    builder.Button(id::kCsv, "csv", 539, 409, 27, kTemplateLineHeight);
    builder.Button(id::kXls, "xls", 568, 409, 27, kTemplateLineHeight);
    builder.Button(id::kSeqFolder, "サイト", 597, 409, 30, kTemplateLineHeight);

    constexpr int y = 424;
    constexpr int cy = 16;
    builder.Button(id::kLoad, "シーケンス読込 ...", 8, y, 88, cy);
    builder.Button(id::kStart, "テスト開始", 103, y, 76, cy);
    builder.Button(id::kSkip, "テストスキップ", 184, y, 76, cy);
    builder.Button(id::kSelect, "テスト選択", 266, y, 76, cy);
    builder.Button(id::kDataDisplay, "バイナリ表示＆設定 ...", 349, y, 120, cy);

    // The group's frame starts beneath its title; the buttons stand inside it, below the title.
    builder.Group(id::kLogGroup, "操作ログ", 484, 421, 80, 24);
    builder.Button(id::kLogDelete, "del", 487, 432, 26, 11);
    builder.Button(id::kLogDisplay, "disp", 515, 432, 26, 11);

    builder.Button(id::kClose, "閉じる", 568, y, 60, cy);
}

}  // namespace

ui::DialogTemplate SequenceDialogTemplate() {
    TemplateBuilder builder;
    AddTopRow(builder);
    AddRunState(builder);
    AddRunnerMemory(builder);
    builder.List(id::kTree, ui::ControlKind::TreeView, 4, kTreeTop, 663, 361);
    AddBottom(builder);
    // The caption is replaced by the system title when the window starts.
    return builder.Build("ZORVEK", kSequenceDialogWidth, kSequenceDialogHeight,
                         ui::dialog_style::Resizable);
}

}  // namespace console
