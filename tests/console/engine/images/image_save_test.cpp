// Saving images: the dialog's checks, the records it writes or keeps, the
// questions before anything is overwritten, and a save loaded back.

#include "console/engine/images/image_save.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/engine/images/cut_during_box.h"
#include "console/engine/images/defined_memories.h"
#include "console/engine/images/image_load.h"
#include "platform/replacing_file.h"
#include "service/fake_user_interface.h"
#include "service/ini_model.h"
#include "support/file_bytes.h"
#include "support/memory_resizer.h"
#include "support/temp_folder.h"

namespace console {
namespace {

using console_test::DefinedMemories;
using testing_support::FakeUserInterface;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// These indices follow the order of the memories list in the fixture. SetUp makes the site list
// the gauge in slot 0 and the pump in slot 1.
constexpr int kPump = 0;   // 4096 bytes, listed by the site
constexpr int kValve = 1;  // 256 bytes, not listed by the site
constexpr int kGauge = 2;  // 8192 bytes, listed by the site

// The fixture holds three shared memories with known contents, a site configuration, a temporary
// image folder and a scripted user interface.
class ImageSaveTest : public ::testing::Test {
  protected:
    // Site slots are filled out of record order, so every save has to look up a memory by its
    // record. FillPattern gives each memory known bytes that saved files can be compared against.
    void SetUp() override {
        ini.MemoryName[0] = "計器";
        ini.MemoryRecordIndex[0] = kGauge;
        ini.MemoryName[1] = "ポンプ";
        ini.MemoryRecordIndex[1] = kPump;
        for (int record : {kPump, kValve, kGauge}) memories.FillPattern(record);
    }

    // The dialog as the main window opens it on `record`.
    ImageSaveDialogModel Dialog(int record) const {
        // The dialog gets the memory's display label, its mapped view and its size.
        return ImageSaveDialogModel(memories.table, img.String(), memories.Label(record),
                                    memories.View(record), memories.Size(record));
    }
    // A checking message fails the test here, because every caller expects its fields to be
    // accepted. An empty name yields no value, and the helper then reports NotSaved without
    // calling SaveImage.
    ImageSaveResult Save(const ImageSaveDialogModel& dialog) {
        const Checked<ImageSaveChoice> checked = dialog.Confirm();
        EXPECT_EQ(checked.Message, "");
        if (!checked.Value) return ImageSaveResult::NotSaved;
        return SaveImage(memories.table, ini, img.String(), *checked.Value);
    }
    // Decodes a management file from the image folder into its record.
    service::ImageRecord RecordIn(const std::string& name) const {
        const std::string bytes = ReadFileBytes(img / name);
        return service::DecodeImageRecord(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    // Encodes a record and writes its raw bytes, which plants an existing image before a save.
    void WriteRecord(const std::string& name, const service::ImageRecord& record) const {
        const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
        WriteFileBytes(img / name,
                       std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Messages shown by the code under test collect in shown, and each question takes its reply
    // from answers in order.
    FakeUserInterface ui;
    DefinedMemories memories{
        {{"ポンプ", "pump", 4096}, {"弁", "valve", 256}, {"計器", "gauge", 8192}}};
    CVQM_PROG_INIFile ini;
    // This temporary folder serves as the image folder for every save and load.
    testing_support::TempFolder img;
};

TEST_F(ImageSaveTest, ATypedNameSavesTheWholeCurrentMemoryAsANewImage) {
    ImageSaveDialogModel dialog = Dialog(kPump);
    // With no position typed, the range covers the whole 4096-byte memory, shown as eight hex
    // digits.
    EXPECT_EQ(dialog.Fields.RangeSize, "0x00001000");
    EXPECT_EQ(dialog.Fields.DefName, "pump");
    dialog.Fields.FileName = "snap";
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);

    EXPECT_EQ(ReadFileBytes(img / "snap.bin"), memories.Bytes(kPump));
    const service::ImageRecord record = RecordIn("snap.mng");
    EXPECT_EQ(record.MemoryName, "pump");
    EXPECT_EQ(record.MemorySize, 4096u);
    EXPECT_EQ(record.RelativeAddress, 0u);
    EXPECT_EQ(record.RangeSize, 4096u);
    EXPECT_EQ(record.PositionKind, 0u);
    EXPECT_EQ(record.MaskPattern, service::kImageMaskPattern);
    // An empty data file name means the bytes live in the image's own .bin file, from its first
    // byte.
    EXPECT_EQ(record.DataFileName, "");

    // The typed case of .BIN is kept for the data file, while the management file gets .mng.
    // Relative address 0x10 and range 32 select bytes 16 through 47.
    dialog.Fields.FileName = "part.BIN";
    dialog.Fields.RelativeAddress = "0x10";
    dialog.Fields.RangeSize = "32";
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);
    EXPECT_EQ(ReadFileBytes(img / "part.BIN"), memories.Bytes(kPump).substr(16, 32));
    EXPECT_EQ(RecordIn("part.mng").RelativeAddress, 16u);
    // Neither file existed, so no question or message was shown.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ImageSaveTest, OkChecksTheNameAndTheRange) {
    struct Case {
        const char* name;
        const char* relative;
        const char* range;
        const char* message;  // null: accepted
    };
    const char* const kBeyond = "共有ファイルの書き出し位置の指定に誤りがあります。";
    for (const Case& c : {
             // The pump holds 4096 bytes. 0xF01 + 0x100 = 4097 is one past the end. 0xFFFFFFFF + 2
             // would wrap to 1 in 32 bits and must still be refused. 0xF00 + 0x100 ends exactly at
             // 4096 and passes.
             Case{"a", "0x100", "0", "書き込みサイズが指定されていません。"},
             Case{"a", "0xF01", "0x100", kBeyond},   // one byte past the end
             Case{"a", "0xFFFFFFFF", "2", kBeyond},  // no wrap-around
             Case{"a", "0xF00", "0x100", nullptr},   // ends exactly at the end
             Case{"../a", "0", "1", "保存ファイル名称にフォルダは指定できません。"},
             Case{"sub/a", "0", "1", "保存ファイル名称にフォルダは指定できません。"},
         }) {
        ImageSaveDialogModel dialog = Dialog(kPump);
        dialog.Fields.FileName = c.name;
        dialog.Fields.RelativeAddress = c.relative;
        dialog.Fields.RangeSize = c.range;
        const Checked<ImageSaveChoice> checked = dialog.Confirm();
        if (c.message == nullptr) {
            EXPECT_EQ(checked.Message, "") << c.relative;
            EXPECT_TRUE(checked.Value) << c.relative;
        } else {
            EXPECT_EQ(checked.Message.rfind(c.message, 0), 0u) << c.relative << " " << c.name;
            EXPECT_FALSE(checked.Value) << c.relative;
        }
    }
    // Confirming without a file name gives neither a message nor a choice.
    ImageSaveDialogModel dialog = Dialog(kPump);
    const Checked<ImageSaveChoice> unnamed = dialog.Confirm();
    EXPECT_EQ(unnamed.Message, "");
    EXPECT_FALSE(unnamed.Value) << "no name: nothing happens";
}

TEST_F(ImageSaveTest, ChoosingAnotherMemoryTakesThatWholeMemory) {
    ImageSaveDialogModel dialog = Dialog(kPump);
    dialog.Fields.RelativeAddress = "0x20";
    // Choosing another memory resets the relative address to 0 and the range to the whole new
    // memory, 8192 = 0x2000. The decimal size is right-aligned in ten characters.
    dialog.ChooseMemory(kGauge);
    EXPECT_EQ(dialog.ChosenRecord(), kGauge);
    EXPECT_EQ(dialog.Fields.DefName, "gauge");
    EXPECT_EQ(dialog.Fields.RelativeAddress, "0x00000000");
    EXPECT_EQ(dialog.Fields.RangeSize, "0x00002000");
    EXPECT_EQ(dialog.Fields.MemorySizeDecimal, "      8192");

    dialog.Fields.FileName = "g";
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);
    EXPECT_EQ(ReadFileBytes(img / "g.bin"), memories.Bytes(kGauge));
    EXPECT_EQ(RecordIn("g.mng").MemoryName, "gauge");
}

TEST_F(ImageSaveTest, AClickedImageIsSavedAgainIntoItsDataFileKeepingItsRecord) {
    // An image of the gauge, named by its display name, that lies at byte 64 of store.dat.
    WriteFileBytes(img / "store.dat", std::string(256, 'x'));
    service::ImageRecord old;
    old.MemoryName = "計器";
    old.MemorySize = 8192;
    old.RelativeAddress = 16;
    old.RangeSize = 32;
    old.PositionKind = service::kImageBytePosition;
    old.BytePosition = 64;
    old.DataFileName = "store.dat";
    old.MaskPattern = service::kImageMaskPattern;
    WriteRecord("old.mng", old);
    // old.bin exists only so the list can offer the image; its data lives in store.dat.
    WriteFileBytes(img / "old.bin", "");

    ImageSaveDialogModel dialog = Dialog(kPump);
    // Selecting and then inspecting fills the fields from old.mng: relative 16 shows as 0x00000010
    // and range 32 as 0x00000020.
    dialog.ListSelectionChanged("old.bin");
    EXPECT_EQ(dialog.InspectClicked(), "");
    EXPECT_EQ(dialog.Fields.FileName, "old.bin");
    EXPECT_EQ(dialog.Fields.RelativeAddress, "0x00000010");
    EXPECT_EQ(dialog.Fields.RangeSize, "0x00000020");
    // The record names the gauge by its display label, so the save reads the gauge even though the
    // dialog was opened on the pump.
    EXPECT_EQ(dialog.SourceMemoryName(), "計器");

    ui.answers = {true};  // overwrite store.dat
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);
    const std::string store = ReadFileBytes(img / "store.dat");
    // Gauge bytes 16 through 47 land at byte 64 of store.dat. The bytes before and after and the
    // file length stay as they were.
    EXPECT_EQ(store.substr(64, 32), memories.Bytes(kGauge).substr(16, 32));
    EXPECT_EQ(store.substr(0, 64), std::string(64, 'x'));
    EXPECT_EQ(store.size(), 256u);
    // Saving into a positioned image rewrites only data bytes, never the management record.
    EXPECT_EQ(RecordIn("old.mng"), old) << "the record keeps everything";
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "指定した共有イメージファイルは既に存在します。\n上書きしてもいいですか？");
}

// A target appends to the data file while the overwrite question is open: the file still holds
// the range at its position, so "はい" writes the block there and the appended bytes stay.
TEST_F(ImageSaveTest, APositionedImageIsSavedIntoADataFileLengthenedUnderTheQuestion) {
    WriteFileBytes(img / "store.dat", std::string(64, 'x'));
    service::ImageRecord old;
    old.MemoryName = "計器";
    old.MemorySize = 8192;
    old.RangeSize = 16;
    old.PositionKind = service::kImageBytePosition;
    old.BytePosition = 32;
    old.DataFileName = "store.dat";
    old.MaskPattern = service::kImageMaskPattern;
    WriteRecord("grow.mng", old);
    // The record's range is 16 bytes at position 32 of a 64-byte file, with relative address 0.
    ImageSaveDialogModel dialog = Dialog(kGauge);
    dialog.ListSelectionChanged("grow.bin");
    EXPECT_EQ(dialog.InspectClicked(), "");

    console_test::CutDuringBox target(ui);
    target.Arm(
        [&] { WriteFileBytes(img / "store.dat", std::string(64, 'x') + "APPENDED-16BYTES"); });
    ui.answers = {true};
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);
    // Expected file: 32 bytes of 'x', gauge bytes 0 through 15, the untouched bytes 48 through 63,
    // then the 16 bytes the target appended while the question was open.
    EXPECT_EQ(ReadFileBytes(img / "store.dat"), std::string(32, 'x') +
                                                    memories.Bytes(kGauge).substr(0, 16) +
                                                    std::string(16, 'x') + "APPENDED-16BYTES");
    EXPECT_EQ(RecordIn("grow.mng"), old);
    // A lengthened file brings no second question. The last text shown is streamed so a failure
    // can be diagnosed.
    ASSERT_EQ(ui.shown.size(), 1u) << ui.shown.back().text;
}

TEST_F(ImageSaveTest, SavingOverAnImageOfAnotherMemoryAsksAndThenNamesTheNewMemory) {
    service::ImageRecord other;
    other.MemoryName = "gauge";
    other.MemorySize = 8192;
    other.RangeSize = 8192;
    other.MaskPattern = service::kImageMaskPattern;
    WriteRecord("other.mng", other);
    WriteFileBytes(img / "other.bin", "gauge bytes");

    ImageSaveDialogModel dialog = Dialog(kPump);
    dialog.Fields.FileName = "other";
    // Refusing the question leaves both files of the other memory's image unchanged.
    ui.answers = {false};
    EXPECT_EQ(Save(dialog), ImageSaveResult::NotSaved);
    EXPECT_EQ(ReadFileBytes(img / "other.bin"), "gauge bytes");
    EXPECT_EQ(RecordIn("other.mng"), other);
    ASSERT_EQ(ui.shown.size(), 1u);
    // The question names both memories by their definition names, the image's first.
    EXPECT_EQ(ui.shown[0].text,
              "指定した共有メモリイメージファイルは別の共有メモリのイメージです。\n"
              "（イメージの共有メモリ名称：gauge）\n（保存する共有メモリ名称：pump）\n\n"
              "上書きしてもいいですか？");

    // The first answer takes over the other memory's image and the second allows other.bin to be
    // overwritten.
    ui.answers = {true, true};  // take it over, overwrite other.bin
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);
    EXPECT_EQ(ReadFileBytes(img / "other.bin").substr(0, 4096), memories.Bytes(kPump));
    const service::ImageRecord record = RecordIn("other.mng");
    // After the takeover the record names the saved memory, and its memory size and range follow
    // the pump's 4096 bytes.
    EXPECT_EQ(record.MemoryName, "pump");
    EXPECT_EQ(record.MemorySize, 4096u);
    EXPECT_EQ(record.RangeSize, 4096u);
}

// Another console's save held the folder while this one waited, and made an image of another
// memory under the chosen name: the save reads that image and asks before taking it over.
TEST_F(ImageSaveTest, AnImageMadeWhileTheSaveWaitedIsAskedAboutBeforeItIsTakenOver) {
    service::ImageRecord others;
    others.MemoryName = "gauge";
    others.MemorySize = 8192;
    others.RangeSize = 11;
    others.MaskPattern = service::kImageMaskPattern;
    platform::files::FolderWriteLock otherSave;
    // Another console's save holds the folder lock on snap.mng, so this save has to wait.
    ASSERT_TRUE(otherSave.Take(img / "snap.mng"));
    // Passed as the save's last argument. The test expects the save to run it while waiting: it
    // plants a gauge image under the chosen name and then frees the lock.
    const auto otherSaveEnds = [&] {
        WriteRecord("snap.mng", others);
        WriteFileBytes(img / "snap.bin", "gauge bytes");
        otherSave.Release();
    };

    ImageSaveDialogModel dialog = Dialog(kPump);
    dialog.Fields.FileName = "snap";
    const Checked<ImageSaveChoice> choice = dialog.Confirm();
    ASSERT_TRUE(choice.Value);
    ui.answers = {false};
    // The save should read the image planted while it waited and ask about it; answering no must
    // leave that image exactly as planted.
    EXPECT_EQ(SaveImage(memories.table, ini, img.String(), *choice.Value, otherSaveEnds),
              ImageSaveResult::NotSaved);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.starts_with(
        "指定した共有メモリイメージファイルは別の共有メモリのイメージです。"))
        << ui.shown[0].text;
    EXPECT_EQ(RecordIn("snap.mng"), others);
    EXPECT_EQ(ReadFileBytes(img / "snap.bin"), "gauge bytes");
}

TEST_F(ImageSaveTest, RefusedAndFailedSavesAreShownAndWriteNothing) {
    service::ImageRecord foreign;
    foreign.MemoryName = "pump";
    // A record whose mask pattern differs is refused outright, with no question and no data file
    // written.
    foreign.MaskPattern = "OtherImage_ptn";
    WriteRecord("alien.mng", foreign);
    // A folder named dir.bin counts as an existing data file, which brings the overwrite question,
    // but the data cannot be written into it.
    std::filesystem::create_directory(img.Path() / "dir.bin");

    ImageSaveDialogModel dialog = Dialog(kPump);
    dialog.Fields.FileName = "alien";
    EXPECT_EQ(Save(dialog), ImageSaveResult::NotSaved);
    EXPECT_FALSE(std::filesystem::exists(img.Path() / "alien.bin"));
    EXPECT_EQ(RecordIn("alien.mng"), foreign);

    // The valve is not in the site's list, so the refusal names it by its display label and no
    // management file is created.
    ImageSaveDialogModel valve = Dialog(kValve);  // a memory the site does not list
    valve.Fields.FileName = "v";
    EXPECT_EQ(Save(valve), ImageSaveResult::NotSaved);
    EXPECT_FALSE(std::filesystem::exists(img.Path() / "v.mng"));

    dialog.Fields.FileName = "dir";  // its data file cannot be written
    ui.answers = {true};
    EXPECT_EQ(Save(dialog), ImageSaveResult::NotSaved);
    // The write failure happens before any management file is written.
    EXPECT_FALSE(std::filesystem::exists(img.Path() / "dir.mng"));

    std::vector<std::string> texts;
    for (const auto& shown : ui.shown) texts.push_back(shown.text);
    // Exactly these four texts appear, in order. Only the directory case got as far as a question.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "指定したファイルは、共有メモリイメージファイルではありません。(マスクパタ"
                         "ーン不一致)",
                         "指定した共有メモリは存在しません。\n共有メモリ名称：弁",
                         "指定した共有イメージファイルは既に存在します。\n上書きしてもいいですか？",
                         "(0225) 共有メモリ書き込み時、ファイルアクセスエラーが発生しました。"}));
}

TEST_F(ImageSaveTest, AClickOnADataFileWithoutManagementFileReportsOnTheSecondClick) {
    WriteFileBytes(img / "loose.bin", "x");
    ImageSaveDialogModel dialog = Dialog(kPump);
    // For a data file without a management file, the first inspect gives no message and only the
    // second click reports the missing file.
    dialog.ListSelectionChanged("loose.bin");
    EXPECT_EQ(dialog.InspectClicked(), "");
    EXPECT_EQ(dialog.InspectClicked(),
              "共有メモリイメージファイル保存時指定したファイルは、"
              "共有メモリイメージ管理ファイルがありません。");
}

TEST_F(ImageSaveTest, ASavedImageLoadsBackIntoItsMemory) {
    ImageSaveDialogModel dialog = Dialog(kGauge);
    dialog.Fields.FileName = "round";
    // Gauge bytes 0x100 through 0x10FF are saved. The memory is then zeroed so that the load's
    // effect can be seen.
    dialog.Fields.RelativeAddress = "0x100";
    dialog.Fields.RangeSize = "0x1000";
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);
    const std::string saved = memories.Bytes(kGauge);
    std::memset(memories.View(kGauge), 0, 8192);

    ImageLoadDialogModel load(memories.table, img.String(), kGauge);
    // Position "0" reads from the start of round.bin. The record's relative address then puts the
    // bytes back at 0x100.
    const Checked<ImageLoadChoice> choice = load.Confirm("round.bin", "0");
    ASSERT_TRUE(choice.Value);
    ASSERT_TRUE(LoadImage(memories.table, img.String(), *choice.Value, kGauge));
    EXPECT_EQ(memories.Bytes(kGauge).substr(0x100, 0x1000), saved.substr(0x100, 0x1000));
    // Only the saved range comes back; bytes before it stay zero.
    EXPECT_EQ(memories.Bytes(kGauge).substr(0, 0x100), std::string(0x100, '\0'));
}

TEST_F(ImageSaveTest, AMemoryATargetShrinksIsSavedWholeOrRefusedNeverWithLostBytes) {
    const std::string pattern = memories.Bytes(kGauge);
    const std::string refusal = "共有ファイルの書き出し位置の指定に誤りがあります。";
    {
        // The resizer keeps switching the gauge's object between 4096 and 8192 bytes while thirty
        // saves run.
        testing_support::MemoryResizer resizer(memories.ObjectName(kGauge), {4096, 8192});
        ASSERT_TRUE(resizer.Running());
        for (int round = 0; round < 30; ++round) {
            ImageSaveDialogModel dialog = Dialog(kGauge);
            dialog.Fields.FileName = "g" + std::to_string(round);
            ui.shown.clear();
            if (Save(dialog) == ImageSaveResult::Saved) {
                const std::string saved = ReadFileBytes(img / (dialog.Fields.FileName + ".bin"));
                // A save that succeeds always writes the whole 8192 bytes. Only the first 4096 are
                // compared, because bytes past a cut can come back as zeros after the memory grows
                // again.
                ASSERT_EQ(saved.size(), 8192u);
                EXPECT_EQ(saved.substr(0, 4096), pattern.substr(0, 4096));
            } else {
                ASSERT_EQ(ui.shown.size(), 1u);
                EXPECT_TRUE(ui.shown[0].text.starts_with(refusal)) << ui.shown[0].text;
                // The size that refused the range, not the one the memory has grown back to.
                EXPECT_EQ(ui.shown[0].text.find("共有メモリサイズ：8192"), std::string::npos)
                    << ui.shown[0].text;
                // A refused round must not leave a management file behind.
                EXPECT_FALSE(std::filesystem::exists(img / (dialog.Fields.FileName + ".mng")));
            }
        }
        // Stopping at 4096 leaves the gauge shrunk for the checks below.
        resizer.Stop(4096);
    }
    ImageSaveDialogModel whole = Dialog(kGauge);
    whole.Fields.FileName = "whole";
    ui.shown.clear();
    // The dialog still offers the full 8192-byte range, which now exceeds the 4096-byte object.
    // The refusal reports size 4096, relative address 0 and range 8192.
    EXPECT_EQ(Save(whole), ImageSaveResult::NotSaved);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, refusal +
                                    "\n共有メモリサイズ < (相対アドレス+書込サイズ) "
                                    "の範囲内で指定してください。\n共有メモリサイズ：4096 (byte)\n"
                                    "相対アドレス　　：0 (byte)\n書込サイズ　　　：8192 (byte)");
    EXPECT_FALSE(std::filesystem::exists(img / "whole.bin"));

    ImageSaveDialogModel kept = Dialog(kGauge);
    kept.Fields.FileName = "kept";
    // A range of 0x1000 fits the shrunk memory and saves its first 4096 bytes.
    kept.Fields.RangeSize = "0x1000";
    ASSERT_EQ(Save(kept), ImageSaveResult::Saved);
    EXPECT_EQ(ReadFileBytes(img / "kept.bin"), pattern.substr(0, 4096));
}

// While the overwrite question is open, a target cuts the memory to one page, the monitor reads
// past it (zeros come in) and the target lets it grow back: the range lost bytes, and the refusal
// names the size that held, not the size the memory has again. A cut past the range spoils
// nothing.
TEST_F(ImageSaveTest, ARangeCutDuringTheSaveIsRefusedWithTheSizeThatHeld) {
    const std::string pattern = memories.Bytes(kGauge);
    WriteFileBytes(img / "snap.bin", "old");
    console_test::CutDuringBox target(ui);
    // Shrinks the gauge to 4096 bytes and reads byte 6000 through a volatile pointer, so the read
    // really happens and brings in a zero. Then grows the gauge back to 8192.
    const auto cutAndGrowBack = [this] {
        ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kGauge), 4096));
        EXPECT_EQ(static_cast<volatile std::uint8_t*>(memories.View(kGauge))[6000], 0);
        ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kGauge), 8192));
    };

    ImageSaveDialogModel whole = Dialog(kGauge);
    whole.Fields.FileName = "snap";
    target.Arm(cutAndGrowBack);
    ui.answers = {true};
    // The first message is the overwrite question for the existing snap.bin; the second is the
    // refusal, with the size that held during the cut.
    EXPECT_EQ(Save(whole), ImageSaveResult::NotSaved);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text,
              "共有ファイルの書き出し位置の指定に誤りがあります。\n共有メモリサイズ < "
              "(相対アドレス+書込サイズ) の範囲内で指定してください。\n共有メモリサイズ：4096 "
              "(byte)\n相対アドレス　　：0 (byte)\n書込サイズ　　　：8192 (byte)");
    // The old data file keeps its contents, and no management file appears.
    EXPECT_EQ(ReadFileBytes(img / "snap.bin"), "old");
    EXPECT_FALSE(std::filesystem::exists(img / "snap.mng"));

    ImageSaveDialogModel head = Dialog(kGauge);
    head.Fields.FileName = "snap";
    // A 4096-byte range lies wholly inside the part that survived the cut, so the same cut spoils
    // nothing and the save succeeds.
    head.Fields.RangeSize = "0x1000";
    target.Arm(cutAndGrowBack);
    ui.answers = {true};
    EXPECT_EQ(Save(head), ImageSaveResult::Saved);
    EXPECT_EQ(ReadFileBytes(img / "snap.bin"), pattern.substr(0, 4096));
}

TEST_F(ImageSaveTest, AnImageIsNotLoadedPastTheEndOfAMemoryATargetShrank) {
    ImageSaveDialogModel dialog = Dialog(kGauge);
    dialog.Fields.FileName = "tail";
    // 0x1100 = 4352 starts beyond the first 4096 bytes, so a shrink to one page leaves no room for
    // the range.
    dialog.Fields.RelativeAddress = "0x1100";
    dialog.Fields.RangeSize = "0x100";
    ASSERT_EQ(Save(dialog), ImageSaveResult::Saved);
    const std::string saved = memories.Bytes(kGauge).substr(0x1100, 0x100);

    ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kGauge), 4096));
    ImageLoadDialogModel load(memories.table, img.String(), kGauge);
    const Checked<ImageLoadChoice> choice = load.Confirm("tail.bin", "0");
    ASSERT_TRUE(choice.Value);
    ui.shown.clear();
    // The load refuses because relative address 4352 is at or past the current size 4096, and the
    // message shows both numbers in decimal.
    EXPECT_FALSE(LoadImage(memories.table, img.String(), *choice.Value, kGauge));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "共有メモリイメージの相対アドレス(4352)が共有メモリサイズ(4096)以上のため、"
              "読み込みできません。");

    ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kGauge), 8192));
    // After the memory grows back to 8192, the same choice loads the range back into its place.
    ASSERT_TRUE(LoadImage(memories.table, img.String(), *choice.Value, kGauge));
    EXPECT_EQ(memories.Bytes(kGauge).substr(0x1100, 0x100), saved);
}

}  // namespace
}  // namespace console
