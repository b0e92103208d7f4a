// The image load and save dialogs with their real widgets over real shared
// memories and a real img folder: what each shows, the choice each hands back
// at OK (nothing outside the dialog changes before), and an image saved from a
// memory and loaded into it again.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/engine/images/image_load.h"
#include "console/engine/images/image_save.h"
#include "console/windows/dialogs/FileLoadDlg.h"
#include "console/windows/dialogs/FileLoadDlgTemplate.h"
#include "console/windows/dialogs/FileSaveDlg.h"
#include "console/windows/dialogs/FileSaveDlgTemplate.h"
#include "support/file_bytes.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"
#include "window_fixture.h"

namespace {

namespace load = console::file_load_id;
namespace save = console::file_save_id;
using console_test::WindowFixture;

class ImageDialogsTest : public ::testing::Test, public WindowFixture {
  protected:
    // Fills the fixture's INI memory table for records 0 to 2 only, so the slot index equals the
    // record number; the fourth memory, record 3, gets no entry here.
    ImageDialogsTest() {
        // The site lists every memory, in definition order.
        for (int record : {kSource, kTarget, kSmall}) {
            const auto slot = static_cast<std::size_t>(record);
            // A name the memory table cannot find is stored as an empty string rather than
            // skipped, so every slot from 0 to 2 is always written.
            ini.MemoryName[slot] = memories.table.FindEx(Name(record)).Found() ? Name(record) : "";
            ini.MemoryRecordIndex[slot] = record;
        }
    }
    // Indexes a plain array of three names, so only kSource, kTarget and kSmall (0, 1, 2) are
    // valid arguments.
    static std::string Name(int record) {
        static const char* const kNames[] = {"SRC", "DST", "SMALL"};
        return kNames[record];
    }
    // Writes straight into the site's img folder, the same folder ImgFolder returns and the
    // dialogs list, so a file placed here shows up as a list row.
    void WriteImg(const std::string& name, const std::string& bytes) {
        testing_support::WriteFileBytes(site.Path() / "img" / name, bytes);
    }
    // Reads back the raw bytes of an image file from the img folder, so a test can compare a saved
    // image with the memory it came from.
    std::string ReadImg(const std::string& name) {
        return testing_support::ReadFileBytes(site.Path() / "img" / name);
    }
    // Saves `size` bytes from `relative` of a memory as image `name`, as the save command does.
    void SaveImage(int record, const std::string& name, std::uint32_t relative,
                   std::uint32_t size) {
        // The choice holds the image name, the memory's label, the start offset within the memory
        // and the byte count; an ASSERT failure here ends only this helper, and the calling test
        // carries on.
        const console::ImageSaveChoice choice{name, memories.Label(record), relative, size};
        ASSERT_EQ(console::SaveImage(memories.table, ini, ImgFolder(), choice),
                  console::ImageSaveResult::Saved);
    }
    // Clicks at the centre of the row's first cell in viewport coordinates, which only lands on
    // the row once the dialog has been shown and laid out.
    static void ClickRow(ui::ListView& list, int row) {
        const QPoint centre = list.visualItemRect(list.item(row, 0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
    }
    // Sets the selection and then sends SelectionChanged itself, so the dialog's handler runs as
    // if the user had picked the entry.
    static void Choose(ui::Dialog& dialog, int combo, int entry) {
        dialog.Item<ui::ComboBox>(combo)->SetCurSel(entry);
        dialog.SendCommand(combo, ui::Notification::SelectionChanged);
    }
};

// Round trip: the save dialog's choice writes the image, the memory is wiped, and the load
// dialog's choice must restore every byte.
TEST_F(ImageDialogsTest, AnImageSavedFromAMemoryAndLoadedIntoItAgainGivesTheSameBytes) {
    const std::string original = memories.Bytes(kSource);
    CDialog_FileSaveDlg saving(memories.table, ini, memories.Label(kSource), memories.View(kSource),
                               memories.Size(kSource));
    saving.Create();
    EXPECT_EQ(saving.ItemText(save::kDefName), "def_src");
    // 0x000003e8 is 1000, the whole size of SRC, so by default the range covers the entire memory,
    // written as eight hex digits.
    EXPECT_EQ(saving.ItemText(save::kRangeSize), "0x000003e8");
    saving.SetItemText(save::kFileName, "snap");
    // OK only records the choice; nothing is written until SaveImage is called with it.
    saving.SendCommand(save::kOk);
    ASSERT_EQ(saving.result(), ui::kIdOk);
    ASSERT_EQ(console::SaveImage(memories.table, ini, ImgFolder(), saving.Choice()),
              console::ImageSaveResult::Saved);
    EXPECT_EQ(ReadImg("snap.bin"), original);
    // Saving writes a management file with the same stem next to the data file, which the load
    // dialog later finds.
    EXPECT_TRUE(std::filesystem::exists(site.Path() / "img/snap.mng"));

    // Zeroing the memory makes the later byte comparison prove that the load really restored it.
    std::fill_n(memories.View(kSource), memories.Size(kSource), 0);
    // With this INI switch set, the test expects the position field to be shown and the mode text
    // to be filled in once an image is selected.
    ini.ExtReadPosition = 1;
    CDialog_FileLoadDlg loading(memories.table, ini, kSource);
    loading.Create();
    auto* list = loading.Item<ui::ListView>(load::kList);
    // Only snap.bin is listed; its management file does not appear as a row of its own.
    ASSERT_EQ(list->ItemCount(), 1);
    EXPECT_EQ(list->ItemText(0, 0), "snap.bin");
    // Before any row is selected, the group for the memory currently in use is visible; selecting
    // an image that has a management file swaps it for the image's memory group.
    EXPECT_TRUE(loading.IsItemShown(load::kChosenMemoryGroup));
    list->SelectRow(0);
    EXPECT_TRUE(loading.IsItemShown(load::kImageMemoryGroup));
    EXPECT_TRUE(loading.IsItemShown(load::kPosition));
    EXPECT_FALSE(loading.IsItemShown(load::kChosenMemoryGroup));
    // Record 0 is shown with a three-digit number, 001, ahead of its name.
    EXPECT_EQ(loading.ItemText(load::kImageMemoryLabel), "【001】SRC");
    EXPECT_EQ(loading.ItemText(load::kImageDefName), "def_src");
    EXPECT_EQ(loading.ItemText(load::kMode), "ファイルの先頭位置指定");
    loading.SendCommand(load::kOk);
    ASSERT_EQ(loading.result(), ui::kIdOk);
    EXPECT_TRUE(loading.Choice().HasManagementFile);
    EXPECT_EQ(loading.Choice().ManagementFileName, "snap.mng");

    // LoadImage takes the current record as its last argument, while the target record comes from
    // the choice.
    const auto outcome = console::LoadImage(memories.table, ImgFolder(), loading.Choice(), kSource);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->TargetRecord, kSource);
    EXPECT_EQ(memories.Bytes(kSource), original);
    // The text after << is built only when the expectation fails, so front() is reached only when
    // texts holds at least one entry.
    EXPECT_TRUE(modal.texts.empty()) << modal.texts.front();
}

// A data file with no management file beside it is loaded into whatever memory the dialog's combo
// box names.
TEST_F(ImageDialogsTest, ADataFileAloneIsLoadedIntoTheMemoryChosenInTheDialog) {
    WriteImg("raw.bin", std::string(50, '\x5A'));
    CDialog_FileLoadDlg loading(memories.table, ini, kSource);
    loading.Create();
    // The combo box starts on the record the dialog was opened for.
    EXPECT_EQ(loading.Item<ui::ComboBox>(load::kMemoryList)->CurSel(), kSource);
    EXPECT_EQ(loading.ItemText(load::kChosenDefName), "def_src");
    loading.Item<ui::ListView>(load::kList)->SelectRow(0);
    // The notice appears because raw.bin has no raw.mng beside it.
    EXPECT_TRUE(loading.IsItemShown(load::kNoManagementNotice));
    Choose(loading, load::kMemoryList, kSmall);
    EXPECT_EQ(loading.ItemText(load::kChosenDefName), "def_small");

    // A double-click on the list closes the dialog with OK, just like the OK button.
    loading.SendCommand(load::kList, ui::Notification::DoubleClicked);
    ASSERT_EQ(loading.result(), ui::kIdOk);
    EXPECT_FALSE(loading.Choice().HasManagementFile);
    EXPECT_EQ(loading.Choice().ChosenRecord, kSmall);

    const auto outcome = console::LoadImage(memories.table, ImgFolder(), loading.Choice(), kSource);
    ASSERT_TRUE(outcome.has_value());
    // With no management file the outcome asks for its target to be selected and carries no image
    // name.
    EXPECT_TRUE(outcome->SelectTarget);
    EXPECT_EQ(outcome->TargetRecord, kSmall);
    EXPECT_FALSE(outcome->ImageName.has_value());
    // Only the first 50 of SMALL's 100 bytes come from the file, so only those are compared.
    EXPECT_EQ(memories.Bytes(kSmall).substr(0, 50), std::string(50, '\x5A'));
    EXPECT_TRUE(modal.texts.empty()) << modal.texts.front();
}

// A 256-byte management file of 'z' bytes is not recognised, so selecting its data file raises one
// message box and the selection is undone.
TEST_F(ImageDialogsTest, AManagementFileOfAnotherKindIsReportedAndItsEntryDeselected) {
    WriteImg("bad.bin", "data");
    WriteImg("bad.mng", std::string(256, 'z'));
    CDialog_FileLoadDlg loading(memories.table, ini, kSource);
    loading.Create();
    auto* list = loading.Item<ui::ListView>(load::kList);
    list->SelectRow(0);
    EXPECT_EQ(modal.texts, std::vector<std::string>{
                               "指定したファイルは、共有メモリイメージファイルではありません。"});
    EXPECT_EQ(list->SelectedRow(), -1);
    EXPECT_TRUE(loading.IsItemShown(load::kChosenMemoryGroup));
    loading.SendCommand(load::kOk);
    // A result of 0 means OK did not close the dialog, because no row is selected.
    EXPECT_EQ(loading.result(), 0);
}

TEST_F(ImageDialogsTest, ChoosingAMemoryTakesItsWholeRangeAndARangePastItsEndIsRefused) {
    CDialog_FileSaveDlg saving(memories.table, ini, memories.Label(kSource), memories.View(kSource),
                               memories.Size(kSource));
    saving.Create();
    // Choosing DST replaces both the def name and the range size, which becomes DST's whole size.
    Choose(saving, save::kMemoryList, kTarget);
    EXPECT_EQ(saving.ItemText(save::kDefName), "def_dst");
    EXPECT_EQ(saving.ItemText(save::kRangeSize), "0x00000400");
    saving.SetItemText(save::kFileName, "snap");
    // A relative address of 1 with the full 0x400 range ends one byte past DST's end, so OK is
    // refused.
    saving.SetItemText(save::kRelativeAddress, "1");

    saving.SendCommand(save::kOk);
    ASSERT_EQ(modal.texts.size(), 1u);
    // rfind with position 0 is a starts-with check, which allows further text after the fixed
    // opening of the message.
    EXPECT_EQ(modal.texts[0].rfind("共有ファイルの書き出し位置の指定に誤りがあります。", 0), 0u);
    EXPECT_EQ(saving.result(), 0);

    // At offset 0 the 0x400-byte range fits exactly, so OK is accepted.
    saving.SetItemText(save::kRelativeAddress, "0");
    saving.SendCommand(save::kOk);
    ASSERT_EQ(saving.result(), ui::kIdOk);
    EXPECT_EQ(saving.Choice().SourceMemoryName, memories.Label(kTarget));
    EXPECT_EQ(saving.Choice().RangeSize, 0x400u);
}

// The image was saved from SRC at offset 0x10, size 0x20, while the dialog is opened on DST;
// clicking its row must replace the dialog's memory and range with the image's own.
TEST_F(ImageDialogsTest, AClickOnAnExistingImageTakesOverItsNameMemoryAndRange) {
    SaveImage(kSource, "part", 0x10, 0x20);
    CDialog_FileSaveDlg saving(memories.table, ini, memories.Label(kTarget), memories.View(kTarget),
                               memories.Size(kTarget));
    saving.Create();
    // The dialog must be visible before the real mouse click, since ClickRow works from on-screen
    // row geometry.
    saving.show();
    ClickRow(*saving.Item<ui::ListView>(save::kList), 0);
    // The click fills in the name with its .bin extension, not the stem given to SaveImage.
    EXPECT_EQ(saving.ItemText(save::kFileName), "part.bin");
    EXPECT_EQ(saving.ItemText(save::kRelativeAddress), "0x00000010");
    EXPECT_EQ(saving.ItemText(save::kRangeSize), "0x00000020");

    saving.SendCommand(save::kOk);
    ASSERT_EQ(saving.result(), ui::kIdOk);
    EXPECT_EQ(saving.Choice().FileName, "part.bin");
    // The source memory is SRC, taken from the image, although the dialog was opened for DST.
    EXPECT_EQ(saving.Choice().SourceMemoryName, "SRC");
    EXPECT_EQ(saving.Choice().RelativeAddress, 0x10u);
    EXPECT_TRUE(modal.texts.empty()) << modal.texts.front();
}

}  // namespace
