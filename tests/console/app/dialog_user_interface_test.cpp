// The service code's questions and messages become real message boxes of the
// ui layer, and the answers come back as booleans.

#include "console/app/dialog_user_interface.h"

#include <gtest/gtest.h>

#include <vector>

#include "service/user_interface.h"
#include "ui/dialog_template.h"
#include "ui/modal_hook.h"
#include "ui/scripted_hook.h"

namespace {

using ui::MessageButtons;
using ui::MessageIcon;

using ui_test::ScriptedHook;

class DialogUserInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override { ui::SetModalHook(&hook); }
    void TearDown() override { ui::SetModalHook(nullptr); }
    ScriptedHook hook;
};

TEST_F(DialogUserInterfaceTest, ServiceQuestionsBecomeBoxesAndTheirAnswers) {
    console::DialogUserInterface dialogs;
    // The calls go through the service::UserInterface reference, so the overrides reached through
    // the service's interface are what gets tested.
    service::UserInterface& asked = dialogs;

    // The answer is set before each question. Yes maps to true and No to false; the recorded box
    // shows a Yes/No question.
    hook.answer = ui::kIdYes;
    EXPECT_TRUE(asked.AskYesNo("削除しますか？"));
    EXPECT_EQ(hook.boxes.back().buttons, MessageButtons::YesNo);
    EXPECT_EQ(hook.boxes.back().icon, MessageIcon::Question);
    hook.answer = ui::kIdNo;
    EXPECT_FALSE(asked.AskYesNo("削除しますか？"));

    // OK/Cancel questions use the exclamation icon, not the question icon. OK maps to true and
    // Cancel to false.
    hook.answer = ui::kIdOk;
    EXPECT_TRUE(asked.AskOkCancel("終了してもいいですか？"));
    EXPECT_EQ(hook.boxes.back().buttons, MessageButtons::OkCancel);
    EXPECT_EQ(hook.boxes.back().icon, MessageIcon::Exclamation);
    hook.answer = ui::kIdCancel;
    EXPECT_FALSE(asked.AskOkCancel("終了してもいいですか？"));

    // A plain message gets a single OK button, and its text and service-level icon are passed to
    // the box unchanged.
    asked.ShowMessage("情報", service::MessageIcon::Information);
    EXPECT_EQ(hook.boxes.back().buttons, MessageButtons::Ok);
    EXPECT_EQ(hook.boxes.back().icon, MessageIcon::Information);
    EXPECT_EQ(hook.boxes.back().text, "情報");
}

}  // namespace
