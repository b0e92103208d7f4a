/*
 * Checks console::DumpFile, which writes a hex dump of an input file into a text file with CR LF
 * line ends, in the whole-range mode and the two record modes (DumpMode 1 and 2). The fixture
 * writes input.bin from PatternBytes, whose bytes reveal their offset. It fixes the time zone so
 * dates print the same on any machine, and it resets the dump engine after each test. Dump expects
 * Done and reads the whole output back. RecordLines picks out the record headings, and WithCrLf
 * lets lines built by AppendHexDumpLines be searched for in a dump. Refusals, output that cannot
 * be created and failed writes must all leave an earlier dump as it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/engine/dump/dump_engine.h"
#include "service/fake_user_interface.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace {

using console::DumpFileResult;
using console::FileDumpParameters;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Twelve spaces open every dump line, before its label.
const std::string kTwelve(12, ' ');

// Bytes whose value tells where they lie: the low byte of the offset mixed with its MiB.
std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // XORing in i >> 20 keeps the low byte throughout the first MiB but changes it after that:
    // offset 0x100003 holds 0x03 ^ 1 = 0x02, so a piece read from the wrong MiB shows different
    // bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i ^ (i >> 20));
    return bytes;
}

// The whole of a large file, read in one piece.
std::string ReadLargeFile(const std::string& path) {
    // Opening at the end makes tellg give the file size, which sizes the string before the seek
    // back to 0 and a single read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The lines of the text that start with '['.
std::vector<std::string> RecordLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        // When no CR LF follows, end is npos and substr takes the rest of the text; the break
        // below then ends the loop.
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        // Only record headings start with '[', so this keeps one entry per dumped record.
        if (!line.empty() && line[0] == '[') lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

// LF turned into CR LF, as the dump files hold it.
std::string WithCrLf(const std::string& text) {
    std::string result;
    for (const char c : text) {
        // A CR goes before each LF, because AppendHexDumpLines ends its lines with LF alone while
        // the dump file uses CR LF.
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

class FileDumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The information block prints the modification date in local time, so a fixed zone keeps
        // the expected date valid everywhere; tzset makes the process take up the new TZ.
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
    }
    // Resetting here keeps what a test set in the engine, such as the dump list path or an open
    // list, from reaching the next test.
    void TearDown() override { console::ResetDumpEngine(); }

    // Parameters for a dump of input.bin holding size pattern bytes.
    FileDumpParameters Input(std::size_t size) {
        WriteFileBytes(InputPath(), PatternBytes(size));
        FileDumpParameters p;
        p.InputPath = InputPath();
        p.OutputPath = OutputPath();
        // In mode 0 the record size only appears in the second header line, as RecSize =
        // 0x7FFFFFFF; the record tests set their own.
        p.RecordSize = 0x7FFFFFFF;  // what the dialog starts with
        p.RecordDumpSize = 0x7FFFFFFF;
        return p;
    }
    std::string Dump(const FileDumpParameters& p) {
        // EXPECT_EQ rather than ASSERT, so the test still goes on to compare the output text after
        // a dump that did not end Done.
        EXPECT_EQ(console::DumpFile(p), DumpFileResult::Done);
        return ReadLargeFile(p.OutputPath);
    }
    std::string InputPath() const { return folder_ / "input.bin"; }
    // The dump goes beside the input, named after it with _bin.txt appended.
    std::string OutputPath() const { return folder_ / "input.bin_bin.txt"; }

    testing_support::TempFolder folder_;
    // ui_.shown records each box the engine shows, so tests check which messages appeared and how
    // many.
    testing_support::FakeUserInterface ui_;
};

TEST_F(FileDumpTest, DumpWithinFileHasHeadersAndLabelsFromTheStartPosition) {
    FileDumpParameters p = Input(64);
    p.StartPosition = 0x10;
    p.FileDumpSize = 40;
    // From 0x10 with 40 bytes there is one full line, 000010-00002F, then 8 bytes, 000030-000037.
    // That short line's hex is padded with 65 spaces so its character column stays in place.
    // Labels are file positions, 0x25 shows as '.', and FileDmpSize prints 40 as 0x00000028.
    EXPECT_EQ(Dump(p),
              "*** FileSize = 64 (0x0000000000000040) *** FileName = " + InputPath() +
                  "\r\n\r\n"
                  "*** FilePos  = 0x0000000000000010 *** RecSize  = 0x7FFFFFFF , FileDmpSize = "
                  "0x00000028 , RecPos = 0x0000000000000000 , RecDmpSize = 0x7FFFFFFF \r\n\r\n"
                  "FilePos = 16  FileDmpSize = 40 \r\n\r\n" +
                  kTwelve +
                  "000010-00002F : 1011 1213 1415 1617  1819 1A1B 1C1D 1E1F  2021 2223 2425 "
                  "2627  2829 2A2B 2C2D 2E2F  ................ !\"#$.&'()*+,-./\r\n" +
                  kTwelve + "000030-000037 : 3031 3233 3435 3637" + std::string(65, ' ') +
                  "01234567\r\n");
    // A successful dump shows no box.
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(FileDumpTest, RecordDumpCoversTheWholeRecordsTheFileHolds) {
    struct Case {
        std::size_t fileSize;
        std::uint64_t dumpSize;
        std::uint32_t startRecord;
        std::vector<std::string> lines;
    };
    // Mode 1 with records of 300 bytes from position 100. The number after the slash counts whole
    // records from the start position: (1000 - 100) / 300 = 3 and (1300 - 100) / 300 = 4. A dump
    // size of 1000 still gives three, as a fourth would end at 1300. Start record 2 begins at 100
    // + 300 = 400, and start record 0 dumps no record yet still ends Done.
    const Case cases[] = {
        {1000,
         900,
         1,
         {"[1 / 3] FilePos = 0x0000000000000064 (100) RecSize = 300  ",
          "[2 / 3] FilePos = 0x0000000000000190 (400) RecSize = 300  ",
          "[3 / 3] FilePos = 0x00000000000002BC (700) RecSize = 300  "}},
        {1000,
         1000,
         1,  // only three whole records follow position 100
         {"[1 / 3] FilePos = 0x0000000000000064 (100) RecSize = 300  ",
          "[2 / 3] FilePos = 0x0000000000000190 (400) RecSize = 300  ",
          "[3 / 3] FilePos = 0x00000000000002BC (700) RecSize = 300  "}},
        {1300,
         900,
         2,
         {"[2 / 4] FilePos = 0x0000000000000190 (400) RecSize = 300  ",
          "[3 / 4] FilePos = 0x00000000000002BC (700) RecSize = 300  ",
          "[4 / 4] FilePos = 0x00000000000003E8 (1000) RecSize = 300  "}},
        {1000, 900, 0, {}},
    };
    for (const Case& c : cases) {
        FileDumpParameters p = Input(c.fileSize);
        p.DumpMode = 1;
        p.StartPosition = 100;
        p.RecordSize = 300;
        p.FileDumpSize = c.dumpSize;
        p.StartRecord = c.startRecord;
        const std::string text = Dump(p);
        EXPECT_EQ(RecordLines(text), c.lines) << c.fileSize << " " << c.dumpSize;
        // Each record is dumped whole from its own position, labelled from 0.
        for (const std::string& line : c.lines) {
            // The record's first dump line starts just after its heading and that heading's CR LF.
            const std::size_t at = text.find(line + "\r\n") + line.size() + 2;
            // stoul reads the decimal position inside the parentheses and stops at the ')'.
            const std::size_t position = std::stoul(line.substr(line.find('(') + 1));
            char first[8];
            // Below 1 MiB a pattern byte is its offset's low byte, so the record at 100 must begin
            // 0x64 0x65, printed as 6465.
            std::snprintf(first, sizeof first, "%02X%02X", static_cast<unsigned>(position & 0xFF),
                          static_cast<unsigned>((position + 1) & 0xFF));
            // Labels restart at 000000 for each record instead of showing file positions.
            EXPECT_EQ(text.substr(at, 32), kTwelve + "000000-00001F : " + first);
            // 300 bytes are 0x12C: nine full lines end at 0x11F and the last line holds the 12
            // bytes 0x120 to 0x12B, so finding it shows the record was dumped whole.
            EXPECT_NE(text.find(kTwelve + "000120-00012B : ", at), std::string::npos);
        }
    }
}

TEST_F(FileDumpTest, RecordDumpOfTheLargestRangeEndsWithTheFile) {
    FileDumpParameters p = Input(10);
    p.DumpMode = 1;
    p.RecordSize = 1;
    // With no start position set, record 9 of ten one-byte records lies at 8; a dump size of
    // UINT64_MAX ends with the file after record 10, and the dump still ends Done.
    p.FileDumpSize = UINT64_MAX;
    p.StartRecord = 9;
    EXPECT_EQ(
        RecordLines(Dump(p)),
        (std::vector<std::string>{"[9 / 10] FilePos = 0x0000000000000008 (8) RecSize = 1  ",
                                  "[10 / 10] FilePos = 0x0000000000000009 (9) RecSize = 1  "}));
}

TEST_F(FileDumpTest, RecordDumpStartsWithTheFileInformationBlock) {
    FileDumpParameters p = Input(1000);
    p.DumpMode = 1;
    p.RecordSize = 300;
    p.FileDumpSize = 300;
    const utimbuf times{1700000000, 1700000000};  // 2023-11-15 07:13:20 in Tokyo, a Wednesday
    // utime sets both the access and the modification time, so the printed date is fixed.
    ASSERT_EQ(utime(InputPath().c_str(), &times), 0);
    const std::string rule(118, '-');
    const std::string text = Dump(p);
    // In record mode a block comes before the first *** FileSize header: a rule of 118 dashes, the
    // file name, the modification date with weekday and time, and the rule again.
    EXPECT_EQ(text.substr(0, text.find("*** FileSize")),
              rule + "\r\n          ファイル名：" + InputPath() +
                  "\r\n          修正日：2023/11/15 (水)  07:13:20\r\n" + rule + "\r\n");
}

TEST_F(FileDumpTest, DumpWithinRecordsTakesThePartOfEachRecord) {
    FileDumpParameters p = Input(1000);
    p.DumpMode = 2;
    p.StartPosition = 100;
    p.RecordSize = 300;
    p.FileDumpSize = 900;
    // Mode 2 dumps RecordDumpSize bytes from RecordDumpStart within each record. Record 1 at 100
    // gives bytes 104 to 111, 0x68 to 0x6F, 'hijklmno'. Record 3 at 700 starts at 0x2C0, and its
    // bytes C0 to C7 print as themselves in the character column.
    p.RecordDumpStart = 4;
    p.RecordDumpSize = 8;
    const std::string text = Dump(p);
    // In mode 2 the heading ends with the part's start and size in decimal.
    const std::string tail = "  RecPos = 4  RecDmpSize = 8 \r\n";
    const std::string padding(65, ' ');
    EXPECT_NE(text.find("[1 / 3] FilePos = 0x0000000000000064 (100) RecSize = 300" + tail +
                        kTwelve + "000000-000007 : 6869 6A6B 6C6D 6E6F" + padding + "hijklmno\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("[3 / 3] FilePos = 0x00000000000002BC (700) RecSize = 300" + tail +
                        kTwelve + "000000-000007 : C0C1 C2C3 C4C5 C6C7" + padding +
                        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\r\n"),
              std::string::npos);
    // Only whole records are dumped, as in mode 1: three of 300 bytes from 100 in 1000.
    EXPECT_EQ(RecordLines(text).size(), 3u);
}

TEST_F(FileDumpTest, RecordSizesThatCannotBeDumpedAreRefusedBeforeTheOutputIsTouched) {
    struct Case {
        int mode;
        std::uint32_t recordSize;
        std::uint32_t recordStart;
        std::uint32_t recordDumpSize;
        const char* message;
    };
    const char* kSizeMessage =
        "レコードサイズは1から10485760(0xA00000)までの値を指定してください。";
    // Record sizes of 0 and 10485761, one above the limit the message gives, are refused in either
    // record mode. In mode 2, 12 + 8 = 20 exceeds the 16-byte record and is refused. 0xFFFFFFF8 +
    // 16 would wrap to 8 in 32 bits, yet it is refused too.
    const Case cases[] = {
        {1, 0, 0, 0, kSizeMessage},
        {2, 0, 0, 0, kSizeMessage},
        {1, 10485761, 0, 0, kSizeMessage},
        {2, 16, 12, 8,
         "レコード内ダンプ開始位置＋レコードダンプサイズがレコードサイズを超えています。"},
        {2, 16, 0xFFFFFFF8, 16,
         "レコード内ダンプ開始位置＋レコードダンプサイズがレコードサイズを超えています。"},
    };
    for (const Case& c : cases) {
        FileDumpParameters p = Input(100);
        // An old dump in place shows whether a refusal leaves the output untouched.
        WriteFileBytes(OutputPath(), "an earlier dump");
        p.DumpMode = c.mode;
        p.FileDumpSize = 100;
        p.RecordSize = c.recordSize;
        p.RecordDumpStart = c.recordStart;
        p.RecordDumpSize = c.recordDumpSize;
        // shown is cleared for each case, so each refusal must show exactly one box.
        ui_.shown.clear();
        EXPECT_EQ(console::DumpFile(p), DumpFileResult::Refused) << c.recordSize;
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text, c.message);
        EXPECT_EQ(ReadFileBytes(OutputPath()), "an earlier dump");
    }
    // The largest record is accepted.
    FileDumpParameters p = Input(100);
    p.DumpMode = 1;
    p.FileDumpSize = 100;
    // A record as large as the read buffer ends Done, while 10485761 above was refused.
    p.RecordSize = console::kDumpReadBufferSize;
    EXPECT_EQ(console::DumpFile(p), DumpFileResult::Done);
}

TEST_F(FileDumpTest, OutputThatCannotBeCreatedIsReported) {
    FileDumpParameters p = Input(10);
    p.FileDumpSize = 10;
    // The folder missing does not exist, so the output file cannot be created.
    p.OutputPath = folder_ / "missing/input.bin_bin.txt";
    EXPECT_EQ(console::DumpFile(p), DumpFileResult::OutputNotCreated);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "ダンプファイル(" + p.OutputPath +
                                     ")の作成ができません。\n既に開いているかもしれません。");
}

// Bytes this process has read so far (the system's count of every read).
std::uint64_t BytesRead() {
    // rchar in /proc/self/io counts the bytes this process got from read calls of every kind, this
    // ifstream's included. Key and value are read word by word until the rchar: key, and 0 comes
    // back when it is not found.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

// A dump whose writes fail stops there: the rest of the input is neither read nor formatted, and
// the earlier dump stays.
TEST_F(FileDumpTest, DumpThatCannotBeWrittenWholeStopsAndLeavesTheOldDump) {
    // 48 MiB, far more than the 256 KiB of output allowed below.
    constexpr std::size_t kInput = std::size_t{48} << 20;
    FileDumpParameters p = Input(kInput);
    p.FileDumpSize = kInput;
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ui_.shown.clear();
        WriteFileBytes(OutputPath(), "an earlier dump");
        p.DumpMode = mode;
        // Records of 64 KiB give mode 1 many records to write in turn.
        p.RecordSize = 1 << 16;
        const std::uint64_t before = BytesRead();
        {
            // The limit holds only inside the braces, so the checks below read files and list the
            // folder without it.
            testing_support::WriteLimit disk(256 << 10);  // the disk fills up during the dump
            EXPECT_EQ(console::DumpFile(p), DumpFileResult::OutputNotCreated);
        }
        // Reading under a third of the 48 MiB shows the dump stopped soon after its first failed
        // write instead of reading the input to its end.
        EXPECT_LT(BytesRead() - before, kInput / 3);
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text,
                  "ダンプファイル(" + p.OutputPath + ")の書き込みができません。");
        EXPECT_EQ(ReadFileBytes(OutputPath()), "an earlier dump");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.String()),
                                std::filesystem::directory_iterator()),
                  2);  // the input and the old dump: no temporary file is left behind
    }
}

TEST_F(FileDumpTest, DumpListWritesNeitherEmptyNorTakeOverAFileDump) {
    // WriteDumpText appends to the dump list in the folder set here, turning LF into CR LF. A
    // DumpFile between two such writes must neither put its dump into the list nor leave the list
    // writing into the dump file. This holds both with no output open and with the list opened by
    // OpenDumpListFile.
    console::SetDumpListCsvPath(folder_.String());
    const std::string listPath = folder_ / console::kDumpListCsvName;
    FileDumpParameters p = Input(10);
    p.FileDumpSize = 10;

    ASSERT_TRUE(console::WriteDumpText("trace 1\n"));  // the monitor, with no output open
    EXPECT_EQ(console::DumpFile(p), DumpFileResult::Done);
    ASSERT_TRUE(console::WriteDumpText("trace 2\n"));
    // Both traces land in the list with CR LF, and the dump between them went to its own file.
    EXPECT_EQ(ReadFileBytes(listPath), "trace 1\r\ntrace 2\r\n");
    EXPECT_EQ(ReadFileBytes(OutputPath()).substr(0, 15), "*** FileSize = ");

    ASSERT_TRUE(console::OpenDumpListFile());  // a list being written stays open and intact
    ASSERT_TRUE(console::WriteDumpText("row 1\n"));
    EXPECT_EQ(console::DumpFile(p), DumpFileResult::Done);
    ASSERT_TRUE(console::WriteDumpText("row 2\n"));
    // The list opened before DumpFile is still open after it; CloseDumpOutput ends it before its
    // bytes are read.
    EXPECT_TRUE(console::IsDumpOutputOpen());
    console::CloseDumpOutput();
    EXPECT_EQ(ReadFileBytes(listPath), "row 1\r\nrow 2\r\n");
    EXPECT_EQ(ReadFileBytes(OutputPath()).find("row"), std::string::npos);
}

TEST_F(FileDumpTest, FileThatShrankIsDumpedUpToItsPresentEnd) {
    FileDumpParameters p = Input(100);  // the dialog saw 1,000 bytes
    p.StartPosition = 64;
    // From 64, 900 bytes reach past the 100-byte file. The dump ends with 000060-000063, the 4
    // bytes 0x60 to 0x63 padded with 75 spaces, and no line starts at 0x64.
    p.FileDumpSize = 900;
    std::string text = Dump(p);
    // The header gives the size the file has when it is dumped.
    EXPECT_TRUE(text.starts_with("*** FileSize = 100 (0x0000000000000064) *** FileName"));
    EXPECT_NE(text.find(kTwelve + "000040-00005F : "), std::string::npos);
    EXPECT_NE(text.find(kTwelve + "000060-000063 : 6061 6263" + std::string(75, ' ') + "`abc\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("000064-"), std::string::npos);

    p.DumpMode = 1;
    p.StartPosition = 0;
    // Sixteen-byte records from 0 in 100 bytes give six whole records, the last at 80; bytes 96 to
    // 99 form no whole record and get no heading.
    p.RecordSize = 16;
    text = Dump(p);
    EXPECT_EQ(RecordLines(text).size(), 6u);
    EXPECT_EQ(RecordLines(text).back(), "[6 / 6] FilePos = 0x0000000000000050 (80) RecSize = 16  ");
}

TEST_F(FileDumpTest, DumpWithinFileOnlyReadsItsInput) {
    // A running program cannot be opened for writing, not even by its owner.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    FileDumpParameters p;
    p.InputPath = program;
    p.OutputPath = OutputPath();
    p.FileDumpSize = 4;
    const std::string text = Dump(p);
    EXPECT_NE(text.find(kTwelve + "000000-000003 : 7F45 4C46" + std::string(75, ' ') +
                        "\x7F"
                        "ELF\r\n"),
              std::string::npos);
}

TEST_F(FileDumpTest, LargeDumpsReadInPiecesWithoutSeams) {
    // 100 bytes past one read buffer, so the dump needs a second read.
    const std::size_t size = console::kDumpReadBufferSize + 100;
    FileDumpParameters p = Input(size);
    const std::string bytes = PatternBytes(size);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    p.StartPosition = 8;
    p.FileDumpSize = size - 8;
    const std::string text = Dump(p);
    // The lines on both sides of the first piece's end, and the last line.
    const std::size_t seam = p.StartPosition + console::kDumpReadBufferSize;
    std::string aroundSeam;
    // Four lines, two before the seam and two after, labelled with file positions as mode 0 labels
    // them.
    console::AppendHexDumpLines(aroundSeam, data + seam - 64, 128, seam - 64);
    EXPECT_NE(text.find(WithCrLf(aroundSeam)), std::string::npos);
    std::string lastLine;
    // The dump ends with a short line holding the file's last 28 bytes.
    console::AppendHexDumpLines(lastLine, data + size - 28, 28, size - 28);
    EXPECT_TRUE(text.ends_with(WithCrLf(lastLine)));
    // The header block holds six LFs: three header lines, each followed by a blank line. Each
    // further line holds up to 32 bytes, hence (size + 31) / 32.
    const std::size_t headerLines = 6;
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
              headerLines + (p.FileDumpSize + 31) / 32);

    // Records of 4 MiB, two to a read: the third comes from the second read.
    p.DumpMode = 2;
    p.StartPosition = 3;
    p.RecordSize = 4 << 20;
    p.FileDumpSize = 3 * (4 << 20);
    // Input rewrites input.bin with 3 + 12 MiB pattern bytes; its returned parameters are dropped
    // so p keeps the mode 2 settings.
    Input(p.StartPosition + p.FileDumpSize);
    p.RecordDumpStart = 0;
    p.RecordDumpSize = 2;
    const std::string records = Dump(p);
    // Record k starts at 3 + k * 4 MiB, and a pattern byte is the offset's low byte XOR its MiB.
    // So record 0 gives 03 04, record 1 gives 03^4 = 07 and 04^4 = 00, and record 2 gives 03^8 =
    // 0B and 04^8 = 0C.
    const std::string firstBytes[] = {"0304", "0700", "0B0C"};
    const std::vector<std::string> recordLines = RecordLines(records);
    ASSERT_EQ(recordLines.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // The first dump line follows the heading and its CR LF; it must hold the record's first
        // two bytes, labelled from 0.
        const std::size_t at = records.find(recordLines[k]) + recordLines[k].size() + 2;
        EXPECT_EQ(records.substr(at, 32), kTwelve + "000000-000001 : " + firstBytes[k]) << k;
    }
}

}  // namespace
