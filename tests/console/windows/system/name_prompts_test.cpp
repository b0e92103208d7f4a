// The two name prompts: what OK does with the text in the edit (accept and end
// the prompt, refuse with a box and stay open, or stay open silently) and what
// the edits show and take.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "console/windows/dialogs/InputCsvDlg.h"
#include "console/windows/dialogs/InputCsvDlgTemplate.h"
#include "console/windows/dialogs/InputSiteDlg.h"
#include "console/windows/dialogs/InputSiteDlgTemplate.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "ui/modal_hook.h"

namespace {

// Keeps the texts of the boxes shown while it lives and answers them with OK.
class BoxTexts final : public ui::ModalHook {
  public:
    BoxTexts() { ui::SetModalHook(this); }
    ~BoxTexts() override { ui::SetModalHook(nullptr); }
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        texts.push_back(request.text);
        return ui::kIdOk;
    }
    std::vector<std::string> texts;
};

struct PromptCase {
    const char* name;
    std::string typed;
    bool accepted;
    std::string result;  // the name after OK, when accepted
    std::string box;     // the start of the box's text, or "" for none
};

void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

class SitePromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(SitePromptTest, OkAcceptsOnlyAPlainFolderNameOfSixteenBytes) {
    const PromptCase& c = GetParam();
    BoxTexts boxes;
    CDialog_InputSiteDlg prompt;
    prompt.Create();
    prompt.SetItemText(console::input_site_id::kSiteName, c.typed);

    prompt.SendCommand(ui::kIdOk);

    EXPECT_EQ(prompt.result(), c.accepted ? ui::kIdOk : 0);
    if (c.accepted) {
        EXPECT_EQ(prompt.SiteName, c.result);
    }
    ASSERT_EQ(boxes.texts.size(), c.box.empty() ? 0U : 1U);
    if (!c.box.empty()) {
        EXPECT_TRUE(boxes.texts[0].starts_with(c.box)) << boxes.texts[0];
    }
}

const PromptCase kSiteCases[] = {
    {"Plain", "SITE2", true, "SITE2", ""},
    // 8 double-byte characters; the trail byte of "表" is 0x5C, a backslash alone.
    {"DoubleByteAtTheLimit", "表示サイト名称一", true, "表示サイト名称一", ""},
    {"Empty", "", false, "", ""},
    {"Separator", "a/b", false, "", "サイト名称に次の文字は使用できません。"},
    {"Backslash", "a\\b", false, "", "サイト名称に次の文字は使用できません。"},
    {"DotDot", "..", false, "", "サイト名称に「.」「..」は使用できません。"},
    {"SeventeenBytes", "ABCDEFGHIJKLMNOPQ", false, "", "16 文字以内で入力してください。"},
};

INSTANTIATE_TEST_SUITE_P(Names, SitePromptTest, ::testing::ValuesIn(kSiteCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SitePrompt, TheEditTakesSixteenBytesAtMost) {
    CDialog_InputSiteDlg prompt;
    prompt.Create();
    auto* edit = prompt.Item<QLineEdit>(console::input_site_id::kSiteName);
    QTest::keyClicks(edit, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(prompt.ItemText(console::input_site_id::kSiteName), "ABCDEFGHIJKLMNOP");
}

class DefinitionPromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(DefinitionPromptTest, OkAcceptsANewWorkbookNameOfTheFolder) {
    const PromptCase& c = GetParam();
    testing_support::TempFolder folder;
    testing_support::WriteFileBytes(folder.Path() / "exists.xls", "");
    BoxTexts boxes;
    CDialog_InputCsvDlg prompt;
    prompt.Folder = folder.String();
    prompt.Create();
    prompt.SetItemText(console::input_csv_id::kFileName, c.typed);

    prompt.SendCommand(ui::kIdOk);

    EXPECT_EQ(prompt.result(), c.accepted ? ui::kIdOk : 0);
    if (c.accepted) {
        EXPECT_EQ(prompt.FileName, c.result);
    }
    // A refused name stays in the edit as typed.
    if (!c.accepted) {
        EXPECT_EQ(prompt.ItemText(console::input_csv_id::kFileName), c.typed);
    }
    ASSERT_EQ(boxes.texts.size(), c.box.empty() ? 0U : 1U);
    if (!c.box.empty()) {
        EXPECT_TRUE(boxes.texts[0].starts_with(c.box)) << boxes.texts[0];
    }
}

const PromptCase kDefinitionCases[] = {
    {"Plain", "設定", true, "設定.xls", ""},
    {"ExtensionReplaced", "a.b.csv", true, "a.b.xls", ""},
    {"Empty", "", false, "", ""},
    {"ExtensionOnly", ".xls", false, "", ""},
    {"Exists", "exists.csv", false, "",
     "ファイル【exists.xls】は既に存在します。\nもう一度入力してください。"},
    {"FolderDropped", "sub\\NEW", true, "NEW.xls", ""},
    {"Forbidden", "a*b", false, "", "定義CSVファイル名称に次の文字は使用できません。"},
    {"Dot", ".", false, "", "定義CSVファイル名称に「.」「..」は使用できません。"},
};

INSTANTIATE_TEST_SUITE_P(Names, DefinitionPromptTest, ::testing::ValuesIn(kDefinitionCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DefinitionPrompt, ShowsTheBaseNameOfThePreset) {
    CDialog_InputCsvDlg prompt;
    prompt.FileName = "C:\\定義\\dir/設定一覧.csv";
    prompt.Create();
    EXPECT_EQ(prompt.ItemText(console::input_csv_id::kFileName), "設定一覧");
    EXPECT_EQ(prompt.PresetName, "C:\\定義\\dir/設定一覧.csv");
}

}  // namespace
