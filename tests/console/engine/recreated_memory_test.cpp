// The engine's readers and writers on a memory that a target removes and makes
// anew under its name, as a restarted target does: each follows the object the
// name denotes now at its next pass, bounded by that object's size; edits land
// in it; and a target that does so in a tight loop ends none of them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>

#include "console/engine/current_memory.h"
#include "console/engine/data_display/data_display_model.h"
#include "console/engine/data_display/dump_lists.h"
#include "console/engine/images/defined_memories.h"
#include "console/engine/images/image_load.h"
#include "console/engine/images/image_save.h"
#include "console/engine/monitor/memory_value.h"
#include "console/engine/monitor/monitor.h"
#include "console/engine/monitor/monitor_fixture.h"
#include "console/engine/monitor/site_state.h"
#include "console/engine/sequence/typed_access.h"
#include "service/fake_user_interface.h"
#include "service/ini_model.h"
#include "support/file_bytes.h"
#include "support/memory_recreator.h"
#include "support/temp_folder.h"

namespace console {
namespace {

using console_test::DefinedMemories;
using testing_support::MemoryShape;

constexpr int kSource = 0;
constexpr int kTarget = 1;
constexpr std::uint32_t kSize = 0x3000;
constexpr std::uint32_t kSmaller = 0x2000;
constexpr service::TypeCode kByte = 0;

// The monitor, the data display, dumps, images and the sequence's typed access, all on the
// memory "元", whose target can make it anew at the test's word.
class RecreatedMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(site.Path() / "log");
        ini.MemoryName[0] = "元";
        ini.MemoryRecordIndex[0] = kSource;
        current.Select(View(), kSize);
        ASSERT_TRUE(monitor.LoadDefinitionPage(
            monitor_test::WritePage(files, "page.csv", {"0,B,Low,0,K", "10240,W,High,0,K"}), true));
        model.Initialise("", nullptr, 0);
        ASSERT_TRUE(model.Open(memories.Label(kSource), View(), kSize, 0));
        model.FullRefresh(memories.Label(kTarget));
    }

    std::uint8_t* View() const { return memories.View(kSource); }
    // The byte at `offset` of the object the name of "元" denotes now; -1 past its end.
    int NamedByte(off_t offset) const {
        const int fd = ::shm_open(("/" + memories.ObjectName(kSource)).c_str(), O_RDONLY, 0);
        if (fd < 0) return -1;
        std::uint8_t byte = 0;
        const bool read = ::pread(fd, &byte, 1, offset) == 1;
        ::close(fd);
        return read ? byte : -1;
    }
    // The sequence reads a byte of "元".
    std::uint32_t SequenceReads(std::uint32_t offset, sequence::AccessResult expected) const {
        sequence::TypedValue value;
        EXPECT_EQ(sequence::ReadTypedValue({View(), kSize}, offset, kByte, false, value), expected)
            << offset;
        return value.Number;
    }
    // Saves the range of "元" as image `name`, as the save dialog's OK does.
    ImageSaveResult SaveImage(const std::string& name, const std::string& rangeSize) {
        ImageSaveDialogModel dialog(memories.table, img.String(), memories.Label(kSource), View(),
                                    kSize);
        dialog.Fields.FileName = name;
        dialog.Fields.RangeSize = rangeSize;
        const Checked<ImageSaveChoice> choice = dialog.Confirm();
        EXPECT_EQ(choice.Message, "");
        if (!choice.Value) return ImageSaveResult::NotSaved;
        return console::SaveImage(memories.table, ini, img.String(), *choice.Value);
    }
    bool LoadImage(const std::string& name) {
        ImageLoadDialogModel dialog(memories.table, img.String(), kSource);
        const Checked<ImageLoadChoice> choice = dialog.Confirm(name + ".bin", "0");
        return choice.Value &&
               console::LoadImage(memories.table, img.String(), *choice.Value, kSource);
    }
    bool DumpWhole() {
        MemoryDumpSettings dump;
        dump.MemorySize = kSize;
        dump.DumpSize = kSize;
        return WriteMemoryDumpList(site.String(), memories.Label(kSource),
                                   std::span<const std::uint8_t>(View(), kSize), dump, {});
    }
    // The last message shown, and the list of them emptied.
    std::string TakeShown() {
        const std::string text = ui.shown.empty() ? std::string() : ui.shown.back().text;
        ui.shown.clear();
        return text;
    }

    testing_support::FakeUserInterface ui;
    monitor_test::LogFiles files;
    testing_support::TempFolder site;
    testing_support::TempFolder img;
    CVQM_PROG_INIFile ini;
    DefinedMemories memories{{{"元", "source", kSize}, {"先", "target", kSize}}};
    testing_support::MemoryRecreator target{memories.ObjectName(kSource)};
    CurrentMemory current;
    monitor::Monitor monitor{current, {}};
    DataDisplayModel model{memories.table};
};

// Each reader in turn is the first to touch the memory after the target made it anew, smaller
// and with other bytes (and a size that tells which object a refusal measured).
TEST_F(RecreatedMemoryTest, EveryReaderShowsTheNewObjectBoundedByItsSize) {
    for (std::uint32_t i = 0; i < kSize; ++i) View()[i] = static_cast<std::uint8_t>(i % 251);
    ASSERT_EQ(SaveImage("old", "0x3000"), ImageSaveResult::Saved);
    monitor.OnTimer();
    model.Tick();

    ASSERT_TRUE(target.Recreate({kSmaller, 0x5A}));
    monitor.OnTimer();
    EXPECT_EQ(monitor.Cell(0).Value, "90");
    EXPECT_EQ(monitor.Cell(1).Value, monitor::kAddressErrorText);

    ASSERT_TRUE(target.Recreate({kSmaller, 0x5B}));
    model.Tick();
    EXPECT_EQ(model.Cells[1][1], "5B");

    ASSERT_TRUE(target.Recreate({kSmaller, 0x5C}));
    EXPECT_EQ(SequenceReads(1, sequence::AccessResult::Done), 0x5Cu);
    SequenceReads(kSmaller, sequence::AccessResult::AddressError);

    // Whole-memory dumps and saves meet the smaller size; a smaller save holds the new bytes.
    ASSERT_TRUE(target.Recreate({0x1000, 0x5D}));
    EXPECT_FALSE(DumpWhole());
    EXPECT_NE(TakeShown().find("共有メモリサイズ：4096 (byte)"), std::string::npos);
    ASSERT_TRUE(target.Recreate({kSmaller, 0x5E}));
    EXPECT_EQ(SaveImage("whole", "0x3000"), ImageSaveResult::NotSaved);
    EXPECT_NE(TakeShown().find("共有メモリサイズ：8192 (byte)"), std::string::npos);
    ASSERT_TRUE(target.Recreate({kSmaller, 0x5F}));
    ASSERT_EQ(SaveImage("new", "0x100"), ImageSaveResult::Saved);
    EXPECT_EQ(testing_support::ReadFileBytes(img / "new.bin"), std::string(0x100, '\x5F'));

    // The old image goes into the new object as far as it reaches.
    ASSERT_TRUE(target.Recreate({kSmaller, 0x60}));
    ASSERT_TRUE(LoadImage("old"));
    EXPECT_EQ(NamedByte(kSmaller - 1), (kSmaller - 1) % 251);
    EXPECT_EQ(NamedByte(kSmaller), -1);

    // A start-up image (loaded again after an allocation change) lands in the new object too.
    ASSERT_EQ(SaveImage("startup", "0x100"), ImageSaveResult::Saved);
    ASSERT_TRUE(target.Recreate({kSmaller, 0x61}));
    monitor::SiteMemoryState state;
    state.ImagePath[kSource] = img / "startup";
    monitor::LoadStartupImages(state, memories.table);
    EXPECT_EQ(TakeShown(), "");
    EXPECT_EQ(NamedByte(0xFF), 0xFF % 251);
    EXPECT_EQ(NamedByte(0x100), 0x61);
    EXPECT_EQ(state.ImageDataPath[kSource], img / "startup.bin");
}

TEST_F(RecreatedMemoryTest, EditsRightAfterASwitchLandInTheNewObject) {
    monitor.OnTimer();
    model.Tick();

    // "指定データ設定" of the first byte, with no tick since the target made the memory anew.
    ASSERT_TRUE(target.Recreate({kSize, 0x33}));
    model.Value.Focus(true);
    model.Value.Take("0x7E");
    model.Value.Focus(false);
    EXPECT_EQ(model.SetSelectedByte(), "");
    EXPECT_EQ(NamedByte(0), 0x7E);
    EXPECT_EQ(NamedByte(1), 0x33);

    // A cell edit, likewise.
    ASSERT_TRUE(target.Recreate({kSize, 0x44}));
    monitor.OnChangeValueEdit(1, "4660");
    monitor.OnBnClickedUpdateValues();
    EXPECT_EQ(NamedByte(10240), 0x34);
    EXPECT_EQ(NamedByte(10241), 0x12);
    EXPECT_EQ(monitor.Cell(0).Value, "68") << "the refresh after the edit shows the new object";

    // The sequence's set statement, likewise.
    ASSERT_TRUE(target.Recreate({kSize, 0x55}));
    EXPECT_EQ(sequence::WriteTypedValue({View(), kSize}, 2, kByte, false, 9, ""),
              sequence::AccessResult::Done);
    EXPECT_EQ(NamedByte(2), 9);
    EXPECT_EQ(NamedByte(3), 0x55);
}

TEST_F(RecreatedMemoryTest, ATightRemoveAndRecreateLoopEndsNoReaderNorWriter) {
    ASSERT_EQ(SaveImage("before", "0x100"), ImageSaveResult::Saved);
    model.TargetOffsetText = "0";
    const auto plausible = [](const std::string& value) {
        return value == "0" || value == "65" || value == "66" || value == "67" || value == "68" ||
               value == "1" || value == monitor::kAddressErrorText;
    };
    {
        testing_support::MemoryRecreatorLoop loop(
            memories.ObjectName(kSource),
            {{kSmaller, 0x41}, {kSize, 0x42}, {0x5000, 0x43}, {1, 0x44}});
        ASSERT_TRUE(loop.Running());
        for (int round = 0; round < 100; ++round) {
            monitor.OnTimer();
            ASSERT_TRUE(plausible(monitor.Cell(0).Value)) << monitor.Cell(0).Value;
            monitor.OnChangeValueEdit(0, "1");
            monitor.OnBnClickedUpdateValues();
            model.Tick();
            model.SetSelectedByte();
            const Checked<TransferPlan> plan = model.PlanTransfer(memories.Label(kTarget));
            if (plan.Value) model.Transfer(*plan.Value);
            DumpWhole();
            sequence::TypedValue value;
            sequence::ReadTypedValue({View(), kSize}, 0, kByte, false, value);
            sequence::WriteTypedValue({View(), kSize}, 4, kByte, false, 1, "");
            SaveImage("loop" + std::to_string(round), "0x100");
            LoadImage("before");
            ui.shown.clear();
        }
        loop.Stop();
    }
    // Whatever the loop left, the readers follow what the target makes next.
    ASSERT_TRUE(target.Recreate({kSize, 0x66}));
    monitor.OnTimer();
    EXPECT_EQ(monitor.Cell(0).Value, "102");
    EXPECT_EQ(monitor.Cell(1).Value, "26214");
    model.Tick();
    EXPECT_EQ(model.Cells[1][1], "66");
}

}  // namespace
}  // namespace console
