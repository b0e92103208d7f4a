// Message boxes and modal dialogs: the scripted hook sees every box with its
// text, buttons and icon; the real boxes and dialogs answer with Windows ids;
// timers keep firing while they are open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "recording_dialog.h"
#include "ui/modal_hook.h"
#include "ui/scripted_hook.h"
#include "ui/text.h"

namespace {

using ui::MessageButtons;
using ui::MessageIcon;

using ui_test::ScriptedHook;

// Tests of message boxes and modal dialogs. ModalTest installs a ScriptedHook as the modal hook in
// SetUp and clears it in TearDown, so its boxes are recorded in hook.boxes and its dialogs run
// hook.script instead of showing a window. The RealBoxes and RealDialogs tests install no hook and
// drive real Qt windows with zero-delay single-shot timers, which fire only once the box's or
// dialog's own modal event loop is running.
class ModalTest : public ::testing::Test {
  protected:
    void SetUp() override { ui::SetModalHook(&hook); }
    void TearDown() override { ui::SetModalHook(nullptr); }
    ScriptedHook hook;
};

TEST_F(ModalTest, BoxesCarryTheWindowsIconsUnlessOneIsGiven) {
    // The default caption is the application name, so it is set here for the caption check.
    QCoreApplication::setApplicationName(QStringLiteral("ZORVEK"));
    struct Case {
        MessageButtons buttons;
        MessageIcon asked;
        MessageIcon shown;
    };
    // With the Default icon, the buttons pick the icon: Ok and OkCancel show Exclamation, YesNo
    // shows Question; any icon asked for explicitly, None included, is shown as given.
    const Case cases[] = {
        {MessageButtons::Ok, MessageIcon::Default, MessageIcon::Exclamation},
        {MessageButtons::OkCancel, MessageIcon::Default, MessageIcon::Exclamation},
        {MessageButtons::YesNo, MessageIcon::Default, MessageIcon::Question},
        {MessageButtons::Ok, MessageIcon::Information, MessageIcon::Information},
        {MessageButtons::Ok, MessageIcon::None, MessageIcon::None},
    };
    for (const Case& c : cases) {
        ui::MessageBox("ログファイルは存在しません。", c.buttons, c.asked);
        ASSERT_FALSE(hook.boxes.empty());
        EXPECT_EQ(hook.boxes.back().buttons, c.buttons);
        EXPECT_EQ(hook.boxes.back().icon, c.shown);
        EXPECT_EQ(hook.boxes.back().text, "ログファイルは存在しません。");
        EXPECT_EQ(hook.boxes.back().caption, "ZORVEK");
    }
    // A caption passed as the fifth argument replaces the application name.
    ui::MessageBox("x", MessageButtons::Ok, MessageIcon::Default, nullptr, "題名");
    EXPECT_EQ(hook.boxes.back().caption, "題名");
}

// Edit 1638 plus OK, which is the default button, and Cancel; the real-dialog tests below rely on
// that default button.
ui::DialogTemplate Prompt() {
    ui::DialogTemplate prompt{"サイト名称指定", 198, 92, ui::dialog_style::None, {}};
    prompt.controls = {
        {1638, ui::ControlKind::Edit, "", 10, 30, 120, 12, ui::style::TabStop | ui::style::Border},
        {ui::kIdOk, ui::ControlKind::PushButton, "作成実行", 10, 60, 50, 14,
         ui::style::TabStop | ui::style::DefaultButton},
        {ui::kIdCancel, ui::ControlKind::PushButton, "キャンセル", 70, 60, 50, 14,
         ui::style::TabStop},
    };
    return prompt;
}

class PresetPrompt : public ui_test::RecordingDialog {
  public:
    using RecordingDialog::RecordingDialog;
    // The text is set before the base initialisation, so the script seeing "初期値" proves the hook
    // runs only after OnInitDialog.
    bool OnInitDialog() override {
        SetItemText(1638, "初期値");
        return RecordingDialog::OnInitDialog();
    }
};

TEST_F(ModalTest, ModalDialogsRunThroughTheHookAfterTheirInitialisation) {
    std::vector<std::string> log;
    PresetPrompt prompt(Prompt(), log);
    std::string seen;
    // The script acts as the user: it reads the edit, overwrites it and presses OK, and whatever
    // it returns becomes DoModal's result.
    hook.script = [&seen](ui::Dialog& dialog) {
        seen = dialog.ItemText(1638);
        dialog.SetItemText(1638, "SITE01");
        dialog.SendCommand(ui::kIdOk);
        return dialog.result();
    };
    EXPECT_EQ(prompt.DoModal(), ui::kIdOk);
    EXPECT_EQ(seen, "初期値");
    EXPECT_EQ(prompt.ItemText(1638), "SITE01");
    EXPECT_EQ(log.back(), "dialog ok");
}

// Presses a button of the message box that is open, once the event loop runs.
void PressLater(const QString& caption) {
    // The lambda runs from inside the box's modal loop; its ASSERT_NE returns from the lambda
    // only, not from the calling test.
    QTimer::singleShot(0, [caption] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == caption) {
                button->click();
                return;
            }
        }
        // Captions must match exactly, mnemonics such as "(&Y)" included.
        ADD_FAILURE() << "no button " << caption.toStdString();
    });
}

TEST(RealBoxes, AnswerWithTheIdsOfThePressedButton) {
    struct Case {
        MessageButtons buttons;
        const char* press;
        int answer;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {MessageButtons::Ok, "OK", ui::kIdOk, QMessageBox::Warning},
        {MessageButtons::YesNo, "はい(&Y)", ui::kIdYes, QMessageBox::Question},
        {MessageButtons::YesNo, "いいえ(&N)", ui::kIdNo, QMessageBox::Question},
        {MessageButtons::OkCancel, "OK", ui::kIdOk, QMessageBox::Warning},
        {MessageButtons::OkCancel, "キャンセル", ui::kIdCancel, QMessageBox::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        // This timer is queued before PressLater's, so it reads the icon and text while the box is
        // still open.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) {
                icon = box->icon();
                text = box->text();
            }
        });
        PressLater(ui::ToQt(c.press));
        // Without a hook, Default maps to Warning for Ok and OkCancel and to Question for YesNo.
        EXPECT_EQ(ui::MessageBox("本文\n二行目", c.buttons), c.answer);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, QString::fromUtf8(u8"本文\n二行目"));
    }
}

TEST(RealBoxes, EveryBoxAlsoWritesOneLineToStandardError) {
    PressLater(QStringLiteral("OK"));
    ::testing::internal::CaptureStderr();
    // Each break, whether "\r\n", "\n" or "\r", becomes one space, and the caption and ": " lead
    // the line.
    ui::MessageBox("一行目\r\n二行目\n三行目\r終わり", MessageButtons::Ok, MessageIcon::Default,
                   nullptr, "題名");
    const std::string written = ::testing::internal::GetCapturedStderr();
    // The box's line comes before anything the display plugin may say while the box is open.
    const std::string firstLine = written.substr(0, written.find('\n') + 1);
    // The expected line in UTF-8 whatever the literals are compiled to.
    const auto* utf8 = u8"題名: 一行目 二行目 三行目 終わり\n";
    EXPECT_EQ(firstLine, std::string(reinterpret_cast<const char*>(utf8)));
}

TEST(RealBoxes, TimersOfAHiddenWindowFireWhileABoxIsOpen) {
    std::vector<std::string> log;
    ui_test::RecordingDialog hidden(Prompt(), log);
    // The dialog is created but never shown, so only its timer can end the box.
    hidden.Create();
    ASSERT_FALSE(hidden.isVisible());
    // The tick closes the box: the box returns only if the timer fired inside it.
    hidden.onTimer = [&hidden](int id) {
        // The timer is killed first so that it fires only once.
        hidden.KillTimer(id);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->buttons().first()->click();
        }
    };
    hidden.SetTimer(2011, 10);
    // Called with only a text, the box has just an OK button, which the tick presses.
    EXPECT_EQ(ui::MessageBox("待機中"), ui::kIdOk);
    EXPECT_EQ(log.back(), "dialog timer 2011");
}

TEST(RealDialogs, EnterAndEscEndTheModalRun) {
    for (const auto& [key, result] :
         {std::pair{Qt::Key_Return, ui::kIdOk}, std::pair{Qt::Key_Escape, ui::kIdCancel}}) {
        std::vector<std::string> log;
        ui_test::RecordingDialog prompt(Prompt(), log);
        // key is copied into its own capture because a structured binding cannot be captured
        // directly in C++17.
        QTimer::singleShot(0, [&prompt, key = key] { QTest::keyClick(prompt.Item(1638), key); });
        // Return answers through the default OK button and Escape answers Cancel; either way the
        // dialog must end up hidden.
        EXPECT_EQ(prompt.DoModal(), result);
        EXPECT_FALSE(prompt.isVisible());
    }
}

}  // namespace
