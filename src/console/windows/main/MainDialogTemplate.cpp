/*
 * Builds the main window's dialog template as plain data: one record per control with its id,
 * kind, text, position and size in dialog units, and style flags. A TemplateBuilder collects the
 * records. Its helpers fix the height and style of each kind of control, so the section functions
 * give only ids, texts and positions. MainDialogTemplate runs the sections in a fixed order: the
 * monitor, the page buttons, then the three columns of the bottom band. It then hands the list, in
 * the order the records were added, to the template along with the caption, size and style.
 */
#include "console/windows/main/MainDialogTemplate.h"

#include <array>
#include <string>

namespace console {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;
namespace style = ui::style;

// Every cell control is this size.
constexpr int kCellWidth = 78;
constexpr int kCellHeight = 12;
constexpr int kCellColumns = 8;
constexpr int kGridLinesPerHalf = 3;
// Left edges of the 8 cell columns. Neighbouring columns are 80 or 81 units apart, so 78-unit
// cells leave a gap of 2 or 3 units; column 2 ends at 246 and column 3 starts at 249.
constexpr std::array<int, kCellColumns> kCellColumnX = {8, 88, 168, 249, 329, 409, 489, 569};

// Top of the label, name and value control of each grid line, per half.
struct GridLineY {
    int label;
    int name;
    int value;
};
// Each half has three grid lines of 8 cells. The first upper line puts its label at 2, its name at
// 13 and its value at 25, and each control is 12 units tall.
constexpr std::array<GridLineY, kGridLinesPerHalf> kUpperLines = {
    {{2, 13, 25}, {46, 57, 69}, {90, 101, 113}}};
// The last lower value row runs from 244 to 256, which leaves room above the first page-button row
// at 262.
constexpr std::array<GridLineY, kGridLinesPerHalf> kLowerLines = {
    {{135, 147, 159}, {179, 190, 202}, {221, 232, 244}}};

// Page buttons: two rows of 25 beneath the monitor.
constexpr int kPageButtonsPerRow = 25;
constexpr int kPageButtonLeft = 8;
// A pitch of 26 with 24-unit buttons leaves a 2-unit gap. The 25th button of a row starts at 8 +
// 24 × 26 = 632 and ends at 656, inside the 671-unit window.
constexpr int kPageButtonPitch = 26;
constexpr int kPageButtonWidth = 24;
constexpr int kPageButtonHeight = 13;
// The second row ends at 276 + 13 = 289, just above the bottom band's groups at 292.
constexpr std::array<int, 2> kPageButtonRowY = {262, 276};

// Height of push buttons and single-line fields of the bottom band.
constexpr int kButtonHeight = 14;
constexpr int kFieldHeight = 12;
// Drop-down lists: the template height includes the open list.
constexpr int kDropDownHeight = 120;

// The helpers set the heights: push buttons are 14 units, captions and read-only fields are 12,
// drop-downs are 120. Only Add takes a free height.
class TemplateBuilder {
  public:
    // Flags default to no style, so a control gets only the flags passed here.
    void Add(int id, ControlKind kind, std::string text, int x, int y, int cx, int cy,
             ui::StyleFlags flags = style::None) {
        controls_.push_back(ControlTemplate{id, kind, std::move(text), x, y, cx, cy, flags});
    }
    void Group(int id, std::string title, int x, int y, int cx, int cy) {
        Add(id, ControlKind::GroupBox, std::move(title), x, y, cx, cy);
    }
    // Passing flags replaces the TabStop default rather than adding to it. A caller that adds
    // DefaultButton must therefore name TabStop too, as the "入力値更新" button does.
    void Button(int id, std::string text, int x, int y, int cx,
                ui::StyleFlags flags = style::TabStop) {
        Add(id, ControlKind::PushButton, std::move(text), x, y, cx, kButtonHeight, flags);
    }
    // A caption static beside a field, centred on the field's line.
    void Caption(int id, std::string text, int x, int y, int cx) {
        Add(id, ControlKind::Static, std::move(text), x, y, cx, kFieldHeight,
            style::CenterVertical);
    }
    // Fields are bordered, read-only and in the tab order; their text is empty unless given.
    void ReadOnlyField(int id, int x, int y, int cx, std::string text = {}) {
        Add(id, ControlKind::Edit, std::move(text), x, y, cx, kFieldHeight,
            style::Border | style::ReadOnly | style::TabStop);
    }
    void DropDown(int id, int x, int y, int cx) {
        Add(id, ControlKind::ComboBox, {}, x, y, cx, kDropDownHeight, style::TabStop);
    }
    // Moves the collected list out, so call it once, after every section has been added.
    std::vector<ControlTemplate> Take() { return std::move(controls_); }

  private:
    std::vector<ControlTemplate> controls_;
};

void AddHalf(TemplateBuilder& builder, int firstCell,
             const std::array<GridLineY, kGridLinesPerHalf>& lines) {
    for (int position = 0; position < main_id::kCellsPerHalf; ++position) {
        const int cell = firstCell + position;
        const GridLineY& line = lines[position / kCellColumns];
        const int x = kCellColumnX[position % kCellColumns];
        // The label is read-only, centred and borderless. The name below it is read-only and
        // bordered but has no tab stop. Only the value cell is editable.
        builder.Add(main_id::kFirstLabelCell + cell, ControlKind::Edit, {}, x, line.label,
                    kCellWidth, kCellHeight,
                    style::ReadOnly | style::AlignCenter | style::TabStop | style::OftenRewritten);
        builder.Add(main_id::kFirstNameCell + cell, ControlKind::Edit, {}, x, line.name, kCellWidth,
                    kCellHeight, style::ReadOnly | style::Border | style::OftenRewritten);
        builder.Add(main_id::kFirstValueCell + cell, ControlKind::Edit, {}, x, line.value,
                    kCellWidth, kCellHeight,
                    style::Border | style::AlignCenter | style::TabStop | style::OftenRewritten);
    }
}

// The upper half is cells 0 to 23 and the lower half is cells 24 to 47. Each scroll bar is 123
// units tall beside its half: 0 to 123 and 137 to 260.
void AddMonitor(TemplateBuilder& builder) {
    AddHalf(builder, 0, kUpperLines);
    AddHalf(builder, main_id::kCellsPerHalf, kLowerLines);
    builder.Add(main_id::kUpperScrollBar, ControlKind::VScrollBar, {}, 649, 0, 17, 123);
    builder.Add(main_id::kLowerScrollBar, ControlKind::VScrollBar, {}, 649, 137, 17, 123);
    builder.Add(main_id::kSameScroll, ControlKind::CheckBox, "スクロール連動", 606, 126, 60, 10,
                style::TabStop);
}

// Each page button is a radio button drawn as a push button, placed at row page / 25 and column
// page % 25. For example, page 30 is row 1, column 5: x 138, y 276, text "31", id 1331.
void AddPageButtons(TemplateBuilder& builder) {
    for (int page = 0; page < main_id::kPageButtonCount; ++page) {
        const int row = page / kPageButtonsPerRow;
        const int column = page % kPageButtonsPerRow;
        ui::StyleFlags flags = style::PushLike;
        if (page == 0) {
            // Only the first button starts a group and takes a tab stop, so all 50 buttons form
            // one group reached by a single tab stop.
            flags |= style::Group | style::TabStop;
        }
        builder.Add(main_id::kFirstPageButton + page, ControlKind::RadioButton,
                    std::to_string(page + 1), kPageButtonLeft + column * kPageButtonPitch,
                    kPageButtonRowY[row], kPageButtonWidth, kPageButtonHeight, flags);
    }
}

// Left column: site name, memory selection and the image loaded into the memory.
void AddSiteAndMemory(TemplateBuilder& builder) {
    builder.Group(main_id::kSiteNameGroup, "サイト名称", 8, 292, 186, 28);
    builder.Add(main_id::kSiteName, ControlKind::Static, "スタティック", 14, 303, 118, 12,
                style::AlignCenter | style::CenterVertical);
    // The "【異常】" mark sits beside the site name and shares its line at y 303.
    builder.Add(main_id::kAbnormal, ControlKind::Static, "【異常】", 136, 303, 52, 12,
                style::AlignCenter | style::CenterVertical);
    builder.Add(main_id::kSiteFolder, ControlKind::PushButton, "サイト", 198, 297, 34, 20,
                style::TabStop);

    // The memory group spans y 324 to 410. Its four field lines are 14 units apart, from 352 to
    // 394.
    builder.Group(main_id::kMemoryGroup, "【共有メモリ選択】", 8, 324, 224, 86);
    builder.DropDown(main_id::kMemoryList, 14, 336, 212);
    builder.Caption(main_id::kMappingNameLabel, "マッピング名称", 14, 352, 52);
    builder.ReadOnlyField(main_id::kMappingName, 68, 352, 158);
    builder.Caption(main_id::kDefNameLabel, "def名称", 14, 366, 52);
    builder.ReadOnlyField(main_id::kDefName, 68, 366, 158);
    builder.Caption(main_id::kAddressLabel, "アドレス", 14, 380, 52);
    builder.ReadOnlyField(main_id::kAddress, 68, 380, 70);
    builder.Caption(main_id::kSizeLabel, "サイズ", 14, 394, 52);
    builder.ReadOnlyField(main_id::kSizeHex, 68, 394, 70);
    // The decimal size sits beside the hex size on the same line.
    builder.ReadOnlyField(main_id::kSizeDecimal, 142, 394, 84);

    builder.Caption(main_id::kImageDataLabel, "共有メモリイメージファイル", 8, 415, 104);
    // Starts with the "－－－" placeholder; PathEllipsis shortens long paths to fit the 120-unit
    // field.
    builder.Add(main_id::kImageDataPath, ControlKind::Edit, "－－－", 112, 415, 120, kFieldHeight,
                style::Border | style::ReadOnly | style::TabStop | style::PathEllipsis);
    // The mode's caption is as wide as its longest text, "ファイルの先頭位置".
    builder.Caption(main_id::kReadPositionLabel, "モード", 8, 430, 64);
    builder.ReadOnlyField(main_id::kReadPosition, 74, 430, 100);
}

// Middle column: pages, the operation allocation file and the update buttons.
void AddPagesAndUpdate(TemplateBuilder& builder) {
    builder.Group(main_id::kPageGroup, "【設定定義CSVファイル選択】", 240, 292, 216, 48);
    builder.DropDown(main_id::kPageList, 246, 304, 204);
    builder.ReadOnlyField(main_id::kPageFile, 246, 322, 140);
    builder.Button(main_id::kPageCsv, "csv", 390, 321, 28);
    builder.Button(main_id::kPageXls, "xls", 422, 321, 28);

    builder.Group(main_id::kAllocationGroup, "サイト操作割付定義ファイル", 240, 344, 216, 46);
    builder.Caption(main_id::kAllocationFileLabel, "ファイル名称", 246, 357, 48);
    builder.ReadOnlyField(main_id::kAllocationFile, 296, 357, 154);
    builder.Caption(main_id::kAllocationCommentLabel, "  コメント", 246, 372, 48);
    builder.ReadOnlyField(main_id::kAllocationComment, 296, 372, 154);

    builder.Group(main_id::kUpdateGroup, "操作【更新】", 240, 394, 216, 34);
    // TabStop is named again because passing DefaultButton replaces the builder's default flags.
    builder.Button(main_id::kUpdateValues, "入力値更新", 246, 407, 62,
                   style::TabStop | style::DefaultButton);
    builder.Button(main_id::kInitialValues, "初期値設定（CSV）", 312, 407, 78);
    builder.Button(main_id::kRefreshStop, "周期更新停止", 394, 407, 56);

    // Starts with placeholder text.
    builder.Add(main_id::kUserLibraryLabel, ControlKind::Static,
                "組み込みタイプ　：　---  [ version ]", 240, 432, 216, 10, style::CenterVertical);
}

// Right column: image data, radix, byte order, the other windows and the way out.
void AddOperations(TemplateBuilder& builder) {
    builder.Group(main_id::kImageGroup, "操作【共有メモリイメージデータ】", 464, 292, 202, 34);
    builder.Button(main_id::kImageLoad, "読込 ...", 470, 305, 44);
    builder.Button(main_id::kImageSave, "保存 ...", 518, 305, 44);
    builder.Button(main_id::kBinaryDisplay, "バイナリ表示＆設定 ...", 566, 305, 94);

    builder.Group(main_id::kRadixGroup, "【変換タイプ】", 464, 330, 100, 40);
    // Group starts a radio group at the hex button. The decimal button has no Group flag, so it
    // joins the same group; the endian pair works the same way.
    builder.Add(main_id::kRadixHex, ControlKind::RadioButton, "１６進数", 470, 342, 46, 10,
                style::Group | style::TabStop);
    builder.Add(main_id::kRadixDecimal, ControlKind::RadioButton, "１０進数", 470, 355, 46, 10);
    builder.Button(main_id::kConversionDisplay, "変換表示", 518, 346, 40);

    builder.Group(main_id::kEndianGroup, "【エンディアン】", 568, 330, 98, 40);
    builder.Add(main_id::kLittleEndian, ControlKind::RadioButton, "リトル", 576, 342, 50, 10,
                style::Group | style::TabStop);
    builder.Add(main_id::kBigEndian, ControlKind::RadioButton, "ビック", 576, 355, 50, 10);

    builder.Button(main_id::kSequence, "シーケンス操作 ...", 464, 376, 99);
    builder.Button(main_id::kSystemManagement, "システム管理操作...", 567, 376, 99);

    // The 126 × 40 logo picture fills the right corner; "終了" sits to its right at x 598.
    builder.Add(main_id::kLogo, ControlKind::Picture, {}, 464, 398, 126, 40);
    builder.Add(main_id::kExit, ControlKind::PushButton, "終了", 598, 421, 68, 18, style::TabStop);
}

}  // namespace

// Builds a new template on every call; nothing is cached between calls.
ui::DialogTemplate MainDialogTemplate() {
    TemplateBuilder builder;
    AddMonitor(builder);
    AddPageButtons(builder);
    AddSiteAndMemory(builder);
    AddPagesAndUpdate(builder);
    AddOperations(builder);

    ui::DialogTemplate dialog;
    dialog.caption = "ZORVEK";
    dialog.cx = kMainDialogWidth;
    dialog.cy = kMainDialogHeight;
    // Only the visible and minimize-box styles are set.
    dialog.style = ui::dialog_style::Visible | ui::dialog_style::MinimizeBox;
    dialog.controls = builder.Take();
    return dialog;
}

}  // namespace console
