// The dump dialogs' fields and checks, the file dump request of the image
// dialogs, and the memory dump written into the binary dump list.

#include "console/engine/data_display/dump_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "console/engine/data_display/dump_lists.h"
#include "service/fake_user_interface.h"
#include "service/launchers.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace console {
namespace {

using testing_support::FakeUserInterface;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// A 1000-byte file opens as a whole-file dump: 1000 shows as 0x3E8 for both the file size and the
// dump size, the start is 0x0, and the record fields default to 1 and 0x7FFFFFFF in eight-digit
// hex.
TEST(FileDumpFields, TheDialogOpensOnTheWholeFileAndARadixSwitchConvertsTheFields) {
    FileDumpSettings settings = InitialFileDumpSettings(1000);
    FileDumpFields fields = FormatFileDumpFields(settings);
    EXPECT_EQ(fields.FileSize, "0x3E8");
    EXPECT_EQ(fields.StartPosition, "0x0");
    EXPECT_EQ(fields.FileDumpSize, "0x3E8");
    EXPECT_EQ(fields.StartRecord, "0x00000001");
    EXPECT_EQ(fields.RecordSize, "0x7FFFFFFF");
    EXPECT_EQ(fields.RecordDumpSize, "0x7FFFFFFF");

    // Text with 0x is read as hex and text without it as decimal, so ReadFileDumpFields stores 16
    // and 10 into settings.
    fields.StartPosition = "0x10";
    fields.RecordSize = "10";  // typed without 0x: decimal
    ReadFileDumpFields(fields, settings);
    // The numbers are kept in settings and the text is rebuilt from them, so flipping HexDisplay
    // and formatting again converts every field to the other radix.
    settings.HexDisplay = false;
    fields = FormatFileDumpFields(settings);
    EXPECT_EQ(fields.StartPosition, "16");
    // In decimal the record size is right-aligned to ten characters, while the start position and
    // file size carry no padding.
    EXPECT_EQ(fields.RecordSize, "        10");
    EXPECT_EQ(fields.FileSize, "1000");

    // 0x123456789A needs more than 32 bits; its decimal form 78187493530 shows nothing is cut off.
    settings.FileSize = 0x123456789A;  // 64-bit sizes keep every digit
    settings.HexDisplay = true;
    EXPECT_EQ(FormatFileDumpFields(settings).FileSize, "0x123456789A");
    settings.HexDisplay = false;
    EXPECT_EQ(FormatFileDumpFields(settings).FileSize, "78187493530");

    // Which fields are enabled depends only on the mode: a within-file dump has no record size, a
    // record dump takes a start record but no in-record start, and a within-records dump takes a
    // record dump size.
    EXPECT_FALSE(FileDumpFieldsEnabled(kDumpWithinFile).RecordSize);
    EXPECT_TRUE(FileDumpFieldsEnabled(kRecordDump).StartRecord);
    EXPECT_FALSE(FileDumpFieldsEnabled(kRecordDump).RecordDumpStart);
    EXPECT_TRUE(FileDumpFieldsEnabled(kDumpWithinRecords).RecordDumpSize);
}

// Each case takes the default fields of a 1000-byte file, replaces five of them, and expects the
// first check that fails, or nothing when the input is accepted.
TEST(FileDumpCheck, TheFirstFailingCheckIsReported) {
    struct Case {
        int mode;
        const char* start;
        const char* dumpSize;
        const char* recordSize;
        const char* recordStart;
        const char* recordDumpSize;
        const char* message;  // "" accepted
    };
    // The same range text comes back whenever a record size lies outside 1 to 10485760.
    const char* const kRange = "レコードサイズは1～10485760 (byte)の範囲で指定してください。";
    for (const Case& c : {
             // Start 1000 with size 0 is rejected, and so is 100 plus 901 (1001 > 1000), while 100
             // plus 900 ends exactly at the file end; a size of 2^64-1 must not wrap the sum back
             // under the file size.
             Case{0, "", "1000", "", "", "", "ファイルダンプ開始位置を指定してください。"},
             Case{0, "1000", "0", "", "", "", "ファイルダンプ開始位置指定に誤りがあります。"},
             Case{0, "100", "", "", "", "", "ファイルダンプサイズを指定してください。"},
             Case{0, "100", "901", "", "", "",
                  "ファイルダンプ開始位置＋ファイルダンプサイズがファイルサイズを超えています。\n"
                  "ファイルサイズ：1000 (byte)\nファイルダンプ開始位置：100 (byte)\n"
                  "ファイルダンプサイズ：901 (byte)"},
             Case{0, "100", "900", "", "", "", ""},
             Case{0, "100", "0xFFFFFFFFFFFFFFFF", "", "", "",  // no wrap-around
                  "ファイルダンプ開始位置＋ファイルダンプサイズがファイルサイズを超えています。\n"
                  "ファイルサイズ：1000 (byte)\nファイルダンプ開始位置：100 (byte)\n"
                  "ファイルダンプサイズ：18446744073709551615 (byte)"},
             Case{1, "0", "1000", "0x7FFFFFFF", "", "",
                  "ファイルダンプ開始位置＋レコードサイズがファイルサイズを超えています。"},
             Case{1, "0", "1000", "", "", "", "レコードサイズを指定してください。"},
             Case{1, "0", "", "10", "", "", "ファイルダンプサイズを指定してください。"},
             Case{1, "100", "200", "300", "", "",
                  "レコードサイズはファイルダンプサイズより小さい値を指定してください。"},
             Case{1, "100", "1000", "300", "", "",
                  "ファイルダンプサイズはファイルサイズ－ファイルダンプ開始位置より小さい値を指定"
                  "してください。"},
             Case{1, "100", "900", "300", "", "", ""},
             Case{1, "100", "900", "0", "", "", kRange},
             Case{2, "0", "1000", "16", "12", "8",
                  "レコード内ダンプ開始位置＋レコードダンプサイズがレコードサイズを超えています。"},
             Case{2, "0", "1000", "16", "0xFFFFFFFF", "2",
                  "レコード内ダンプ開始位置＋レコードダンプサイズがレコードサイズを超えています。"},
             Case{2, "0", "1000", "16", "", "8", "レコード内ダンプ開始位置を指定してください。"},
             Case{2, "0", "1000", "16", "4", "", "レコードダンプサイズを指定してください。"},
             Case{2, "0", "1000", "16", "4", "8", ""},
         }) {
        // Fresh settings for each case, so a value read in one case cannot reach the next.
        FileDumpSettings settings = InitialFileDumpSettings(1000);
        settings.DumpMode = c.mode;
        FileDumpFields fields = FormatFileDumpFields(settings);
        fields.StartPosition = c.start;
        fields.FileDumpSize = c.dumpSize;
        fields.RecordSize = c.recordSize;
        fields.RecordDumpStart = c.recordStart;
        fields.RecordDumpSize = c.recordDumpSize;
        // The streamed values name the failing case in the test output.
        EXPECT_EQ(CheckFileDump(fields, settings), c.message)
            << c.mode << " " << c.start << " " << c.dumpSize << " " << c.recordSize;
    }

    // Beyond 4 GiB: a record too large for the engine, and the sizes in the message.
    FileDumpSettings big = InitialFileDumpSettings(0x100000010);
    // The file is 0x100000010 = 4294967312 bytes. A 20000000-byte record would fit in the file but
    // is above 10485760, so the range text is returned.
    big.DumpMode = kRecordDump;
    FileDumpFields fields = FormatFileDumpFields(big);
    fields.RecordSize = "20000000";
    EXPECT_EQ(CheckFileDump(fields, big), kRange);
    big.DumpMode = kDumpWithinFile;
    // 0x100000000 + 0x11 ends one byte past the file end, and the message must print both values
    // in full decimal beyond 32 bits.
    fields.StartPosition = "0x100000000";
    fields.FileDumpSize = "0x11";
    EXPECT_NE(CheckFileDump(fields, big)
                  .find("ファイルサイズ：4294967312 (byte)\n"
                        "ファイルダンプ開始位置：4294967296 (byte)"),
              std::string::npos);
}

TEST(MemoryDumpCheck, TheFirstFailingCheckIsReportedAndARadioClickRestoresTheStoredNumbers) {
    // Starts at 0x100 with a size of 0x400, shown as eight-digit hex; the messages below report a
    // memory size of 1024 bytes.
    const MemoryDumpSettings initial = InitialMemoryDumpSettings(0x100, 0x400);
    MemoryDumpFields fields = FormatMemoryDumpFields(initial);
    EXPECT_EQ(fields.StartOffset, "0x00000100");
    EXPECT_EQ(fields.DumpSize, "0x00000400");
    // Editing the text leaves initial untouched, so formatting initial again brings back
    // 0x00000400.
    fields.DumpSize = "0x20";
    EXPECT_EQ(FormatMemoryDumpFields(initial).DumpSize, "0x00000400");

    struct Case {
        bool records;
        const char* start;
        const char* recordSize;
        const char* dumpSize;
        const char* message;
    };
    const char* const kRange = "レコードサイズは1～10485760 (byte)の範囲で指定してください。";
    for (const Case& c : {
             // Against 1024 bytes, 256+1024 fails and 256+768 ends exactly at the end; a start of
             // 0x500 fails even with a size of 0.
             Case{false, "0x100", "", "0x400",
                  "ダンプ開始位置＋ダンプサイズが共有メモリサイズを超えています。\n"
                  "共有メモリサイズ：1024 (byte)\nダンプ開始位置：256 (byte)\n"
                  "ダンプサイズ：1024 (byte)"},
             Case{false, "0x100", "", "0x300", ""},
             Case{false, "0x500", "", "0",
                  "ダンプ開始位置＋ダンプサイズが共有メモリサイズを超"
                  "えています。\n共有メモリサイズ：1024 (byte)\nダンプ開"
                  "始位置：1280 (byte)\nダンプサイズ：0 (byte)"},
             Case{false, "", "", "0x10", "相対アドレスを指定してください。"},
             Case{false, "0", "", "", "ダンプサイズを指定してください。"},
             Case{true, "0x100", "", "0x10", "レコードサイズを指定してください。"},
             Case{true, "0x100", "0x301", "0x300",
                  "ダンプ開始位置＋レコードサイズが共有メモリサイズを超えています。\n"
                  "共有メモリサイズ：1024 (byte)\nダンプ開始位置：256 (byte)\n"
                  "レコードサイズ：769 (byte)"},
             Case{true, "0x100", "0x10", "0x8",
                  "レコードサイズはダンプサイズより小さい値を指定してください。"},
             Case{true, "0x100", "0x10", "0x301",
                  "ダンプサイズは共有メモリサイズ－相対アドレスより小さい値を指定してください。\n"
                  "共有メモリサイズ：1024 (byte)\n相対アドレス：256 (byte)\n"
                  "ダンプサイズ：769 (byte)"},
             Case{true, "0x500", "0", "0", nullptr},  // a start beyond the memory fails
             Case{true, "0x100", "0", "0x10", kRange},
             Case{true, "0x100", "0x30", "0x64", ""},
         }) {
        MemoryDumpSettings settings = initial;
        settings.RecordMode = c.records;
        // The braced list fills MemoryDumpFields in the order start, record size, dump size.
        const std::string message = CheckMemoryDump({c.start, c.recordSize, c.dumpSize}, settings);
        // A null expected message accepts any non-empty result.
        if (c.message == nullptr) {
            EXPECT_NE(message, "") << c.start;
        } else {
            EXPECT_EQ(message, c.message) << c.records << " " << c.start << " " << c.dumpSize;
        }
    }
}

class DumpFilesTest : public ::testing::Test {
  protected:
    // The opener is replaced by one that records each path, so the tests see what would have been
    // opened.
    void SetUp() override {
        service::SetDocumentOpener([this](const std::string& path) { opened.push_back(path); });
    }
    void TearDown() override {
        // Removing the opener and resetting the engine keeps paths and state set here out of later
        // tests.
        service::SetDocumentOpener({});
        ResetDumpEngine();
    }

    // Messages the code shows are read back from ui.shown.
    FakeUserInterface ui;
    testing_support::TempFolder folder;
    std::vector<std::string> opened;
};

TEST_F(DumpFilesTest, TheImageDialogsDumpTheSelectedDataFile) {
    WriteFileBytes(folder / "snap.bin", std::string(1000, 'x'));
    // An empty name gives a message, but a file that does not exist gives neither a message nor a
    // request.
    EXPECT_EQ(PrepareFileDump(folder.String(), "").Message, "ファイルを選択してください。");
    const Checked<FileDumpRequest> none = PrepareFileDump(folder.String(), "gone.bin");
    EXPECT_EQ(none.Message, "");
    EXPECT_FALSE(none.Value);

    const Checked<FileDumpRequest> request = PrepareFileDump(folder.String(), "snap.bin");
    ASSERT_TRUE(request.Value);
    EXPECT_EQ(request.Value->InputPath, folder / "snap.bin");
    // The output sits next to the input, with "_bin.txt" appended to the full input name.
    EXPECT_EQ(request.Value->OutputPath, folder / "snap.bin_bin.txt");
    EXPECT_EQ(request.Value->FileNameText, "snap.bin");
    EXPECT_EQ(request.Value->Caption, "バイナリダンプ指定表示");
    EXPECT_EQ(request.Value->Settings.FileSize, 1000u);

    // DumpFile has not run yet, so the output cannot be shown: one message appears and nothing is
    // opened.
    ShowFileDumpOutput(request.Value->OutputPath);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "ファイルが作成できませんでした。");
    EXPECT_TRUE(opened.empty());

    const FileDumpParameters parameters = FileDumpParametersOf(
        request.Value->Settings, request.Value->InputPath, request.Value->OutputPath);
    // Once the dump is written, showing it passes the output path to the opener exactly once.
    ASSERT_EQ(DumpFile(parameters), DumpFileResult::Done);
    ShowFileDumpOutput(request.Value->OutputPath);
    EXPECT_EQ(opened, std::vector<std::string>{request.Value->OutputPath});
}

TEST_F(DumpFilesTest, AMemoryDumpGoesIntoTheBinaryDumpListBetweenTwoRulers) {
    std::filesystem::create_directory(folder.Path() / "log");
    // Each byte equals its index, so the hex line below can be predicted.
    std::vector<std::uint8_t> memory(100);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i);
    MemoryDumpSettings settings = InitialMemoryDumpSettings(0x10, 100);
    settings.DumpSize = 0x20;
    // A fixed time makes the header's date text exact.
    platform::LocalDateTime now;
    now.year = 2024;
    now.month = 5;
    now.day = 6;
    now.hour = 7;
    now.minute = 8;
    now.second = 9;

    // The list is written under the folder's log subfolder.
    ASSERT_TRUE(WriteMemoryDumpList(folder.String(), "【001】ポンプ", memory, settings, now));
    const std::string list = ReadFileBytes(folder.Path() / "log" / kBinaryDumpListName);
    // rfind at position 0 tests the prefix: the name is padded with spaces before M.Addr.
    EXPECT_EQ(list.rfind("***** 共有メモリ名称:【001】ポンプ                    M.Addr:0x", 0), 0u)
        << list;
    // 0x64 is the 100-byte memory, followed by the chosen start and size and the time as YY/MM/DD
    // hh:mm:ss, then a blank CRLF line.
    EXPECT_NE(list.find(" M.Size:0x00000064  【ダンプサイズ指定:0x00000010 , 0x00000020】  "
                        "24/05/06 07:08:09   \r\n\r\n"),
              std::string::npos)
        << list;
    std::string ruler = kMemoryDumpRuler;
    // The ruler constant's last character is replaced by \r\n to match the list's line ends.
    ruler.replace(ruler.size() - 1, 1, "\r\n");
    const std::size_t first = list.find(ruler);
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 requires a second ruler after the first.
    EXPECT_NE(list.find(ruler, first + 1), std::string::npos);
    // The dump starts at offset 0x10 but is labelled from 0, and 0x20 bytes span 000000-00001F.
    EXPECT_NE(list.find("000000-00001F : 1011 1213"), std::string::npos) << list;
    EXPECT_TRUE(ui.shown.empty());

    // Without the log folder the list cannot be opened.
    EXPECT_FALSE(WriteMemoryDumpList(folder / "nowhere", "x", memory, settings, now));
    // Exactly one message, naming the full list path under the missing folder.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "編集中のバイナリダンプリストファイルを閉じてから再度実行してください。\n(" +
                  (folder / "nowhere/log/__ZORVEKBinaryDumpList__.txt") +
                  ") 途中のフォルダが存在しません。");
}

// A list that cannot be written whole (a full disk) keeps its old contents, is reported, and is
// opened neither in the text viewer nor as a workbook.
TEST_F(DumpFilesTest, ADumpListThatCannotBeWrittenIsReportedAndNotOpened) {
    std::filesystem::create_directory(folder.Path() / "log");
    const std::string memoryList = folder / ("log/" + std::string(kBinaryDumpListName));
    const std::string rowList = folder / ("log/" + std::string(kDumpListCsvName));
    WriteFileBytes(memoryList, "old memory list\r\n");
    WriteFileBytes(rowList, "old rows\r\n");
    // 1 MiB of dump text is far above the 64 KiB write limit, and so is the 128 KiB row written
    // below.
    const std::vector<std::uint8_t> memory(1 << 20, 0x41);
    const MemoryDumpSettings settings =
        InitialMemoryDumpSettings(0, static_cast<std::uint32_t>(memory.size()));
    {
        testing_support::WriteLimit disk(64 << 10);
        // Empty braces pass a default time; the write fails under the limit.
        EXPECT_FALSE(WriteMemoryDumpList(folder.String(), "x", memory, settings, {}));
        ASSERT_TRUE(OpenRowDumpList(folder.String()));
        // The row text is held by the opened list, so the failure shows only when ShowRowDumpList
        // writes it.
        WriteDumpText("%s\n", std::string(128 << 10, 'r').c_str());
        EXPECT_FALSE(ShowRowDumpList());
    }
    // Two messages in call order, first the memory list and then the row list.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, "ファイルを書き込めませんでした。\n(" + memoryList + ")");
    EXPECT_EQ(ui.shown[1].text, "ファイルを書き込めませんでした。\n(" + rowList + ")");
    EXPECT_TRUE(opened.empty());
    // Both files keep their earlier bytes after the failed writes.
    EXPECT_EQ(ReadFileBytes(memoryList), "old memory list\r\n");
    EXPECT_EQ(ReadFileBytes(rowList), "old rows\r\n");
}

}  // namespace
}  // namespace console
