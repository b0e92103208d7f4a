// Loading images: what the dialog learns from a listed file, what its OK
// refuses, and what the load reads into which memory.

#include "console/engine/images/image_load.h"

#include <gtest/gtest.h>

#include "console/engine/images/cut_during_box.h"
#include "console/engine/images/defined_memories.h"
#include "service/fake_user_interface.h"
#include "support/file_bytes.h"
#include "support/memory_resizer.h"
#include "support/temp_folder.h"

namespace console {
namespace {

using console_test::CutDuringBox;
using console_test::DefinedMemories;
using testing_support::FakeUserInterface;
using testing_support::WriteFileBytes;
using Outcome = ImageInspection::Outcome;

// Indexes of the memories in the order the fixture defines them.
constexpr int kPump = 0;   // 4096 bytes
constexpr int kValve = 1;  // 256 bytes
constexpr int kGauge = 2;  // 8192 bytes

// Bytes that differ from one position to the next.
std::string Pattern(std::size_t size, int seed = 0) {
    std::string bytes(size, '\0');
    // 13 is odd, so any 256 consecutive bytes all differ; seed shifts the pattern so that two
    // files can be told apart.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + seed);
    return bytes;
}

// A range of 0 reads up to the memory's end. MemorySize is 4096 whatever memory is named, and the
// mask pattern is the one the loader accepts.
service::ImageRecord ImageOf(const std::string& memoryName, std::uint32_t relative = 0,
                             std::uint32_t range = 0) {
    service::ImageRecord record;
    record.MemoryName = memoryName;
    record.MemorySize = 4096;
    record.RelativeAddress = relative;
    record.RangeSize = range;
    record.MaskPattern = service::kImageMaskPattern;
    return record;
}

class ImageLoadTest : public ::testing::Test {
  protected:
    void WriteImage(const std::string& stem, const service::ImageRecord& record,
                    const std::string& data) {
        // An image is a pair sharing one stem: the .mng file holds the encoded record and the .bin
        // file holds the data.
        const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
        WriteFileBytes(img / (stem + ".mng"),
                       std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        WriteFileBytes(img / (stem + ".bin"), data);
    }
    std::string Memory(int record, std::size_t from, std::size_t count) const {
        return memories.Bytes(record).substr(from, count);
    }
    // The dialog's OK on `listed`, with the main window on `current`.
    std::optional<ImageLoadChoice> Confirm(const std::string& listed, const std::string& position,
                                           int current = kPump) {
        // current is the main window's memory index; one refusal case passes -1 for none.
        ImageLoadDialogModel dialog(memories.table, img.String(), current);
        Checked<ImageLoadChoice> checked = dialog.Confirm(listed, position);
        // Only an accepted OK comes without a message, and its choice is what LoadImage takes.
        EXPECT_EQ(checked.Message, "");
        return checked.Value;
    }

    FakeUserInterface ui;
    // Three real shared memories: pump 4096 bytes, valve 256, gauge 8192.
    DefinedMemories memories{
        {{"ポンプ", "pump", 4096}, {"弁", "valve", 256}, {"計器", "gauge", 8192}}};
    testing_support::TempFolder img;
};

TEST_F(ImageLoadTest, InspectionTellsTheLayoutAndRejectsForeignFiles) {
    WriteFileBytes(img / "loose.bin", "x");
    WriteImage("good", ImageOf("pump"), "x");
    service::ImageRecord foreign = ImageOf("pump");
    foreign.MaskPattern = "OtherImage_ptn";
    WriteImage("alien", foreign, "x");
    WriteImage("orphan", ImageOf("nowhere"), "x");
    ImageLoadDialogModel dialog(memories.table, img.String(), kPump);

    // A .bin with no .mng beside it is a loose data file: there is no record to show, and no
    // message.
    EXPECT_EQ(dialog.Inspect("loose.bin").outcome, Outcome::NoManagementFile);
    EXPECT_FALSE(dialog.ShowsRecord());
    EXPECT_EQ(dialog.Message(), "");

    EXPECT_EQ(dialog.Inspect("good.bin").outcome, Outcome::Image);
    EXPECT_TRUE(dialog.ShowsRecord());
    EXPECT_EQ(dialog.Message(), "");
    const ImageRecordTexts texts = DescribeImageRecord(dialog.LastInspection());
    // The label numbers memories from 1, as 【001】, and the size shows as eight hex digits.
    EXPECT_EQ(texts.MemoryLabel, "【001】ポンプ");
    EXPECT_EQ(texts.MemoryName, "pump");
    EXPECT_EQ(texts.MemorySizeHex, "0x00001000");

    dialog.Inspect("alien.bin");
    EXPECT_TRUE(dialog.Rejected());
    EXPECT_FALSE(dialog.ShowsRecord());
    // A mask pattern other than kImageMaskPattern makes the file no image at all, so no record is
    // shown.
    EXPECT_EQ(dialog.Message(), "指定したファイルは、共有メモリイメージファイルではありません。");

    dialog.Inspect("orphan.bin");
    EXPECT_TRUE(dialog.ShowsRecord());
    // A memory name the table lacks still shows the record, numbered 000 with the name from the
    // record, along with a message saying why it cannot be loaded.
    EXPECT_FALSE(dialog.LastInspection().Memory.Defined());
    EXPECT_EQ(dialog.Message(), "指定したファイルの共有メモリは存在しません。");
    EXPECT_EQ(DescribeImageRecord(dialog.LastInspection()).MemoryLabel, "【000】nowhere");

    EXPECT_EQ(dialog.Inspect("").outcome, Outcome::NothingSelected);
    // Inspection reports through Message only; no box is shown.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ImageLoadTest, OkRefusesWhatCannotBeLoaded) {
    service::ImageRecord byteImage = ImageOf("pump");
    byteImage.PositionKind = service::kImageBytePosition;
    WriteImage("bytes", byteImage, "x");
    service::ImageRecord recordImage = ImageOf("pump");
    recordImage.PositionKind = service::kImageRecordPosition;
    WriteImage("records", recordImage, "x");
    WriteImage("orphan", ImageOf("nowhere"), "x");
    WriteImage("beyond", ImageOf("gauge", 8192), "x");
    service::ImageRecord foreign = ImageOf("pump");
    foreign.MaskPattern = "OtherImage_ptn";
    WriteImage("alien", foreign, "x");
    WriteFileBytes(img / "loose.bin", "x");
    // The valve stays defined but has no view, as when its memory could not be opened.
    memories.LoseView(kValve);

    struct Case {
        const char* listed;
        const char* position;
        int current;
        const char* message;
    };
    // The refusals are: a negative byte position, a record number one above 4294967295, and a
    // memory name the table lacks. Then come a foreign mask, whose message here adds that the mask
    // did not match; a loose file with no current memory; and a loose file bound for the valve,
    // which has no view.
    for (const Case& c : {
             Case{"bytes.bin", "-1", kPump,
                  "指定した【共有メモリイメージファイル相対位置】は正の整数ではありません。"},
             Case{"records.bin", "4294967296", kPump,
                  "指定した【共有メモリイメージファイル相対位置】(レコード番号)は4294967295以下の"
                  "値を指定してください。"},
             Case{"orphan.bin", "0", kPump, "指定したファイルの共有メモリは存在しません。"},
             Case{"alien.bin", "0", kPump,
                  "指定したファイルは、共有メモリイメージファイルではありません。(マスクパターン不"
                  "一致)"},
             Case{"loose.bin", "0", -1, "読み込み先の共有メモリを選択してください。"},
             Case{"loose.bin", "0", kValve,
                  "指定した共有メモリは存在しません。\n共有メモリ名称：弁"},
         }) {
        ImageLoadDialogModel dialog(memories.table, img.String(), c.current);
        const Checked<ImageLoadChoice> checked = dialog.Confirm(c.listed, c.position);
        EXPECT_EQ(checked.Message, c.message) << c.listed;
        EXPECT_FALSE(checked.Value.has_value()) << c.listed;
    }
    // The range of "beyond" starts at the end of its memory: nothing could be read into it.
    ImageLoadDialogModel dialog(memories.table, img.String(), kPump);
    // beyond's relative address of 8192 equals the gauge's size, and the message quotes that
    // address.
    EXPECT_NE(dialog.Confirm("beyond.bin", "0").Message.find("相対アドレス(8192)"),
              std::string::npos);
    EXPECT_EQ(dialog.Confirm("", "0").Message, "") << "nothing selected: nothing happens";
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ImageLoadTest, AKindZeroImageOfTheCurrentMemoryLoadsWithoutQuestion) {
    const std::string data = Pattern(4096);
    WriteImage("good", ImageOf("pump"), data);
    // Kind 0 reads its own .bin from its start, so the full-width dashes pass as the position text
    // and come back unchanged in the outcome.
    const std::optional<ImageLoadChoice> choice = Confirm("good.bin", "－－");
    ASSERT_TRUE(choice);

    const std::optional<ImageLoadOutcome> outcome =
        LoadImage(memories.table, img.String(), *choice, kPump);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(memories.Bytes(kPump), data);
    EXPECT_EQ(outcome->TargetRecord, kPump);
    // SelectTarget stays false because the image's memory is already the current one.
    EXPECT_FALSE(outcome->SelectTarget);
    EXPECT_EQ(outcome->DataName, "good.bin");
    EXPECT_EQ(outcome->Position.Mode, "ファイルの先頭位置");
    EXPECT_EQ(outcome->Position.Decimal, "－－");
    EXPECT_EQ(outcome->ImageName, "good.mng");
    // ImagePath is the .mng file inside the image folder.
    EXPECT_EQ(outcome->ImagePath, img / "good.mng");
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ImageLoadTest, PositionedImagesReadTheNamedDataFileAtTheTypedPosition) {
    const std::string big = Pattern(8192, 5);
    WriteFileBytes(img / "big.dat", big);
    service::ImageRecord byteImage = ImageOf("pump", 16, 32);
    byteImage.PositionKind = service::kImageBytePosition;
    byteImage.DataFileName = "big.dat";
    // With DataFileName set the data comes from big.dat; the .bin text would show up in memory if
    // it were read.
    WriteImage("bytes", byteImage, "not read");
    service::ImageRecord recordImage = ImageOf("pump", 100, 50);
    recordImage.PositionKind = service::kImageRecordPosition;
    recordImage.HeaderSize = 100;
    recordImage.RecordSize = 50;
    recordImage.DataFileName = "big.dat";
    WriteImage("records", recordImage, "not read");

    // Decimal and 0x-prefixed hex name the same byte, 4096, and Position.Decimal gives it in
    // decimal either way.
    for (const char* typed : {"4096", "0x1000"}) {
        // Zeroed each round, so the byte after the range shows whether the load wrote past 16 + 32
        // = 48.
        std::memset(memories.View(kPump), 0, 4096);
        const std::optional<ImageLoadChoice> choice = Confirm("bytes.bin", typed);
        ASSERT_TRUE(choice);
        const auto outcome = LoadImage(memories.table, img.String(), *choice, kPump);
        ASSERT_TRUE(outcome) << typed;
        EXPECT_EQ(Memory(kPump, 16, 32), big.substr(4096, 32)) << typed;
        EXPECT_EQ(Memory(kPump, 48, 1), std::string(1, '\0')) << "the range ends at 48";
        EXPECT_EQ(outcome->Position.Decimal, "4096");
    }

    // Record 3, with a 100-byte header and 50-byte records, starts at 100 + (3 - 1) * 50 = 200 in
    // big.dat; its 50 bytes go to relative address 100.
    const std::optional<ImageLoadChoice> choice = Confirm("records.bin", "3");
    ASSERT_TRUE(choice);
    const auto outcome = LoadImage(memories.table, img.String(), *choice, kPump);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(Memory(kPump, 100, 50), big.substr(100 + 2 * 50, 50));
    EXPECT_EQ(outcome->Position.Mode, "レコード番号");
    // The record number also shows as 16 hex digits.
    EXPECT_EQ(outcome->Position.Hex, "0x0000000000000003");
}

TEST_F(ImageLoadTest, AnImageOfAnotherMemoryAsksFirstAndNoChangesNothing) {
    WriteImage("good", ImageOf("pump"), Pattern(4096));
    const std::optional<ImageLoadChoice> choice = Confirm("good.bin", "0", kGauge);
    ASSERT_TRUE(choice);

    ui.answers = {false};
    // Answering No returns no outcome and leaves the pump zero; the single box is a yes/no
    // question naming the pump and good.bin.
    EXPECT_FALSE(LoadImage(memories.table, img.String(), *choice, kGauge));
    EXPECT_EQ(memories.Bytes(kPump), std::string(4096, '\0'));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, "yesno");
    EXPECT_EQ(ui.shown[0].text,
              "現在選択中の共有メモリ以外の共有メモリに読み出します。\n"
              "（共有メモリ名称：ポンプ）\n（イメージファイル：good.bin）");

    ui.answers = {true};
    // Answering Yes loads the pump even though the gauge is current.
    EXPECT_TRUE(LoadImage(memories.table, img.String(), *choice, kGauge));
    EXPECT_EQ(memories.Bytes(kPump), Pattern(4096));
}

TEST_F(ImageLoadTest, TheReadStopsAtTheEndOfTheMemory) {
    const std::string data = Pattern(4096, 9);
    service::ImageRecord wholeRest = ImageOf("pump", 4000, 0);  // range 0: up to the end
    wholeRest.MemorySize = 99999;  // made when the memory was larger: no message
    WriteImage("rest", wholeRest, data);
    WriteImage("long", ImageOf("pump", 4000, 1000), data);

    // From relative 4000 only 96 bytes fit the 4096-byte pump, whether the range runs to the end
    // or asks for 1000. The bytes before 4000 stay zero, and a recorded MemorySize unlike the
    // memory's shows no box.
    for (const char* listed : {"rest.bin", "long.bin"}) {
        std::memset(memories.View(kPump), 0, 4096);
        const std::optional<ImageLoadChoice> choice = Confirm(listed, "0");
        ASSERT_TRUE(choice);
        ASSERT_TRUE(LoadImage(memories.table, img.String(), *choice, kPump)) << listed;
        EXPECT_EQ(Memory(kPump, 4000, 96), data.substr(0, 96)) << listed;
        EXPECT_EQ(Memory(kPump, 0, 4000), std::string(4000, '\0')) << listed;
    }
    EXPECT_TRUE(ui.shown.empty());
}

// The system reads the data file into the memory: a target that cut the memory makes that read
// fail rather than fault, and that is the address error, not a file error.
TEST_F(ImageLoadTest, AReadIntoAMemoryCutWhileTheShortFileMessageIsOpenIsTheAddressError) {
    // The range 0x1100 + 0x400 fits the gauge's 8192 bytes, but the data file holds only 0x200, so
    // a message about the read size comes first.
    WriteImage("short", ImageOf("gauge", 0x1100, 0x400), Pattern(0x200));
    const std::optional<ImageLoadChoice> choice = Confirm("short.bin", "0", kGauge);
    ASSERT_TRUE(choice);
    CutDuringBox target(ui);
    // While that message is open the gauge shrinks to 4096, below the relative address 0x1100 =
    // 4352. The load then ends with the address message instead of writing.
    target.Arm(
        [this] { ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kGauge), 4096)); });

    EXPECT_FALSE(LoadImage(memories.table, img.String(), *choice, kGauge));
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_TRUE(ui.shown[0].text.starts_with("共有メモリイメージファイル読み込みサイズが"));
    EXPECT_EQ(ui.shown[1].text,
              "共有メモリイメージの相対アドレス(4352)が共有メモリサイズ(4096)以上のため、"
              "読み込みできません。");
    // Restoring the size lets the whole view be read, to show it is still all zero.
    ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kGauge), 8192));
    EXPECT_EQ(memories.Bytes(kGauge), std::string(8192, '\0')) << "nothing was written";
}

TEST_F(ImageLoadTest, ALooseDataFileGoesIntoTheChosenMemoryAndLeavesTheImageRecordAlone) {
    const std::string longFile = Pattern(10000, 3);
    WriteFileBytes(img / "long.bin", longFile);
    WriteFileBytes(img / "short.bin", Pattern(100, 4));
    memories.FillPattern(kGauge);
    const std::string before = memories.Bytes(kGauge);

    ImageLoadDialogModel dialog(memories.table, img.String(), kPump);
    // ChooseMemory picks the gauge although the window is on the pump.
    dialog.ChooseMemory(kGauge);
    // An empty position is accepted for a loose file, which is read from its start.
    Checked<ImageLoadChoice> checked = dialog.Confirm("short.bin", "");
    ASSERT_TRUE(checked.Value);
    std::optional<ImageLoadOutcome> outcome =
        LoadImage(memories.table, img.String(), *checked.Value, kPump);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(Memory(kGauge, 0, 100), Pattern(100, 4));
    // The bytes after the 100 the file held keep the pattern FillPattern left.
    EXPECT_EQ(Memory(kGauge, 100, 8092), before.substr(100)) << "a short file fills its length";
    EXPECT_EQ(outcome->TargetRecord, kGauge);
    // SelectTarget is true because the target differs from the current memory passed to LoadImage.
    EXPECT_TRUE(outcome->SelectTarget);
    EXPECT_EQ(outcome->DataName, "short.bin");
    EXPECT_EQ(outcome->Position.Mode, "ファイルの先頭位置");
    // No image record was involved, so no image name or path comes back.
    EXPECT_FALSE(outcome->ImageName);
    EXPECT_FALSE(outcome->ImagePath);

    checked = dialog.Confirm("long.bin", "");
    ASSERT_TRUE(checked.Value);
    ASSERT_TRUE(LoadImage(memories.table, img.String(), *checked.Value, kPump));
    // 10000 bytes are cut at the gauge's 8192, with no box.
    EXPECT_EQ(memories.Bytes(kGauge), longFile.substr(0, 8192)) << "cut at the memory's size";
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ImageLoadTest, ALooseFileAfterAnImageOfAnotherMemoryAsksFirst) {
    WriteImage("good", ImageOf("pump"), "x");
    WriteFileBytes(img / "loose.bin", "abc");
    ImageLoadDialogModel dialog(memories.table, img.String(), kGauge);
    dialog.Inspect("good.bin");  // the dialog showed the pump's image

    const Checked<ImageLoadChoice> checked = dialog.Confirm("loose.bin", "");
    ASSERT_TRUE(checked.Value);
    ui.answers = {false};
    // The loose file goes to the current gauge, yet after the dialog showed the pump's image the
    // load asks first, naming the gauge and loose.bin; answering No leaves the gauge untouched.
    EXPECT_FALSE(LoadImage(memories.table, img.String(), *checked.Value, kGauge));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "現在選択中の共有メモリに読み出します。\n"
              "（共有メモリ名称：計器）\n（イメージファイル：loose.bin）");
    EXPECT_EQ(Memory(kGauge, 0, 3), std::string(3, '\0'));
}

}  // namespace
}  // namespace console
