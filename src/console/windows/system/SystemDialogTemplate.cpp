/*
 * Builds the system-management window's template as a list of controls in dialog units, one
 * TemplateBuilder call per control. SystemDialogTemplate adds the outer site frame, then each band
 * in turn through the Add helpers, and the order of the calls is the order of the controls in the
 * template. AddLists depends on that order: it counts the controls before the upper list and marks
 * everything added after the count hidden, so nothing may be added inside that span by mistake.
 */
#include "console/windows/system/SystemDialogTemplate.h"

#include <cstddef>

#include "console/windows/template_builder.h"

namespace console {
namespace {

namespace id = system_id;
namespace style = ui::style;

// The site line's buttons are 16 units tall rather than the builder's 14, and sit at y 13, one
// unit above the 14-unit captions at y 14.
constexpr int kTopButtonHeight = 16;
constexpr int kFileCaptionWidth = 46;  // "ファイル名称"

void AddSite(TemplateBuilder& builder) {
    builder.Caption(id::kSiteNameLabel, "サイト名称", 10, 14, 44, 14);
    builder.Caption(id::kSiteName, {}, 56, 14, 170, 14, style::AlignCenter);
    builder.Button(id::kSiteHistory, "サイト来歴管理を開く", 230, 13, 100, kTopButtonHeight);
    builder.Button(id::kExplorer, "サイトをエクスプローラで開く", 340, 13, 110, kTopButtonHeight);
    builder.Button(id::kManual, "取扱説明書を開く", 454, 13, 84, kTopButtonHeight);
}

void AddFiles(TemplateBuilder& builder) {
    builder.Group(id::kAllocationGroup, "サイト操作割付定義ファイル", 10, 34, 324, 48);
    builder.Caption(id::kAllocationFileLabel, "ファイル名称", 16, 47, kFileCaptionWidth);
    builder.ReadOnlyField(id::kAllocationFile, 64, 47, 226);
    builder.Button(id::kOpenAllocationFile, "開く", 294, 46, 34);
    builder.Caption(id::kAllocationCommentLabel, "コメント", 16, 63, kFileCaptionWidth);
    builder.ReadOnlyField(id::kAllocationComment, 64, 63, 264);

    builder.Group(id::kSystemIniGroup, "システムINIファイル", 10, 86, 324, 32);
    // This caption takes the shared static id rather than an id of its own like the allocation
    // labels, so the window cannot reach it by id.
    builder.Caption(ui::kStaticId, "ファイル名称", 16, 99, kFileCaptionWidth);
    builder.ReadOnlyField(id::kSystemIniName, 64, 99, 226);
    builder.Button(id::kOpenSystemIni, "開く", 294, 98, 34);

    builder.Group(id::kLibraryGroup, "システム用組み込みDLL情報", 340, 34, 321, 32);
    builder.Caption(id::kLibraryLabel, {}, 346, 47, 309);
}

// Kind choice (push-like radios) and file filter; captions of the kinds come with the mode.
void AddChoices(TemplateBuilder& builder) {
    constexpr int kKindWidth = 72;
    constexpr int kKindPitch = 74;
    // Kind 0 at x 16 starts the radio group; kinds 1 to 3 follow at 90, 164 and 238, each 2 units
    // apart, and the last ends at 310, before the filter radios at 330.
    for (int kind = 0; kind < id::kKindCount; ++kind) {
        builder.Radio(id::kFirstKind + kind, {}, 16 + kind * kKindPitch, 135, kKindWidth, kind == 0,
                      14, style::PushLike);
    }
    // The csv radio starts a second group, so the filter is checked apart from the kind choice.
    builder.Radio(id::kFilterCsv, "csv", 330, 137, 34, true, 10);
    builder.Radio(id::kFilterXls, "xls", 366, 137, 34, false, 10);
    builder.Radio(id::kFilterAll, "すべて", 402, 137, 44, false, 10);
}

void AddLists(TemplateBuilder& builder) {
    constexpr int kLeft = 16;
    constexpr int kWidth = 550;
    constexpr ui::StyleFlags kSorted = style::SortAscending;
    builder.Caption(id::kListTitle, {}, kLeft, 153, 300, 10);
    // The large list runs from y 165 to 405; the upper list (165 to 273), the lower title (277)
    // and the lower list (289 to 385) fill the same band.
    builder.List(id::kLargeList, ui::ControlKind::ListView, kLeft, 165, kWidth, 240, kSorted);
    // The upper and lower lists share the large list's place; the window starts with the large one.
    const std::size_t pairedLists = builder.Count();
    builder.List(id::kUpperList, ui::ControlKind::ListView, kLeft, 165, kWidth, 108, kSorted);
    builder.Caption(id::kLowerListTitle, {}, kLeft, 277, 300, 10);
    builder.List(id::kLowerList, ui::ControlKind::ListView, kLeft, 289, kWidth, 96, kSorted);
    builder.Caption(id::kImageFileLabel, "イメージファイル名称", kLeft, 391, 78);
    builder.ReadOnlyField(id::kImageFile, 96, 391, 300);
    // Hides the five controls added after the count: the upper list, the lower title, the lower
    // list and the image file caption and field; the list title and the large list stay shown.
    builder.HideSince(pairedLists);
}

void AddActions(TemplateBuilder& builder) {
    // The action column starts at x 572, six units right of the lists' edge at 566, with the
    // buttons 20 units apart from y 165, the top of the lists.
    constexpr int x = 572;
    constexpr int cx = 83;
    builder.Button(id::kAction1, {}, x, 165, cx, 16);
    builder.Button(id::kAction2, {}, x, 185, cx, 16);
    builder.Button(id::kAction3, {}, x, 205, cx, 16);
    builder.Button(id::kAction4, {}, x, 225, cx, 16);
}

void AddBottomEdge(TemplateBuilder& builder) {
    constexpr int y = 418;
    constexpr int cy = 18;
    builder.Button(id::kSiteMode, "サイト操作", 10, y, 92, cy);
    builder.Button(id::kMemoryMode, "共有メモリ割付編集", 106, y, 92, cy);
    builder.Button(id::kAllocationMode, "サイト操作割付編集", 202, y, 92, cy);
    builder.Button(id::kDefinitionMode, "定義ファイル編集", 298, y, 92, cy);
    // "閉じる" ends at x 661, the right edge of the mode group above it.
    builder.DefaultButton(id::kClose, "閉じる", 591, y, 70, cy);
}

}  // namespace

ui::DialogTemplate SystemDialogTemplate() {
    TemplateBuilder builder;
    // The outer frame spans 4 to 667 across and 2 to 442 down, inside the 671 by 446 window.
    builder.Group(id::kSiteGroup, "操作対象サイト", 4, 2, 663, 440);
    AddSite(builder);
    AddFiles(builder);
    // The mode group spans y 122 to 412, just above the bottom row of buttons at 418.
    builder.Group(id::kModeGroup, "【定義ファイル編集操作】", 10, 122, 651, 290);
    AddChoices(builder);
    AddLists(builder);
    AddActions(builder);
    AddBottomEdge(builder);
    // The caption is replaced by the system title when the window starts.
    return builder.Build("ZORVEK", kSystemDialogWidth, kSystemDialogHeight);
}

}  // namespace console
