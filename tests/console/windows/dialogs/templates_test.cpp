// Every window template of the console built into a real dialog: ids unique,
// controls inside the window and never on top of each other (a group box may
// hold controls wholly inside its frame, beneath its title; controls of two
// layouts that a window never shows together may share a place), the texts
// given to the templates there and readable in the dialog font (with the
// longest texts the windows put in later), radio groups exclusive and apart,
// and Enter's default button the intended one.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/windows/data_display/DataDisplayTemplate.h"
#include "console/windows/dialogs/AboutDlgTemplate.h"
#include "console/windows/dialogs/BDumpDlgTemplate.h"
#include "console/windows/dialogs/BinaryDumpDlgTemplate.h"
#include "console/windows/dialogs/FileLoadDlgTemplate.h"
#include "console/windows/dialogs/FileSaveDlgTemplate.h"
#include "console/windows/dialogs/FileSelectDlg3Template.h"
#include "console/windows/dialogs/InputCsvDlgTemplate.h"
#include "console/windows/dialogs/InputSiteDlgTemplate.h"
#include "console/windows/sequence/SequenceDialogTemplate.h"
#include "console/windows/system/SystemDialogTemplate.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/text.h"

namespace {

using ui::kStaticId;

// A text of a control; kStaticId: of some control that has no id.
struct Text {
    // The control's id; a Text with kStaticId matches any control that has no id and shows the
    // same text.
    int id;
    // Compared exactly with the text the built control shows, so mnemonics, full-width characters
    // and line breaks must match byte for byte.
    const char* text;
};

// One parameter row: a template and what the built dialog is expected to show and keep.
struct TemplateCase {
    // Used as the test-name suffix and by PrintTo, so it must hold only letters, digits or
    // underscores.
    const char* name;
    // Builds a fresh template on each call; SetUp keeps its own copy for the dialog it builds.
    ui::DialogTemplate (*make)();
    // Compared exactly with the built dialog's caption.
    const char* caption;
    std::vector<Text> texts;                // as the template gives them
    std::vector<Text> laterTexts;           // the longest the window puts in later
    // A control listed in no layout counts as shown in every layout; an overlap is excused only
    // when both controls sit in different layouts.
    std::vector<std::vector<int>> layouts;  // controls of different layouts may share a place
    // The first member of each group is the one clicked first, and the one expected to stay
    // checked while another group is being exercised.
    std::vector<std::vector<int>> radioGroups;
    // With the default of kStaticId, a push button is expected to be the default only if it has no
    // id itself.
    int defaultButton = kStaticId;
    // A null rectangle means there is no area to check; otherwise it is converted to pixels and
    // must touch no control.
    QRect keepClear;  // dialog units, painted by the window
};

// Lets gtest print a case by its name in failure output instead of dumping its bytes.
void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

namespace seq = console::sequence_id;
namespace disp = console::data_display_id;
namespace sys = console::system_id;
namespace load = console::file_load_id;
namespace save = console::file_save_id;
namespace fdump = console::file_dump_id;
namespace mdump = console::memory_dump_id;

// Later texts hold the widest values a window shows: "-2147483648" is the longest 32-bit signed
// decimal and "18446744073709551615" the longest unsigned 64-bit one. FileDump's keep-clear area
// subtracts 1 from its right and bottom because a QRect built from two points includes both
// corners.
const TemplateCase kCases[] = {
    {"Sequence",
     console::SequenceDialogTemplate,
     "ZORVEK",
     {{seq::kLoad, "シーケンス読込 ..."},
      {seq::kLoadTop, "シーケンス読込 ..."},
      {seq::kStart, "テスト開始"},
      {seq::kStartTop, "ﾃｽﾄ開始"},
      {seq::kSkip, "テストスキップ"},
      {seq::kSkipTop, "テストスキップ"},
      {seq::kSelect, "テスト選択"},
      {seq::kSelectTop, "テスト選択"},
      {seq::kClose, "閉じる"},
      {seq::kDataDisplay, "バイナリ表示＆設定 ..."},
      {seq::kCsv, "csv"},
      {seq::kXls, "xls"},
      {seq::kLogDelete, "del"},
      {seq::kLogDisplay, "disp"},
      {seq::kLogGroup, "操作ログ"},
      {seq::kSeqFolder, "サイト"},
      {seq::kStepExecution, "step実行"},
      {seq::kAutoExecution, "自動実行"},
      {seq::kProgress, "xxxx/xxxx"},
      {seq::kMessageLabel, "メッセージ"},
      {seq::kFileLabel, "CSVファイル"},
      {kStaticId, "【共有メモリ情報】"}},
     {{seq::kStart, "テスト継続"},
      {seq::kStartTop, "ﾃｽﾄ継続"},
      {seq::kProgress, "9999/9999"},
      {seq::kBase, "0xFFFFFFFF"},
      {seq::kSizeHex, "0xFFFFFFFF"},
      {seq::kSizeDecimal, "-2147483648"},
      {seq::kEndian, "Little"}},
     {},
     {},
     kStaticId,
     {}},
    {"DataDisplay",
     console::DataDisplayTemplate,
     "共有メモリデータ表示＆データ設定",
     {{kStaticId, "共有メモリ名称＆アドレス"},
      {kStaticId, "def名称"},
      {disp::kSourceDefName, "保存対象共有メモリdef名称"},
      {kStaticId, "ｱﾄﾞﾚｽ"},
      {kStaticId, "ｻｲｽﾞ"},
      {kStaticId, "相対ｱﾄﾞﾚｽ"},
      {disp::kShowAddress, "指定アドレス表示"},
      {disp::kPageBack, "<<"},
      {disp::kPageForward, ">>"},
      {disp::kDumpList, "ダンプリスト表示"},
      {disp::kBinaryDump, "バイナリダンプ表示"},
      {disp::kSiteFolder, "サイト"},
      {kStaticId, "設定データ"},
      {kStaticId, "行"},
      {kStaticId, "列"},
      {kStaticId, "値"},
      {disp::kSetValue, "指定データ設定"},
      {disp::kClose, "閉じる"},
      {disp::kExpand, "転写機能　拡張(&E)>>"},
      {kStaticId, "転写先共有メモリ名称"},
      {disp::kTransfer, "転写"}},
     {{disp::kExpand, "<<転写機能　縮小(&E)"},
      {disp::kSourceBase, "0xFFFFFFFF"},
      {disp::kSourceSizeDecimal, "-2147483648"},
      {disp::kSelectedOffset, "0x7FFFFFFF  ( 2147483647 )"},
      {disp::kSelectedRow, "0xFFFFFFFF"},
      {disp::kTargetSizeDecimal, "-2147483648"}},
     {},
     {},
     disp::kShowAddress,
     {}},
    {"System",
     console::SystemDialogTemplate,
     "ZORVEK",
     {{sys::kClose, "閉じる"},
      {sys::kSiteMode, "サイト操作"},
      {sys::kMemoryMode, "共有メモリ割付編集"},
      {sys::kAllocationMode, "サイト操作割付編集"},
      {sys::kDefinitionMode, "定義ファイル編集"},
      {sys::kManual, "取扱説明書を開く"},
      {sys::kSiteGroup, "操作対象サイト"},
      {sys::kSiteNameLabel, "サイト名称"},
      {sys::kSiteHistory, "サイト来歴管理を開く"},
      {sys::kAllocationGroup, "サイト操作割付定義ファイル"},
      {sys::kAllocationFileLabel, "ファイル名称"},
      {sys::kAllocationCommentLabel, "コメント"},
      {sys::kOpenAllocationFile, "開く"},
      {sys::kSystemIniGroup, "システムINIファイル"},
      {kStaticId, "ファイル名称"},
      {sys::kOpenSystemIni, "開く"},
      {sys::kExplorer, "サイトをエクスプローラで開く"},
      {sys::kLibraryGroup, "システム用組み込みDLL情報"},
      {sys::kModeGroup, "【定義ファイル編集操作】"},
      {sys::kFilterCsv, "csv"},
      {sys::kFilterXls, "xls"},
      {sys::kFilterAll, "すべて"},
      {sys::kImageFileLabel, "イメージファイル名称"}},
     {{sys::kModeGroup, "【サイト操作割付定義ファイル操作】"},
      {sys::kFirstKind, "変更・編集"},
      {sys::kFirstKind + 3, "パターン変換"},
      {sys::kListTitle, "サイト操作割付定義ファイル"},
      {sys::kLowerListTitle, "設定定義CSVファイル"},
      {sys::kAction2, "テキストで開く"},
      {sys::kAction3, "COPYして作成"},
      {sys::kAction4, "バイナリ表示＆設定..."}},
     {{sys::kLargeList},
      {sys::kUpperList, sys::kLowerListTitle, sys::kLowerList, sys::kImageFileLabel,
       sys::kImageFile}},
     {{sys::kFirstKind, sys::kFirstKind + 1, sys::kFirstKind + 2, sys::kFirstKind + 3},
      {sys::kFilterCsv, sys::kFilterXls, sys::kFilterAll}},
     sys::kClose,
     {}},
    {"About",
     console::AboutDlgTemplate,
     "ZORVEKのﾊﾞｰｼﾞｮﾝ情報",
     {{kStaticId, "ZORVEK Version 2.26"}, {console::about_id::kOk, "OK"}},
     {},
     {},
     {},
     console::about_id::kOk,
     {}},
    {"FileLoad",
     console::FileLoadDlgTemplate,
     "共有メモリイメージファイル選択",
     {{kStaticId, "ファイル名称"},
      {kStaticId, "共有メモリイメージ管理ファイル"},
      {load::kOk, "OK"},
      {load::kBinaryDump, "バイナリダンプ表示"},
      {load::kSiteFolder, "サイト"},
      {load::kCancel, "キャンセル"},
      {load::kImageMemoryGroup, "【共有メモリ情報】"},
      {load::kImageMemoryLabel, "設定中共有メモリ名称"},
      {load::kImageDefNameLabel, "def名称"},
      {load::kImageAddressLabel, "ｱﾄﾞﾚｽ"},
      {load::kImageSizeLabel, "ｻｲｽﾞ"},
      {load::kRangeGroup, "【読込／書込位置情報】"},
      {load::kRelativeLabel, "相対"},
      {load::kRangeSizeLabel, "ｻｲｽﾞ"},
      {load::kNoManagementNotice,
       "共有メモリイメージ管理ファイルはありません。\n指定した共有メモリイメージファイルは\n"
       "【現在使用中の共有メモリ】の指定に従い読み込みます。"},
      {load::kChosenMemoryGroup, "【現在使用中の共有メモリ】"},
      {load::kChosenDefNameLabel, "def名称"},
      {load::kChosenAddressLabel, "ｱﾄﾞﾚｽ"},
      {load::kChosenSizeLabel, "ｻｲｽﾞ"},
      {load::kPositionGroup, "【共有メモリイメージファイル相対位置】"},
      {load::kModeLabel, "モード"},
      {load::kHeaderSizeLabel, "ヘッダサイズ"},
      {load::kRecordSizeLabel, "レコードサイズ"},
      {load::kPositionLabel, "レコード番号"}},
     {{load::kPositionLabel, "バイト相対位置"},
      {load::kMode, "ファイルの先頭位置指定"},
      {load::kImageAddress, "0xffffffff"},
      {load::kImageSizeDecimal, "-2147483648"},
      {load::kPosition, "999999999999999999"}},
     {{load::kImageMemoryGroup, load::kImageMemoryLabel, load::kImageDefNameLabel,
       load::kImageDefName, load::kImageAddressLabel, load::kImageAddress, load::kImageSizeLabel,
       load::kImageSizeHex, load::kImageSizeDecimal, load::kRangeGroup, load::kRelativeLabel,
       load::kRelativeAddress, load::kRangeSizeLabel, load::kRangeSizeHex, load::kRangeSizeDecimal},
      {load::kNoManagementNotice, load::kChosenMemoryGroup, load::kMemoryList,
       load::kChosenDefNameLabel, load::kChosenDefName, load::kChosenAddressLabel,
       load::kChosenAddress, load::kChosenSizeLabel, load::kChosenSizeHex,
       load::kChosenSizeDecimal}},
     {},
     load::kOk,
     {}},
    {"FileSave",
     console::FileSaveDlgTemplate,
     "共有メモリイメージファイル保存",
     {{kStaticId, "ファイル名称"},
      {kStaticId, "保存ファイル名称"},
      {kStaticId, "【共有メモリ情報】"},
      {save::kDefNameLabel, "def名称"},
      {save::kDefName, "保存対象共有メモリdef名称"},
      {save::kAddressLabel, "ｱﾄﾞﾚｽ"},
      {save::kSizeLabel, "ｻｲｽﾞ"},
      {kStaticId, "【読込／書込位置情報】"},
      {save::kRelativeLabel, "相対"},
      {save::kRangeSizeLabel, "ｻｲｽﾞ"},
      {save::kOk, "OK"},
      {save::kBinaryDump, "バイナリダンプ表示"},
      {save::kSiteFolder, "サイト"},
      {save::kCancel, "キャンセル"}},
     {{save::kAddress, "0xffffffff"},
      {save::kSizeDecimal, "-2147483648"},
      {save::kRelativeAddress, "0xffffffff"}},
     {},
     {},
     save::kOk,
     {}},
    {"FileSelect",
     console::FileSelectDlg3Template,
     "ファイル選択",
     {{console::file_select_id::kSelect, "選択"},
      {console::file_select_id::kClose, "閉じる"},
      {kStaticId, "ファイル名称"}},
     {},
     {},
     {},
     console::file_select_id::kSelect,
     {}},
    {"FileDump",
     console::BDumpDlgTemplate,
     "バイナリダンプ指定表示",
     {{kStaticId, "ファイル名"},
      {kStaticId, "ファイルサイズ"},
      {kStaticId, "(byte)"},
      {fdump::kModeFile, "ファイル内ダンプ指定"},
      {fdump::kModeRecord, "レコードダンプ指定"},
      {fdump::kModeInRecord, "レコード内ダンプ指定"},
      {kStaticId, "ファイルダンプ開始位置"},
      {kStaticId, "ファイルダンプサイズ"},
      {kStaticId, "開始レコード番号"},
      {kStaticId, "レコードサイズ"},
      {kStaticId, "レコード内ダンプ開始位置"},
      {kStaticId, "レコードダンプサイズ"},
      {kStaticId, "表示タイプ"},
      {fdump::kDecimal, "１０進表示"},
      {fdump::kHexadecimal, "１６進表示"},
      {fdump::kOk, "ダンプ実行"},
      {fdump::kCancel, "キャンセル"}},
     {{fdump::kFileSize, "0xFFFFFFFFFFFFFFFF"}, {fdump::kStartPosition, "18446744073709551615"}},
     {},
     {{fdump::kModeFile, fdump::kModeRecord, fdump::kModeInRecord},
      {fdump::kDecimal, fdump::kHexadecimal}},
     fdump::kOk,
     QRect(QPoint(console::kFileDumpDiagramLeft, console::kFileDumpDiagramTop),
           QPoint(console::kFileDumpDiagramRight - 1, console::kFileDumpDiagramBottom - 1))},
    {"MemoryDump",
     console::BinaryDumpDlgTemplate,
     "バイナリダンプ表示指定",
     {{kStaticId, "共有メモリ名称"},
      {kStaticId, "アドレス"},
      {kStaticId, "サイズ"},
      {kStaticId, "ダンプ指定"},
      {mdump::kDumpSizeMode, "ダンプサイズ指定"},
      {mdump::kRecordSizeMode, "レコードサイズ指定"},
      {kStaticId, "ダンプ開始位置"},
      {kStaticId, "ダンプサイズ"},
      {kStaticId, "レコードサイズ"},
      {mdump::kCancel, "キャンセル"}},
     {{mdump::kStartOffset, "0xffffffff"}},
     {},
     {{mdump::kDumpSizeMode, mdump::kRecordSizeMode}},
     mdump::kOk,
     {}},
    {"InputCsv",
     console::InputCsvDlgTemplate,
     "定義CSVファイル名称指定",
     {{kStaticId, "定義CSVファイル名称を指定してください。　　（拡張子不要）"},
      {kStaticId, "定義CSVファイル名称"},
      {console::input_csv_id::kCreate, "作成"},
      {console::input_csv_id::kCancel, "キャンセル"}},
     {},
     {},
     {},
     console::input_csv_id::kCreate,
     {}},
    {"InputSite",
     console::InputSiteDlgTemplate,
     "サイト名称指定",
     {{kStaticId, "サイト名称を指定してください。"},
      {kStaticId, "サイト名称"},
      {console::input_site_id::kCreate, "作成実行"},
      {console::input_site_id::kCancel, "キャンセル"}},
     {},
     {},
     {},
     console::input_site_id::kCreate,
     {}},
};

// A control of the built dialog with its template entry.
struct Placed {
    // Points into template_.controls, so that vector must not be resized once SetUp has filled
    // controls_.
    const ui::ControlTemplate* entry;
    // The matching direct child of the dialog, which owns it.
    QWidget* widget;
    // Geometry in pixels, relative to the dialog, which is the frame the window-bounds and overlap
    // checks compare in.
    QRect rect() const { return widget->geometry(); }
    // Only group boxes may contain other controls in the overlap test.
    bool IsGroup() const { return entry->kind == ui::ControlKind::GroupBox; }
};

// Reports template coordinates in dialog units rather than pixels, so a failure points to the
// numbers written in the template source.
std::string Describe(const Placed& control) {
    return "control " + std::to_string(control.entry->id) + " at (" +
           std::to_string(control.entry->x) + ", " + std::to_string(control.entry->y) + ")";
}

// Each test gets a freshly built dialog for its case; nothing carries over between tests.
class TemplateTest : public ::testing::TestWithParam<TemplateCase> {
  protected:
    void SetUp() override {
        template_ = GetParam().make();
        dialog_ = std::make_unique<ui::Dialog>(template_);
        // Create builds the widgets, so geometry and texts can be read without showing the dialog.
        dialog_->Create();
        const QList<QWidget*> children =
            dialog_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Pairing by position needs exactly one direct child per template control, created in
        // template order; an ASSERT in SetUp stops the test before its body runs.
        ASSERT_EQ(children.size(), static_cast<qsizetype>(template_.controls.size()));
        for (qsizetype i = 0; i < children.size(); ++i) {
            controls_.push_back(Placed{&template_.controls[static_cast<size_t>(i)], children[i]});
        }
    }

    // Index of the layout that holds `id`, -1 for controls shown in every layout.
    int LayoutOf(int id) const {
        // The first layout containing the id wins, so an id listed twice is treated as belonging
        // to the earlier layout.
        const auto& layouts = GetParam().layouts;
        for (size_t i = 0; i < layouts.size(); ++i) {
            if (std::find(layouts[i].begin(), layouts[i].end(), id) != layouts[i].end()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // True only when both controls have a layout and the layouts differ; for example, FileLoad's
    // image-memory group (layout 0) and its no-management notice (layout 1) may share a place.
    bool NeverShownTogether(const Placed& a, const Placed& b) const {
        const int layoutA = LayoutOf(a.entry->id);
        const int layoutB = LayoutOf(b.entry->id);
        return layoutA >= 0 && layoutB >= 0 && layoutA != layoutB;
    }

    ui::DialogTemplate template_;
    std::unique_ptr<ui::Dialog> dialog_;
    std::vector<Placed> controls_;
};

// Controls with kStaticId are skipped, since any number of them may share that id.
TEST_P(TemplateTest, IdsAreUnique) {
    std::set<int> seen;
    for (const ui::ControlTemplate& control : template_.controls) {
        if (control.id != kStaticId) {
            EXPECT_TRUE(seen.insert(control.id).second) << "id " << control.id << " twice";
        }
    }
}

TEST_P(TemplateTest, ControlsLieInsideTheWindowAndApart) {
    const QRect window(QPoint(0, 0), dialog_->size());
    // One line of the dialog font stands for the height a group box's title takes.
    const int titleHeight = QFontMetrics(dialog_->font()).height();
    const QRect& clear = GetParam().keepClear;
    // The keep-clear area is given in dialog units and converted with the dialog's own units, so
    // it scales with the font just as the controls do.
    const QRect clearPixels =
        clear.isNull()
            ? QRect()
            : dialog_->Units().ToPixels(clear.x(), clear.y(), clear.width(), clear.height());
    for (size_t i = 0; i < controls_.size(); ++i) {
        const Placed& a = controls_[i];
        // The window rectangle starts at 0,0 because the controls' geometry is relative to the
        // dialog.
        EXPECT_TRUE(window.contains(a.rect())) << Describe(a) << " leaves the window";
        if (!clearPixels.isNull()) {
            EXPECT_FALSE(clearPixels.intersects(a.rect())) << Describe(a) << " covers the picture";
        }
        // Each pair is checked once, with j starting after i.
        for (size_t j = i + 1; j < controls_.size(); ++j) {
            const Placed& b = controls_[j];
            // Pairs that do not touch, or that are never shown together, need no further check.
            if (!a.rect().intersects(b.rect()) || NeverShownTogether(a, b)) {
                continue;
            }
            // An overlap is allowed only when one control is a group box wholly containing the
            // other; if both qualify, because their rectangles are equal, a is taken as the group.
            const Placed* group = a.IsGroup() && a.rect().contains(b.rect())   ? &a
                                  : b.IsGroup() && b.rect().contains(a.rect()) ? &b
                                                                               : nullptr;
            const Placed& inner = group == &a ? b : a;
            if (group == nullptr) {
                ADD_FAILURE() << Describe(a) << " and " << Describe(b) << " overlap";
            } else {
                // The inner control must start below the group's title; with the group's top at 10
                // and a font height of 13, the inner top must be at least 23.
                EXPECT_GE(inner.rect().top(), group->rect().top() + titleHeight)
                    << Describe(inner) << " covers the title of " << Describe(*group);
            }
        }
    }
}

// Room a control needs around its text, beyond the text itself.
QSize Chrome(const QWidget* widget) {
    // Indicator sizes come from the widget's own style, so the allowance follows the platform
    // theme.
    const QStyle* style = widget->style();
    if (qobject_cast<const QCheckBox*>(widget) != nullptr) {
        return {style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget),
                0};
    }
    if (qobject_cast<const QRadioButton*>(widget) != nullptr) {
        return {style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget),
                0};
    }
    // A fixed 8 by 4 pixels allows for the frame and padding of buttons and line edits.
    if (qobject_cast<const QPushButton*>(widget) != nullptr ||
        qobject_cast<const QLineEdit*>(widget) != nullptr) {
        return {8, 4};
    }
    // 16 pixels of width allow for the frame ends either side of a group box title; no height is
    // added.
    if (qobject_cast<const QGroupBox*>(widget) != nullptr) {
        return {16, 0};
    }
    // Labels and any other widgets need only the text itself.
    return {0, 0};
}

void ExpectReadable(const QWidget* widget, const std::string& text, int id) {
    QString shown = ui::ToQt(text);
    if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
        shown.remove(QLatin1Char('&'));  // mnemonic marks are not drawn
    }
    const QFontMetrics metrics(widget->font());
    const QSize chrome = Chrome(widget);
    const auto* label = qobject_cast<const QLabel*>(widget);
    // Labels are measured inside their contents rectangle, which leaves out any frame or margin;
    // other widgets use their full rectangle.
    const QRect room = label != nullptr ? label->contentsRect() : widget->rect();
    // A word-wrapped label is checked only by whether its wrapped height fits, since its lines
    // break wherever the width requires.
    if (label != nullptr && label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << "control " << id << " cuts its text";
        return;
    }
    // Each line break starts a new line, so width is the widest line and height is the line count
    // times the font height; the three-line FileLoad notice needs three font heights plus its
    // chrome.
    int widest = 0;
    const QStringList lines = shown.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    EXPECT_LE(widest + chrome.width(), room.width()) << "control " << id << " is too narrow";
    EXPECT_LE(metrics.height() * static_cast<int>(lines.size()) + chrome.height(), room.height())
        << "control " << id << " is too low";
}

TEST_P(TemplateTest, GivenTextsArePresentAndReadable) {
    EXPECT_EQ(dialog_->Caption(), GetParam().caption);
    for (const Text& expected : GetParam().texts) {
        SCOPED_TRACE(expected.text);
        // A control counts only when both its id and its shown text match, so two static labels
        // with the same text are both satisfied by the first one found.
        const auto found = std::find_if(controls_.begin(), controls_.end(), [&](const Placed& c) {
            return c.entry->id == expected.id && ui::ControlText(c.widget) == expected.text;
        });
        // An ASSERT here ends the test at the first missing text; the texts after it go unchecked.
        ASSERT_NE(found, controls_.end()) << "no control " << expected.id << " with this text";
        ExpectReadable(found->widget, expected.text, expected.id);
    }
}

TEST_P(TemplateTest, LaterTextsAreReadable) {
    for (const Text& later : GetParam().laterTexts) {
        SCOPED_TRACE(later.text);
        // The window's longest texts are set through the dialog before reading them back, the same
        // path a window uses at run time.
        dialog_->SetItemText(later.id, later.text);
        ASSERT_NE(dialog_->Item(later.id), nullptr);
        // Reading back exactly what was set shows the control kept the whole text rather than
        // cutting it.
        ASSERT_EQ(dialog_->ItemText(later.id), later.text);
        ExpectReadable(dialog_->Item(later.id), later.text, later.id);
    }
}

TEST_P(TemplateTest, RadioGroupsAreExclusiveAndApart) {
    const auto& groups = GetParam().radioGroups;
    for (const auto& group : groups) {
        // Clicking each group's first member puts every group in a known state before any single
        // group is exercised.
        dialog_->Item<QAbstractButton>(group.front())->click();
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int clicked : groups[g]) {
            SCOPED_TRACE("clicked " + std::to_string(clicked));
            dialog_->Item<QAbstractButton>(clicked)->click();
            for (size_t h = 0; h < groups.size(); ++h) {
                for (int radio : groups[h]) {
                    // Within the clicked group only the clicked radio is checked; every other
                    // group must still have only its first member checked. In FileDump, clicking
                    // kModeRecord leaves kDecimal checked.
                    const bool checked = h == g ? radio == clicked : radio == groups[h].front();
                    EXPECT_EQ(dialog_->IsItemChecked(radio), checked) << "radio " << radio;
                }
            }
        }
        // Resets this group to its first member so the next group's checks can expect it.
        dialog_->Item<QAbstractButton>(groups[g].front())->click();
    }
}

TEST_P(TemplateTest, EnterPressesTheIntendedDefaultButton) {
    for (const Placed& control : controls_) {
        // Every push button is checked, so a button that is wrongly made the default fails just as
        // a missing default does.
        if (const auto* button = qobject_cast<const QPushButton*>(control.widget)) {
            EXPECT_EQ(button->isDefault(), control.entry->id == GetParam().defaultButton)
                << Describe(control);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TemplateTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TemplateCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
