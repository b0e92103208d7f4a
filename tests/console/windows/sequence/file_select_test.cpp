// The file pick list over a real folder: which entries it lists and with what,
// the name selected at the start, and what "選択", a double click and
// "閉じる" hand back, run modally through a scripted modal hook.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/answering_hook.h"
#include "console/windows/dialogs/FileSelectDlg3.h"
#include "console/windows/dialogs/FileSelectDlg3Template.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "ui/list_view.h"
#include "ui/modal_hook.h"

namespace {

namespace id = console::file_select_id;

// Runs each modal dialog through `step`, which returns the dialog's result.
class ScriptedDialog final : public ui::ModalHook {
  public:
    // Installing itself as the modal hook in the constructor sends every DoModal made while this
    // object lives through `step_` instead of a real event loop, and the destructor clears the
    // hook so later dialogs are not scripted.
    explicit ScriptedDialog(std::function<int(CDialog_FileSelectDlg3&)> step)
        : step_(std::move(step)) {
        ui::SetModalHook(this);
    }
    ~ScriptedDialog() override { ui::SetModalHook(nullptr); }
    int RunDialog(ui::Dialog& dialog) override {
        // The cast holds only because these tests run no modal dialog but CDialog_FileSelectDlg3
        // while the hook is installed.
        return step_(static_cast<CDialog_FileSelectDlg3&>(dialog));
    }

  private:
    std::function<int(CDialog_FileSelectDlg3&)> step_;
};

ui::ListView& List(CDialog_FileSelectDlg3& dialog) { return *dialog.Item<ui::ListView>(id::kList); }

// Gives one text per row, top to bottom, so a test can compare a whole column in list order
// against one vector.
std::vector<std::string> Column(CDialog_FileSelectDlg3& dialog, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < List(dialog).ItemCount(); ++row) {
        texts.push_back(List(dialog).ItemText(row, column));
    }
    return texts;
}

// Emits the list's double-click signal directly, so the dialog's handler runs for that row without
// the list being shown or a mouse event being placed over it.
void DoubleClick(CDialog_FileSelectDlg3& dialog, int row) {
    emit List(dialog).cellDoubleClicked(row, 0);
}

class FileSelectTest : public ::testing::Test {
  protected:
    // a.CSV differs from the pattern "*.csv" only in case, notes.txt does not match it, and the
    // sizes 0, 5 and 1 bytes give the expected size column "0", "5", "1".
    void SetUp() override {
        const auto write = [this](const std::string& name, const std::string& bytes) {
            testing_support::WriteFileBytes(folder_.Path() / name, bytes);
        };
        write("b.csv", "12345");
        write("a.CSV", "");
        write("表.csv", "x");  // the second byte of 表 is 0x5C
        write("notes.txt", "");
        // A folder whose name matches the pattern, which the listing tests expect to be left out;
        // the last test also uses it as an empty folder.
        std::filesystem::create_directories(folder_.Path() / "sub.csv");
    }

    // Runs the dialog on the folder with `preselect` and returns its result.
    int Run(const std::string& preselect, std::function<int(CDialog_FileSelectDlg3&)> step) {
        // The hook lives only for this one DoModal, and the fields are set anew each run because
        // `dialog_` is shared by the whole test.
        ScriptedDialog script(std::move(step));
        dialog_.Folder = folder_.String();
        dialog_.FilePattern = "*.csv";
        dialog_.Title = "シーケンス定義CSVファイル選択";
        dialog_.SelectedFileName = preselect;
        return dialog_.DoModal();
    }

    testing_support::TempFolder folder_;
    CDialog_FileSelectDlg3 dialog_;
};

// With the list a.CSV, b.csv, 表.csv, the preselected "b.csv" is row 1.
TEST_F(FileSelectTest, ListsTheMatchingFilesAndSelectsTheGivenName) {
    const int result = Run("b.csv", [](CDialog_FileSelectDlg3& dialog) {
        EXPECT_EQ(dialog.Caption(), "シーケンス定義CSVファイル選択");
        EXPECT_EQ(List(dialog).ColumnCount(), 3);
        EXPECT_EQ(Column(dialog, 0), (std::vector<std::string>{"a.CSV", "b.csv", "表.csv"}));
        EXPECT_EQ(Column(dialog, 1), (std::vector<std::string>{"0", "5", "1"}));
        EXPECT_EQ(List(dialog).SelectedRow(), 1);
        dialog.SendCommand(id::kSelect);
        return dialog.result();
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(dialog_.SelectedFileName, "b.csv");
}

TEST_F(FileSelectTest, ADoubleClickOnARowEndsWithItsName) {
    const int result = Run("", [](CDialog_FileSelectDlg3& dialog) {
        List(dialog).SelectRow(2);
        DoubleClick(dialog, 2);
        return dialog.result();
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(dialog_.SelectedFileName, "表.csv");
}

// A result of 0 after "選択" and the double click means the dialog stayed open; only "閉じる" ends it,
// with kIdCancel, and clears the preselected "missing.csv" to "".
TEST_F(FileSelectTest, WithoutASelectionOnlyCloseEndsTheDialog) {
    const int result = Run("missing.csv", [](CDialog_FileSelectDlg3& dialog) {
        EXPECT_EQ(List(dialog).SelectedRow(), -1);
        dialog.SendCommand(id::kSelect);
        DoubleClick(dialog, 0);
        EXPECT_EQ(dialog.result(), 0);
        dialog.SendCommand(id::kClose);
        return dialog.result();
    });
    EXPECT_EQ(result, ui::kIdCancel);
    EXPECT_EQ(dialog_.SelectedFileName, "");
}

// Shown for real and given the focus, the list shows as selected only the row of the given
// name, and Enter ("選択") takes only that: without one it leaves the dialog open.
TEST_F(FileSelectTest, ShownOnlyTheGivenNameIsSelectedAndEnterTakesOnlyIt) {
    // `selected` is the row expected both highlighted and selected, -1 for none; `result` is what
    // Enter leaves, 0 when the dialog stays open.
    struct Case {
        std::string preselect;
        int selected;
        int result;
        std::string name;
    };
    for (const Case& c : {Case{"b.csv", 1, ui::kIdOk, "b.csv"}, Case{"missing.csv", -1, 0, ""},
                          Case{"", -1, 0, ""}}) {
        SCOPED_TRACE(c.preselect);
        CDialog_FileSelectDlg3 dialog;
        dialog.Folder = folder_.String();
        dialog.FilePattern = "*.csv";
        dialog.SelectedFileName = c.preselect;
        console_test::AnsweringHook user;
        // -2 is a value the step never writes, so a step that did not run fails every check
        // instead of passing as "no selection".
        int highlighted = -2;
        int selected = -2;
        int resultAfterEnter = -2;
        user.steps.push_back([&](ui::Dialog&) {
            // Activating the window gives the list real keyboard focus, so the Return key below
            // reaches it as a user's would.
            QApplication::setActiveWindow(&dialog);
            ui::ListView& list = List(dialog);
            EXPECT_TRUE(list.hasFocus());
            highlighted = list.currentIndex().isValid() ? list.currentRow() : -1;
            selected = list.SelectedRow();
            QTest::keyClick(&list, Qt::Key_Return);
            // A dialog still visible after Enter is recorded as 0, the value the cases without a
            // selection expect.
            resultAfterEnter = dialog.isVisible() ? 0 : dialog.result();
        });
        dialog.DoModal();
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(highlighted, c.selected);
        EXPECT_EQ(resultAfterEnter, c.result);
        EXPECT_EQ(dialog.SelectedFileName, c.name);
    }
}

TEST_F(FileSelectTest, AnEmptyFolderGivesAnEmptyListAndSelectDoesNothing) {
    CDialog_FileSelectDlg3 dialog;
    dialog.Folder = (folder_.Path() / "sub.csv").string();
    dialog.FilePattern = "*.csv";
    // The empty folder gives no rows, so "選択" has nothing to take and the step returns the
    // still-unset result, 0.
    ScriptedDialog script([](CDialog_FileSelectDlg3& shown) {
        EXPECT_EQ(List(shown).ItemCount(), 0);
        shown.SendCommand(id::kSelect);
        return shown.result();
    });
    EXPECT_EQ(dialog.DoModal(), 0);
}

}  // namespace
