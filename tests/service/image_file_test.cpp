#include "service/image_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/memory_guard.h"
#include "platform/replacing_file.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "service/fake_user_interface.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/memory_resizer.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"
#include "support/write_limit.h"

namespace service {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Sequence(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// A temporary installation: bin (the current folder, as for the console),
// log (where the debug log lands) and img (the images).
class ImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(root_.Path() / "img"); }
    void TearDown() override { CloseDebugLogs(); }

    std::string Img(const std::string& name) const { return root_ / ("img/" + name); }
    // Entries of the img folder: a temporary file left behind shows here.
    std::ptrdiff_t ImgEntries() const {
        return std::distance(fs::directory_iterator(root_.Path() / "img"),
                             fs::directory_iterator());
    }

    static void WriteBytes(const std::string& path, const Bytes& bytes) {
        testing_support::WriteFileBytes(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    static Bytes ReadBytes(const std::string& path) {
        const std::string bytes = testing_support::ReadFileBytes(path);
        return Bytes(bytes.begin(), bytes.end());
    }
    static void WriteRecord(const std::string& path, const ImageRecord& record) {
        ImageRecordBytes bytes = EncodeImageRecord(record);
        WriteBytes(path, Bytes(bytes.begin(), bytes.end()));
    }
    std::string DebugLog() const {
        CloseDebugLogs();
        return testing_support::ReadFileBytes(root_.LogFolder() / "Oskerd_Log.log");
    }
    // The texts of the message boxes shown so far.
    std::vector<std::string> Shown(const char* kind = "ok") const {
        std::vector<std::string> texts;
        for (const auto& shown : ui_.shown) {
            if (shown.kind == kind) texts.push_back(shown.text);
        }
        return texts;
    }

    static ImageRecord NewRecord(std::uint32_t relative, std::uint32_t range) {
        ImageRecord record;
        record.MemoryName = "SHM_A";
        record.MemorySize = 64;
        record.RelativeAddress = relative;
        record.RangeSize = range;
        record.MaskPattern = kImageMaskPattern;
        return record;
    }

    testing_support::TempInstallation root_;
    testing_support::FakeUserInterface ui_;
};

const std::string kReadError =
    "(0224) 共有メモリ読み込み時、ファイルアクセスエラーが発生しました。";
const std::string kWriteError =
    "(0225) 共有メモリ書き込み時、ファイルアクセスエラーが発生しました。";

// ---- Record format ----------------------------------------------------------

TEST(ImageRecordFormat, FieldsLieAtTheirOffsetsLittleEndian) {
    ImageRecord record;
    record.MemoryName = "SHM_A";
    record.SavedAddress = 0x01020304;
    record.MemorySize = 0x11121314;
    record.RelativeAddress = 0x21222324;
    record.RangeSize = 0x31323334;
    record.Reserved80 = 0x41424344;
    record.PositionKind = 2;
    record.HeaderSize = 0x51525354;
    record.RecordSize = 0x61626364;
    record.BytePosition = 0x0102030405060708ull;
    record.RecordNumber = 0x71727374;
    record.Reserved108 = 0x81828384;
    record.MaskPattern = kImageMaskPattern;
    record.DataFileName = "block.dat";

    ImageRecordBytes bytes = EncodeImageRecord(record);
    auto at = [&](std::size_t offset, std::size_t size) {
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    };
    EXPECT_EQ(at(0, 6), (Bytes{'S', 'H', 'M', '_', 'A', 0}));
    EXPECT_EQ(at(64, 4), (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(at(68, 4), (Bytes{0x14, 0x13, 0x12, 0x11}));
    EXPECT_EQ(at(72, 4), (Bytes{0x24, 0x23, 0x22, 0x21}));
    EXPECT_EQ(at(76, 4), (Bytes{0x34, 0x33, 0x32, 0x31}));
    EXPECT_EQ(at(80, 4), (Bytes{0x44, 0x43, 0x42, 0x41}));
    EXPECT_EQ(at(84, 4), (Bytes{2, 0, 0, 0}));
    EXPECT_EQ(at(88, 4), (Bytes{0x54, 0x53, 0x52, 0x51}));
    EXPECT_EQ(at(92, 4), (Bytes{0x64, 0x63, 0x62, 0x61}));
    EXPECT_EQ(at(96, 8), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(at(104, 4), (Bytes{0x74, 0x73, 0x72, 0x71}));
    EXPECT_EQ(at(108, 4), (Bytes{0x84, 0x83, 0x82, 0x81}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[112])), "ZORVEKImage_ptn");
    EXPECT_EQ(bytes[127], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[128])), "block.dat");

    EXPECT_EQ(DecodeImageRecord(bytes), record);
    EXPECT_TRUE(HasImageMask(record));
}

TEST(ImageRecordFormat, TextsStayInsideTheirFields) {
    // Unterminated texts that fill their fields must not run into the next field.
    ImageRecordBytes bytes{};
    std::fill_n(bytes.begin(), 64, 'N');
    bytes[64] = 'X';
    std::fill_n(bytes.begin() + 112, 16, 'M');
    std::fill_n(bytes.begin() + 128, 128, 'F');
    ImageRecord record = DecodeImageRecord(bytes);
    EXPECT_EQ(record.MemoryName, std::string(64, 'N'));
    EXPECT_EQ(record.MaskPattern, std::string(16, 'M'));
    EXPECT_EQ(record.DataFileName, std::string(128, 'F'));
    EXPECT_FALSE(HasImageMask(record));

    // Encoding keeps a NUL in each field and cuts on a character boundary.
    record.MemoryName = std::string(62, 'n') + "表";
    ImageRecordBytes encoded = EncodeImageRecord(record);
    EXPECT_EQ(encoded[62], 0);
    EXPECT_EQ(encoded[63], 0);
    EXPECT_EQ(encoded[64], 'X');  // SavedAddress, untouched by the name
    EXPECT_EQ(DecodeImageRecord(encoded).MemoryName, std::string(62, 'n'));
    EXPECT_EQ(DecodeImageRecord(encoded).DataFileName, std::string(127, 'F'));

    // A short byte source counts as zeros.
    EXPECT_EQ(DecodeImageRecord(std::span<const std::uint8_t>(bytes.data(), 10)).MemoryName,
              std::string(10, 'N'));
}

TEST(ImageRecordFormat, DataFileNameMustBeBare) {
    for (const char* name : {"", "block.dat", "表.bin", "a.b.bin"}) {
        EXPECT_TRUE(IsBareDataFileName(name)) << name;
    }
    for (const char* name : {"../block.dat", "sub/block.dat", "sub\\block.dat", "..", "a..b"}) {
        EXPECT_FALSE(IsBareDataFileName(name)) << name;
    }
}

struct NameCase {
    const char* path;
    std::uint32_t kind;
    std::uint64_t bytePosition;
    std::uint32_t recordNumber;
};

TEST(ImageRecordFormat, PositionInNameWinsWhenItsSuffixMatchesTheKind) {
    const NameCase cases[] = {
        {"/img/x-00000000-RP.mng", 2, 77, 1},  // record 0 counts as record 1
        {"/img/x-00000003-RP.mng", 2, 77, 3},
        {"/img/x-00000000-BP.mng", 1, 0, 9},
        {"/img/x-00001234-BP.mng", 1, 1234, 9},
        {"/img/x- 0000012-BP.mng", 1, 12, 9},  // read like %d: leading blanks
        {"/img/x-00000005-BP.mng", 2, 77, 9},  // suffix of the other kind
        {"/img/x-00000005-RP.mng", 1, 77, 9},
        {"/img/x-00000005-bp.mng", 1, 77, 9},  // exact case only
        {"/img/x-00000005-BP.mng", 0, 77, 9},
        {"/img/x-ABCDEFGH-BP.mng", 1, 1, 9},  // no number reads as 1
        {"/img/x-12-BP.mng", 1, 77, 9},       // not eight characters
        {"-BP.mng", 1, 77, 9},
    };
    for (const auto& c : cases) {
        ImageRecord record;
        record.PositionKind = c.kind;
        record.BytePosition = 77;
        record.RecordNumber = 9;
        ApplyPositionInName(c.path, record);
        EXPECT_EQ(record.BytePosition, c.bytePosition) << c.path;
        EXPECT_EQ(record.RecordNumber, c.recordNumber) << c.path;
    }
}

TEST(ImageRecordFormat, DataOffsetFollowsTheKind) {
    ImageRecord record;
    record.HeaderSize = 100;
    record.RecordSize = 0x80000000u;
    record.RecordNumber = 3;
    record.PositionKind = 2;
    EXPECT_EQ(ImageDataOffset(record, 5), 100u + 2ull * 0x80000000u);  // 64-bit arithmetic
    record.RecordNumber = 0;
    EXPECT_EQ(ImageDataOffset(record, 5), 100u);
    record.PositionKind = 1;
    EXPECT_EQ(ImageDataOffset(record, 0x100000000ull), 0x100000000ull);
    record.PositionKind = 7;
    EXPECT_EQ(ImageDataOffset(record, 5), 0u);
}

// ---- Reading the management file ----------------------------------------------

TEST_F(ImageFileTest, ManagementReadFillsTheRecordAndAppliesTheName) {
    ImageRecord stored = NewRecord(8, 16);
    stored.PositionKind = kImageRecordPosition;
    stored.RecordNumber = 1;
    stored.DataFileName = "blocks.dat";
    std::string path = Img("pattern-00000003-RP.mng");
    WriteRecord(path, stored);

    ImageRecord record;
    EXPECT_EQ(ReadImageFile(false, path, record), ImageReadResult::Read);
    ImageRecord expected = stored;
    expected.RecordNumber = 3;
    EXPECT_EQ(record, expected);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ImageFileTest, ShortManagementFileKeepsTheRestOfTheRecord) {
    ImageRecord stored = NewRecord(8, 16);
    ImageRecordBytes bytes = EncodeImageRecord(stored);
    std::string path = Img("short.mng");
    WriteBytes(path, Bytes(bytes.begin(), bytes.begin() + 80));  // up to RangeSize

    ImageRecord record;
    record.PositionKind = 2;
    record.RecordSize = 512;
    record.DataFileName = "kept.dat";
    EXPECT_EQ(ReadImageFile(false, path, record), ImageReadResult::Read);
    EXPECT_EQ(record.MemoryName, "SHM_A");
    EXPECT_EQ(record.RangeSize, 16u);
    EXPECT_EQ(record.PositionKind, 2u);
    EXPECT_EQ(record.RecordSize, 512u);
    EXPECT_EQ(record.DataFileName, "kept.dat");

    // maxBytes limits the read as well.
    ImageRecord limited;
    EXPECT_EQ(ReadImageFile(false, path, limited, 64), ImageReadResult::Read);
    EXPECT_EQ(limited.MemoryName, "SHM_A");
    EXPECT_EQ(limited.MemorySize, 0u);
}

TEST_F(ImageFileTest, ManagementReadFailures) {
    std::string missing = Img("missing.mng");
    ImageRecord record;
    EXPECT_EQ(ReadImageFile(true, missing, record), ImageReadResult::NotRead);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(ReadImageFile(false, missing, record), ImageReadResult::NotRead);
    EXPECT_EQ(Shown(), std::vector<std::string>{"共有メモリイメージ管理ファイルがありません。\n(" +
                                                missing + ")"});

    // A record whose data file name leads out of the img folder is refused.
    ImageRecord escaping = NewRecord(0, 4);
    escaping.DataFileName = "../bin/zorvek";
    std::string path = Img("escaping.mng");
    WriteRecord(path, escaping);
    ImageRecord untouched = NewRecord(1, 2);
    record = untouched;
    EXPECT_EQ(ReadImageFile(false, path, record), ImageReadResult::NotRead);
    EXPECT_EQ(record, untouched);
    EXPECT_EQ(Shown().back(), kReadError);
}

TEST_F(ImageFileTest, LockedManagementFileIsAFileErrorLoggedAlsoWhenQuiet) {
    std::string path = Img("held.mng");
    WriteRecord(path, NewRecord(0, 4));
    platform::files::ExclusiveFile holder;
    ASSERT_EQ(holder.Open(path, platform::files::OpenMode::Read),
              platform::files::OpenResult::Opened);

    ImageRecord record;
    EXPECT_EQ(ReadImageFile(true, path, record), ImageReadResult::NotRead);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_NE(DebugLog().find("Oskerd     :" + kReadError), std::string::npos);
    EXPECT_EQ(ReadImageFile(false, path, record), ImageReadResult::NotRead);
    EXPECT_EQ(Shown(), std::vector<std::string>{kReadError});
}

// ---- Reading image data ---------------------------------------------------------

TEST_F(ImageFileTest, DataReadTakesTheRangeFromItsPosition) {
    std::string path = Img("data.bin");
    WriteBytes(path, Sequence(64, 0));
    struct Case {
        std::uint32_t kind;
        std::uint64_t bytePosition;
        std::uint32_t recordNumber;
        std::uint32_t range;
        std::uint32_t maxBytes;
        Bytes expected;
    };
    const Case cases[] = {
        {0, 40, 0, 4, 4, {0, 1, 2, 3}},      // kind 0: offset 0
        {0, 0, 0, 4, 0, {0, 1, 2, 3}},       // longer file: exactly the range
        {1, 40, 0, 3, 3, {40, 41, 42}},      // kind 1: the position passed in
        {2, 0, 3, 2, 2, {26, 27}},           // kind 2: 10 + (3 - 1) * 8
        {2, 0, 0, 2, 2, {10, 11}},           // record 0 counts as 1
        {1, 60, 0, 0, 0, {60, 61, 62, 63}},  // no range, no limit: to the end
        {1, 50, 0, 0, 2, {50, 51}},          // no range: maxBytes
    };
    for (const auto& c : cases) {
        ImageRecord record;
        record.PositionKind = c.kind;
        record.HeaderSize = 10;
        record.RecordSize = 8;
        record.RecordNumber = c.recordNumber;
        record.RangeSize = c.range;
        Bytes destination(8, 0xEE);
        EXPECT_EQ(ReadImageFile(false, path, destination, c.bytePosition, record, c.maxBytes),
                  ImageReadResult::Read);
        Bytes expected = c.expected;
        expected.resize(8, 0xEE);
        EXPECT_EQ(destination, expected) << c.kind << " " << c.bytePosition;
    }
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ImageFileTest, DataReadNeverWritesPastItsDestination) {
    std::string path = Img("data.bin");
    WriteBytes(path, Sequence(64, 0));
    ImageRecord record = NewRecord(0, 32);
    Bytes memory(8, 0xEE);
    std::span<std::uint8_t> room(memory.data(), 4);
    EXPECT_EQ(ReadImageFile(false, path, room, 0, record, 32), ImageReadResult::Read);
    EXPECT_EQ(memory, (Bytes{0, 1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(ImageFileTest, ShortDataFileIsReadAsFarAsItGoes) {
    std::string path = Img("short.bin");
    WriteBytes(path, Sequence(6, 1));
    ImageRecord record = NewRecord(0, 10);

    Bytes destination(10, 0);
    EXPECT_EQ(ReadImageFile(false, path, destination, 0, record, 10), ImageReadResult::Read);
    EXPECT_EQ(destination, (Bytes{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(Shown(),
              std::vector<std::string>{
                  "共有メモリイメージファイル読み込みサイズが共有メモリサイズより小さいです"
                  "。\n\n共有メモリイメージファイル読み込みサイズ分のみ読み込みます。\n\n共"
                  "有メモリ読み込みエリアサイズ　　　　　　：10 (byte)\n\n共有メモリイメー"
                  "ジファイル読み込みサイズ：6 (byte)"});

    ui_.shown.clear();
    Bytes quietDestination(10, 0);
    EXPECT_EQ(ReadImageFile(true, path, quietDestination, 0, record, 10),
              ImageReadResult::ShortRead);
    EXPECT_EQ(quietDestination, destination);
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ImageFileTest, ShortReadOfRecordsCountsRecordsWhenThereIsARecordSize) {
    std::string path = Img("records.bin");
    WriteBytes(path, Sequence(20, 0));
    ImageRecord record = NewRecord(0, 16);
    record.PositionKind = kImageRecordPosition;
    record.HeaderSize = 8;
    record.RecordSize = 4;
    record.RecordNumber = 1;
    Bytes destination(16, 0);
    EXPECT_EQ(ReadImageFile(false, path, destination, 0, record, 16), ImageReadResult::Read);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("：16 (byte) = 4 (レコード)"), std::string::npos);
    EXPECT_NE(Shown()[0].find("：12 (byte) = 3 (レコード)"), std::string::npos);

    // Without a record size the plain form is shown (no division by zero).
    ui_.shown.clear();
    record.RecordSize = 0;
    EXPECT_EQ(ReadImageFile(false, path, destination, 0, record, 16), ImageReadResult::Read);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].find("レコード"), std::string::npos);
    EXPECT_NE(Shown()[0].find("：16 (byte)\n"), std::string::npos);
    EXPECT_NE(Shown()[0].find("：12 (byte)"), std::string::npos);
}

TEST_F(ImageFileTest, DataReadFailuresLeaveTheDestinationAlone) {
    std::string path = Img("data.bin");
    WriteBytes(path, Sequence(16, 0));
    ImageRecord record = NewRecord(0, 4);
    record.PositionKind = kImageBytePosition;
    Bytes destination(4, 0xEE);
    const Bytes untouched = destination;

    // At the end of the file there is no data.
    EXPECT_EQ(ReadImageFile(true, path, destination, 16, record, 4), ImageReadResult::NotRead);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(ReadImageFile(false, path, destination, 16, record, 4), ImageReadResult::NotRead);
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "共有メモリイメージファイル読み込み位置にデータがありません。\n\n共有メ"
                           "モリイメージファイルサイズ　　　　　：16 (byte)\n\n共有メモリイメージフ"
                           "ァイル読み込み位置：16 (byte)"});

    ui_.shown.clear();
    std::string missing = Img("missing.bin");
    EXPECT_EQ(ReadImageFile(false, missing, destination, 0, record, 4), ImageReadResult::NotRead);
    EXPECT_EQ(Shown(), std::vector<std::string>{"共有メモリイメージファイルがありません。\n(" +
                                                missing + ")"});

    ui_.shown.clear();
    platform::files::ExclusiveFile holder;
    ASSERT_EQ(holder.Open(path, platform::files::OpenMode::Read),
              platform::files::OpenResult::Opened);
    EXPECT_EQ(ReadImageFile(false, path, destination, 0, record, 4), ImageReadResult::NotRead);
    EXPECT_EQ(Shown(), std::vector<std::string>{kReadError});
    EXPECT_NE(DebugLog().find(kReadError), std::string::npos);
    EXPECT_EQ(destination, untouched);
}

// ---- Writing ------------------------------------------------------------------------

// The system refuses to read into pages that are not there. In a guarded memory a target cut,
// that is a cut the caller's watch sees; anywhere else it stays a file error.
TEST_F(ImageFileTest, AReadIntoAGuardedMemoryATargetCutIsACutNotAFileError) {
    const std::string path = Img("data.bin");
    WriteBytes(path, Sequence(64, 1));
    const ImageRecord record = NewRecord(0, 64);
    const std::string name = testing_support::UniqueName("image_read");
    platform::SharedMemory memory;
    ASSERT_EQ(memory.Open(name, 8192), platform::SharedMemoryResult::Created);
    auto* view = static_cast<std::uint8_t*>(memory.View());
    const platform::MemoryWatch watch(view);
    ASSERT_TRUE(testing_support::ResizeObject(platform::KernelObjectName(name), 4096));

    EXPECT_EQ(ReadImageFile(false, path, std::span(view + 4096, 64), 0, record, 64),
              ImageReadResult::DestinationCut);
    EXPECT_TRUE(watch.Cut());
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(DebugLog().find(kReadError), std::string::npos);
    memory.Close();

    const long page = ::sysconf(_SC_PAGESIZE);
    void* unguarded = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(unguarded, MAP_FAILED);
    EXPECT_EQ(ReadImageFile(false, path, std::span(static_cast<std::uint8_t*>(unguarded), 64), 0,
                            record, 64),
              ImageReadResult::NotRead);
    EXPECT_EQ(Shown(), std::vector<std::string>{kReadError});
    ::munmap(unguarded, static_cast<std::size_t>(page));
}

TEST_F(ImageFileTest, NewImageWritesDataAndRecord) {
    Bytes memory = Sequence(32, 100);
    ImageRecord record = NewRecord(4, 8);
    std::string management = Img("new.mng");
    std::string data = Img("new.bin");
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::Written);
    EXPECT_EQ(ReadBytes(data), Sequence(8, 104));
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), record);
    EXPECT_EQ(ReadBytes(management).size(), 256u);
    EXPECT_TRUE(ui_.shown.empty());  // nothing to overwrite, nothing asked

    // Read back into another memory: the same bytes at the same place.
    ImageRecord readBack;
    ASSERT_EQ(ReadImageFile(false, management, readBack), ImageReadResult::Read);
    Bytes other(32, 0);
    std::span<std::uint8_t> target(other.data() + readBack.RelativeAddress,
                                   other.size() - readBack.RelativeAddress);
    EXPECT_EQ(
        ReadImageFile(false, data, target, readBack.BytePosition, readBack, readBack.RangeSize),
        ImageReadResult::Read);
    EXPECT_TRUE(std::equal(other.begin() + 4, other.begin() + 12, memory.begin() + 4));
}

TEST_F(ImageFileTest, OverwritingAsksFirst) {
    std::string management = Img("old.mng");
    std::string data = Img("old.bin");
    ImageRecord oldRecord = NewRecord(0, 2);
    WriteRecord(management, oldRecord);
    WriteBytes(data, Bytes(12, 0x55));
    Bytes memory = Sequence(16, 1);
    ImageRecord record = NewRecord(0, 4);

    ui_.answers = {false};
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::Declined);
    ASSERT_EQ(Shown("yesno").size(), 1u);
    EXPECT_EQ(Shown("yesno")[0],
              "指定した共有イメージファイルは既に存在します。\n上書きしてもいいですか？");
    EXPECT_EQ(ReadBytes(data), Bytes(12, 0x55));
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord);

    // A kind-0 image over a longer data file keeps the bytes beyond the range.
    ui_.answers = {true};
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::Written);
    EXPECT_EQ(ReadBytes(data), (Bytes{1, 2, 3, 4, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}));
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), record);
}

TEST_F(ImageFileTest, RecordPositionFromTheNameIsUsedForSavingAndLoading) {
    std::string management = Img("pattern-00000003-RP.mng");
    std::string data = Img("blocks.dat");
    WriteBytes(data, Bytes(40, 0));
    ImageRecord record = NewRecord(0, 4);
    record.PositionKind = kImageRecordPosition;
    record.HeaderSize = 8;
    record.RecordSize = 8;
    record.RecordNumber = 1;
    record.DataFileName = "blocks.dat";
    Bytes memory = {9, 8, 7, 6};

    ui_.answers = {true};
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::Written);
    EXPECT_EQ(record.RecordNumber, 3u);
    Bytes file = ReadBytes(data);
    ASSERT_EQ(file.size(), 40u);  // a positioned write never extends the file
    EXPECT_EQ(Bytes(file.begin() + 24, file.begin() + 28), memory);
    EXPECT_EQ(std::count(file.begin(), file.end(), 0), 36);

    ImageRecord loaded;
    ASSERT_EQ(ReadImageFile(false, management, loaded), ImageReadResult::Read);
    Bytes destination(4, 0);
    EXPECT_EQ(ReadImageFile(false, data, destination, loaded.BytePosition, loaded, 4),
              ImageReadResult::Read);
    EXPECT_EQ(destination, memory);
}

TEST_F(ImageFileTest, PositionedWriteOnlyOverwritesExistingBytes) {
    std::string management = Img("pos.mng");
    std::string data = Img("pos.dat");
    WriteBytes(data, Bytes(10, 0));
    Bytes memory = Sequence(8, 1);
    ImageRecord record = NewRecord(0, 8);
    record.PositionKind = kImageBytePosition;

    // Position at the end: nothing written, the old record stays.
    ImageRecord oldRecord = NewRecord(3, 3);
    WriteRecord(management, oldRecord);
    record.BytePosition = 10;
    ui_.answers = {true};
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::NoDataAtPosition);
    EXPECT_EQ(Shown().back(),
              "共有メモリイメージファイル書き込み位置にデータがありません。\n共有メモリイメージ"
              "ファイル書き込み位置：10 (byte)\n共有メモリイメージファイルサイズ　　　　　：10 "
              "(byte)");
    EXPECT_EQ(ReadBytes(data), Bytes(10, 0));
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord);

    // Position 6 leaves room for 4 of the 8 bytes.
    ui_.shown.clear();
    record.BytePosition = 6;
    ui_.answers = {true};
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::Written);
    EXPECT_EQ(Shown(),
              std::vector<std::string>{
                  "共有メモリイメージファイル書き込みサイズが共有メモリサイズより小さいです"
                  "。\n共有メモリイメージファイル書き込みサイズのみデータを書き込みます。\n"
                  "共有メモリイメージファイル書き込みサイズ：4 (byte)\n共有メモリ書き込み"
                  "エリアサイズ　　　　　　：8 (byte)"});
    EXPECT_EQ(ReadBytes(data), (Bytes{0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), record);
}

TEST_F(ImageFileTest, WriteFailuresAreShownAndKeepTheOldRecord) {
    std::string management = Img("fail.mng");
    std::string data = Img("fail.bin");
    ImageRecord oldRecord = NewRecord(1, 1);
    WriteRecord(management, oldRecord);
    WriteBytes(data, Bytes(4, 0x55));
    Bytes memory = Sequence(8, 1);
    ImageRecord record = NewRecord(0, 4);

    // The data file is held by another program.
    {
        platform::files::ExclusiveFile holder;
        ASSERT_EQ(holder.Open(data, platform::files::OpenMode::Read),
                  platform::files::OpenResult::Opened);
        ui_.answers = {true};
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                  ImageWriteResult::FileError);
        EXPECT_EQ(Shown(), std::vector<std::string>{kWriteError});
        EXPECT_NE(DebugLog().find(kWriteError), std::string::npos);
        EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord);
    }

    // The management file is held: neither file is replaced, nor is a data file that would be
    // written in place (it has a second name) touched.
    for (const bool secondName : {false, true}) {
        if (secondName) fs::create_hard_link(data, Img("other.bin"));
        ui_.shown.clear();
        platform::files::ExclusiveFile holder;
        ASSERT_EQ(holder.Open(management, platform::files::OpenMode::Read),
                  platform::files::OpenResult::Opened);
        ui_.answers = {true};
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                  ImageWriteResult::FileError);
        EXPECT_EQ(Shown(), std::vector<std::string>{kWriteError});
        EXPECT_EQ(ReadBytes(data), Bytes(4, 0x55));
        EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord);
        EXPECT_EQ(ImgEntries(), secondName ? 3 : 2);
    }
}

TEST_F(ImageFileTest, AFullDiskLeavesBothOldFilesAsTheyWere) {
    const std::string management = Img("pair.mng");
    const std::string data = Img("pair.bin");
    const ImageRecord oldRecord = NewRecord(0, 8);
    WriteRecord(management, oldRecord);
    WriteBytes(data, Bytes(8, 0x55));
    const Bytes memory = Sequence(4096, 1);
    struct Case {
        const char* name;
        std::uint32_t range;
        rlim_t limit;
    };
    const Case cases[] = {
        {"the data file does not fit", 4096, 1024},
        {"the data file fits, its management file does not", 100, 200},
    };
    for (const Case& c : cases) {
        ui_.shown.clear();
        ImageRecord record = NewRecord(0, c.range);
        ui_.answers = {true};
        {
            testing_support::WriteLimit disk(c.limit);
            EXPECT_EQ(
                WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                ImageWriteResult::FileError)
                << c.name;
        }
        EXPECT_EQ(Shown(), std::vector<std::string>{kWriteError}) << c.name;
        EXPECT_EQ(ReadBytes(data), Bytes(8, 0x55)) << c.name;
        EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord) << c.name;
        EXPECT_EQ(ImgEntries(), 2) << c.name;  // no temporary file is left behind
    }

    // A data file with a second name is written in place, so both names read the new bytes;
    // a full disk is still found before its old bytes change.
    fs::create_hard_link(data, Img("other.bin"));
    ImageRecord record = NewRecord(0, 4096);
    ui_.answers = {true};
    {
        testing_support::WriteLimit disk(1024);
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                  ImageWriteResult::FileError);
    }
    EXPECT_EQ(ReadBytes(data), Bytes(8, 0x55));
    record = NewRecord(0, 4);
    ui_.answers = {true};
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::Written);
    EXPECT_EQ(ReadBytes(data), (Bytes{1, 2, 3, 4, 0x55, 0x55, 0x55, 0x55}));
    EXPECT_EQ(ReadBytes(Img("other.bin")), ReadBytes(data));
    EXPECT_EQ(fs::hard_link_count(data), 2u);
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), record);
    EXPECT_EQ(ImgEntries(), 3);
}

// A pair written in place (both files have second names) whose record cannot be written: the
// record is staged and checked before the data file is overwritten, so the failure is told and
// both old files stay whole under both names.
TEST_F(ImageFileTest, APairWrittenInPlaceWhoseRecordFailsKeepsBothOldFiles) {
    const std::string management = Img("pair.mng");
    const std::string data = Img("pair.bin");
    const ImageRecord oldRecord = NewRecord(0, 8);
    WriteRecord(management, oldRecord);
    WriteBytes(data, Bytes(8, 0x55));
    fs::create_hard_link(data, Img("data.link"));
    fs::create_hard_link(management, Img("record.link"));
    const Bytes memory = Sequence(100, 1);
    ImageRecord record = NewRecord(0, 100);
    ui_.answers = {true};
    {
        testing_support::WriteLimit disk(200);  // the data file fits, its 256-byte record not
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                  ImageWriteResult::FileError);
    }
    EXPECT_EQ(Shown(), std::vector<std::string>{kWriteError});
    EXPECT_EQ(ReadBytes(data), Bytes(8, 0x55));
    EXPECT_EQ(ReadBytes(Img("data.link")), Bytes(8, 0x55));
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord);
    EXPECT_EQ(DecodeImageRecord(ReadBytes(Img("record.link"))), oldRecord);
    EXPECT_EQ(ImgEntries(), 4);
}

// A target that keeps its data file open while a block of it is saved: the block goes into that
// file where it lies, so the target reads it through its own descriptor and what it writes
// afterwards stays in the file the image names. Mode, links and every other byte stay as they
// were.
TEST_F(ImageFileTest, APositionedBlockGoesIntoTheDataFileATargetHoldsOpen) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        const char* managementName;
    };
    const Case cases[] = {
        {"byte position", kImageBytePosition, "block.mng"},
        {"record position", kImageRecordPosition, "block-00000003-RP.mng"},
    };
    for (const Case& c : cases) {
        const std::string data = Img("target.dat");
        const std::string management = Img(c.managementName);
        const Bytes old = Sequence(256, 0x80);
        WriteBytes(data, old);
        ASSERT_EQ(::chmod(data.c_str(), 0640), 0);
        struct stat before {};
        ASSERT_EQ(::stat(data.c_str(), &before), 0);
        ImageRecord record = NewRecord(8, 16);
        record.PositionKind = c.kind;
        record.BytePosition = 40;  // kind 1
        record.HeaderSize = 8;     // kind 2: record 3 of 16 bytes also starts at 40
        record.RecordSize = 16;
        record.RecordNumber = 1;  // the name's number wins
        record.DataFileName = "target.dat";
        const Bytes memory = Sequence(64, 1);

        // The target opens the file and waits; once the block is saved it reads it through its
        // descriptor, sends it back and then writes into the file itself.
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t target = fork();
        ASSERT_GE(target, 0);
        if (target == 0) {
            const int file = ::open(data.c_str(), O_RDWR);
            char signal = 0;
            if (file < 0 || write(ready[1], "r", 1) != 1 || read(go[0], &signal, 1) != 1) _exit(2);
            std::uint8_t block[16];
            if (pread(file, block, sizeof block, 40) != 16) _exit(3);
            if (write(ready[1], block, sizeof block) != 16) _exit(4);
            if (pwrite(file, "LATE", 4, 200) != 4) _exit(5);
            _exit(0);
        }
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        ui_.shown.clear();
        ui_.answers = {true};
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                  ImageWriteResult::Written)
            << c.name;
        ASSERT_EQ(write(go[1], "g", 1), 1);
        Bytes seen(16);
        EXPECT_EQ(read(ready[0], seen.data(), seen.size()), 16) << c.name;
        int status = 0;
        waitpid(target, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        for (int end : {ready[0], ready[1], go[0], go[1]}) close(end);

        const Bytes block(memory.begin() + 8, memory.begin() + 24);
        EXPECT_EQ(seen, block) << c.name;
        Bytes expected = old;
        std::copy(block.begin(), block.end(), expected.begin() + 40);
        std::copy_n("LATE", 4, expected.begin() + 200);
        EXPECT_EQ(ReadBytes(data), expected) << c.name;
        struct stat after {};
        ASSERT_EQ(::stat(data.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_nlink, 1u) << c.name;
        EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), record) << c.name;
        EXPECT_EQ(ImgEntries(), 2) << c.name;  // no temporary file is left behind
        fs::remove(management);
    }
}

// A positioned block that cannot be written whole (a file-size limit inside it), whose source is
// found cut once it is in, or whose record cannot follow it: the data file keeps its old block,
// in the same file.
TEST_F(ImageFileTest, AFailedPositionedWriteLeavesTheOldBlock) {
    const std::string management = Img("block.mng");
    const std::string data = Img("block.dat");
    const Bytes memory = Sequence(8192, 1);
    const Bytes old = Sequence(16384, 0x40);
    const ImageRecord oldRecord = NewRecord(0, 4);
    struct Case {
        const char* name;
        rlim_t limit;  // 0: none
        std::function<bool()> stillWhole;
        ImageWriteResult result;
    };
    const Case cases[] = {
        {"file-size limit inside the block", 8192, {}, ImageWriteResult::FileError},
        {"source found cut", 0, [] { return false; }, ImageWriteResult::SourceCut},
        {"record cannot follow", 0,
         [&] {
             fs::remove(management);
             fs::create_directory(management);
             return true;
         },
         ImageWriteResult::FileError},
    };
    for (const Case& c : cases) {
        fs::remove(management);
        WriteBytes(data, old);
        WriteRecord(management, oldRecord);
        struct stat before {};
        ASSERT_EQ(::stat(data.c_str(), &before), 0);
        ImageRecord record = NewRecord(0, 8192);
        record.PositionKind = kImageBytePosition;
        record.BytePosition = 4096;
        ImageWriteOptions options;
        options.stillWhole = c.stillWhole;
        ui_.shown.clear();
        ui_.answers = {true};
        std::optional<testing_support::WriteLimit> limit;
        if (c.limit != 0) limit.emplace(c.limit);
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record,
                                 kImageRecordSize, options),
                  c.result)
            << c.name;
        limit.reset();
        EXPECT_EQ(ReadBytes(data), old) << c.name;
        struct stat after {};
        ASSERT_EQ(::stat(data.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        if (fs::is_regular_file(management)) {
            EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord) << c.name;
        }
        EXPECT_EQ(Shown().size(), c.result == ImageWriteResult::FileError ? 1u : 0u) << c.name;
        EXPECT_EQ(ImgEntries(), 2) << c.name;  // no temporary file is left behind
    }
}

// On a full file system the record's new file cannot be written: the block never goes in, and
// the data file keeps its old bytes in the same file.
TEST_F(ImageFileTest, APositionedWriteOnAFullFileSystemLeavesTheOldBlock) {
    const std::string management = Img("full.mng");
    const std::string data = Img("full.dat");
    const Bytes old = Sequence(16384, 0x40);
    const int result = testing_support::RunInChild([&] {
        if (!testing_support::MountSmallFileSystem(root_ / "img", 64 * 1024))
            return testing_support::kNoSmallFileSystem;
        WriteBytes(data, old);
        WriteRecord(management, NewRecord(0, 4));
        struct stat before {};
        if (::stat(data.c_str(), &before) != 0) return 2;
        // Fill what is left of the file system.
        const int filler = ::open(Img("filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::vector<char> chunk(4096, 'x');
        while (::write(filler, chunk.data(), chunk.size()) > 0) {
        }
        ::close(filler);
        ImageRecord record = NewRecord(0, 8192);
        record.PositionKind = kImageBytePosition;
        record.BytePosition = 4096;
        ui_.answers = {true};
        const Bytes memory = Sequence(8192, 1);
        if (WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record) !=
            ImageWriteResult::FileError)
            return 3;
        struct stat after {};
        if (::stat(data.c_str(), &after) != 0 || after.st_ino != before.st_ino) return 4;
        if (ReadBytes(data) != old) return 5;
        if (Shown().size() != 1) return 6;
        return ImgEntries() == 3 ? 0 : 7;  // the pair and the filler: no temporary left
    });
    if (result == testing_support::kNoSmallFileSystem)
        GTEST_SKIP() << "no small file system of a mount namespace of our own here";
    EXPECT_EQ(result, 0);
}

// Two processes saving the same new image at once, again and again: every pair on disk is one
// save's, its record's range the size of its data file.
TEST_F(ImageFileTest, TwoSavesOfOneNewPairNeverMix) {
    const std::string management = Img("race.mng");
    const std::string data = Img("race.bin");
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(management);
        fs::remove(data);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t writers[2];
        for (int writer = 0; writer < 2; ++writer) {
            writers[writer] = fork();
            if (writers[writer] == 0) {
                close(start[1]);
                char go = 0;
                if (read(start[0], &go, 1) != 1) _exit(3);
                const std::uint32_t size = writer == 0 ? 1000 : 2000;
                const Bytes memory(2000, writer == 0 ? 0x11 : 0x22);
                ImageRecord record = NewRecord(0, size);
                // The other save may have made the pair already, and may finish it while this one
                // waits for its turn, which asks about it again.
                ui_.answers = {true, true};
                const ImageWriteResult result =
                    WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record);
                _exit(result == ImageWriteResult::Written ? 0 : 1);
            }
        }
        close(start[0]);
        ASSERT_EQ(write(start[1], "gg", 2), 2);
        close(start[1]);
        for (const pid_t writer : writers) {
            int status = 0;
            waitpid(writer, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        // The later save writes its range over the earlier one's data file and keeps the bytes
        // beyond it: the range is the record's writer's, whatever follows the other's.
        const ImageRecord saved = DecodeImageRecord(ReadBytes(management));
        Bytes expected(saved.RangeSize, saved.RangeSize == 1000 ? 0x11 : 0x22);
        if (saved.RangeSize == 1000 && ReadBytes(data).size() == 2000) expected.resize(2000, 0x22);
        ASSERT_EQ(ReadBytes(data), expected) << "round " << round;
        ASSERT_EQ(ImgEntries(), 2) << "round " << round;
    }
}

// ---- Saves into one folder take turns only while they write -----------------------------

const std::string kFolderBusy = "同じフォルダへの別の保存が終わらないため、保存を中止しました。\n(";
const std::string kRangeGone =
    "共有メモリイメージファイルが短くなり、書き込む範囲のデータがなくなったため、"
    "書き込みを中止しました。\n(";

// True when no save holds the lock of `folder`.
bool FolderIsFree(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (descriptor >= 0) ::close(descriptor);
    return free;
}

// Records every box, with whether the folder's lock was free while it was open.
class LockWatchingUi final : public UserInterface {
  public:
    LockWatchingUi(testing_support::FakeUserInterface& recorder, std::string folder)
        : recorder_(recorder), folder_(std::move(folder)) {
        SetUserInterface(this);
    }
    ~LockWatchingUi() override { SetUserInterface(&recorder_); }

    void ShowMessage(const std::string& text, MessageIcon icon) override {
        Watch();
        recorder_.ShowMessage(text, icon);
    }
    bool AskYesNo(const std::string& text) override {
        Watch();
        return recorder_.AskYesNo(text);
    }
    bool AskOkCancel(const std::string& text) override {
        Watch();
        return recorder_.AskOkCancel(text);
    }
    [[noreturn]] void EndProcess(int exitCode) override { recorder_.EndProcess(exitCode); }

    int boxesWhileLocked = 0;

  private:
    void Watch() {
        if (!FolderIsFree(folder_)) ++boxesWhileLocked;
    }

    testing_support::FakeUserInterface& recorder_;
    std::string folder_;
};

// Each question, warning and failure of a save is shown while no lock of the folder is held, so
// a box left open never holds off a save of another console.
TEST_F(ImageFileTest, EveryBoxOfASaveIsShownWhileTheFolderIsFree) {
    const std::string management = Img("box.mng");
    const std::string data = Img("box.dat");
    const Bytes memory = Sequence(16, 1);
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint64_t position;
        bool holdData;  // another program holds the data file without sharing
        ImageWriteResult result;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"overwrite question", kImageOffsetZero, 0, false, ImageWriteResult::Written, 1},
        {"short-write warning", kImageBytePosition, 6, false, ImageWriteResult::Written, 2},
        {"no-data message", kImageBytePosition, 10, false, ImageWriteResult::NoDataAtPosition, 2},
        {"write error", kImageOffsetZero, 0, true, ImageWriteResult::FileError, 2},
        {"write error of a block", kImageBytePosition, 2, true, ImageWriteResult::FileError, 2},
    };
    for (const Case& c : cases) {
        WriteBytes(data, Bytes(10, 0x55));
        ui_.shown.clear();
        ui_.answers = {true};
        ImageRecord record = NewRecord(0, 8);
        record.PositionKind = c.kind;
        record.BytePosition = c.position;
        platform::files::ExclusiveFile holder;
        if (c.holdData) {
            ASSERT_EQ(holder.Open(data, platform::files::OpenMode::Read),
                      platform::files::OpenResult::Opened);
        }
        LockWatchingUi watching(ui_, root_ / "img");
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                  c.result)
            << c.name;
        EXPECT_EQ(ui_.shown.size(), c.boxes) << c.name;
        EXPECT_EQ(watching.boxesWhileLocked, 0) << c.name;
    }
}

// While a save waits for another into the same folder, that one makes the pair, shortens the
// data file of a positioned write past the block, or never ends: the save asks again, refuses
// the shortened file, or says that the other save did not finish. Nothing is overwritten unasked.
TEST_F(ImageFileTest, ASaveThatWaitedChecksWhatItsQuestionsRestedOn) {
    const std::string management = Img("turn.mng");
    const std::string data = Img("turn.dat");
    const Bytes memory = Sequence(16, 1);
    const ImageRecord othersRecord = NewRecord(0, 3);
    struct Case {
        const char* name;
        bool dataBefore;              // the data file is there before the save (kind 1 at byte 2)
        std::function<void()> other;  // what the other save does while it holds the folder
        bool otherEnds;
        ImageWriteResult result;
        std::string message;
    };
    const Case cases[] = {
        {"the pair made meanwhile", false,
         [&] {
             WriteBytes(data, Bytes(3, 0x33));
             WriteRecord(management, othersRecord);
         },
         true, ImageWriteResult::Declined,
         "指定した共有イメージファイルは既に存在します。\n上書きしてもいいですか？"},
        {"the data file shortened meanwhile", true, [&] { WriteBytes(data, Bytes(6, 0x33)); }, true,
         ImageWriteResult::FileError, kRangeGone + data + ")"},
        {"the other save never ends", false, [] {}, false, ImageWriteResult::FileError,
         kFolderBusy + root_ / "img" + ")"},
    };
    for (const Case& c : cases) {
        fs::remove(data);
        fs::remove(management);
        ImageRecord record = NewRecord(0, 8);
        if (c.dataBefore) {
            WriteBytes(data, Bytes(10, 0x55));
            record.PositionKind = kImageBytePosition;
            record.BytePosition = 2;
        }
        ui_.shown.clear();
        ui_.answers = {c.dataBefore, false};  // overwrite the file there before; not the other's
        platform::files::FolderWriteLock otherSave;
        ASSERT_TRUE(otherSave.Take(management));
        int pauses = 0;
        ImageWriteOptions options;
        options.lockPause = [&] {
            if (++pauses == 1) c.other();
            if (c.otherEnds) otherSave.Release();
        };
        const Bytes dataBefore = c.dataBefore ? Bytes(6, 0x33) : Bytes(3, 0x33);
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record,
                                 kImageRecordSize, options),
                  c.result)
            << c.name;
        ASSERT_FALSE(ui_.shown.empty()) << c.name;
        EXPECT_EQ(ui_.shown.back().text, c.message) << c.name;
        EXPECT_EQ(pauses, c.otherEnds ? 1 : 499) << c.name;
        if (c.otherEnds) {
            EXPECT_EQ(ReadBytes(data), dataBefore) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(data)) << c.name;
        }
        EXPECT_EQ(fs::exists(management), !c.dataBefore && c.otherEnds) << c.name;
        EXPECT_EQ(ImgEntries(), (c.otherEnds ? 1 : 0) + (!c.dataBefore && c.otherEnds ? 1 : 0))
            << c.name;
    }
}

// Passes every box on to the recording fake, and runs `during` once while the next question is
// open (a target that works on while the user reads it).
class ActDuringQuestion final : public UserInterface {
  public:
    ActDuringQuestion(testing_support::FakeUserInterface& recorder, std::function<void()> during)
        : recorder_(recorder), during_(std::move(during)) {
        SetUserInterface(this);
    }
    ~ActDuringQuestion() override { SetUserInterface(&recorder_); }
    ActDuringQuestion(const ActDuringQuestion&) = delete;
    ActDuringQuestion& operator=(const ActDuringQuestion&) = delete;

    void ShowMessage(const std::string& text, MessageIcon icon) override {
        recorder_.ShowMessage(text, icon);
    }
    bool AskYesNo(const std::string& text) override {
        if (during_) std::exchange(during_, {})();
        return recorder_.AskYesNo(text);
    }
    bool AskOkCancel(const std::string& text) override { return recorder_.AskOkCancel(text); }
    [[noreturn]] void EndProcess(int exitCode) override { recorder_.EndProcess(exitCode); }

  private:
    testing_support::FakeUserInterface& recorder_;
    std::function<void()> during_;
};

// The data file of a positioned save changes its length while the overwrite question is open or
// while the save waits for its turn: a file that still holds the block's bytes at the position
// takes the block, and what the target appended stays. The length counts as it is once the user
// has answered; a file shortened past the block after that is refused by name.
TEST_F(ImageFileTest, APositionedSaveGoesIntoADataFileThatStillHoldsItsRange) {
    const std::string management = Img("grow.mng");
    const std::string data = Img("grow.dat");
    const Bytes old = Sequence(64, 0x40);
    const Bytes appended(16, 0xEE);
    const Bytes memory = Sequence(16, 1);
    Bytes grown = old;
    std::copy(memory.begin(), memory.end(), grown.begin() + 40);
    grown.insert(grown.end(), appended.begin(), appended.end());
    const auto append = [&] {
        const int file = ::open(data.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, appended.data(), appended.size()), 16);
        ::close(file);
    };
    const auto shorten = [&] { ASSERT_EQ(::truncate(data.c_str(), 48), 0); };
    Bytes shortened(old.begin(), old.begin() + 48);
    std::copy_n(memory.begin(), 8, shortened.begin() + 40);
    struct Case {
        const char* name;
        bool underTheQuestion;  // else while the save waits for another save into the folder
        std::function<void()> change;
        ImageWriteResult result;
        std::vector<std::string> messages;
        Bytes after;
    };
    const Case cases[] = {
        {"lengthened under the question", true, append, ImageWriteResult::Written, {}, grown},
        {"lengthened while the save waits", false, append, ImageWriteResult::Written, {}, grown},
        {"shortened under the question",
         true,
         shorten,
         ImageWriteResult::Written,
         {"共有メモリイメージファイル書き込みサイズが共有メモリサイズより小さいです。\n"
          "共有メモリイメージファイル書き込みサイズのみデータを書き込みます。\n"
          "共有メモリイメージファイル書き込みサイズ：8 (byte)\n"
          "共有メモリ書き込みエリアサイズ　　　　　　：16 (byte)"},
         shortened},
        {"shortened past the block while the save waits",
         false,
         shorten,
         ImageWriteResult::FileError,
         {kRangeGone + data + ")"},
         Bytes(old.begin(), old.begin() + 48)},
    };
    for (const Case& c : cases) {
        fs::remove(management);
        WriteBytes(data, old);
        ImageRecord record = NewRecord(0, 16);
        record.PositionKind = kImageBytePosition;
        record.BytePosition = 40;
        ui_.shown.clear();
        ui_.answers = {true};
        ImageWriteOptions options;
        platform::files::FolderWriteLock otherSave;
        if (!c.underTheQuestion) {
            ASSERT_TRUE(otherSave.Take(management));
            options.lockPause = [&] {
                c.change();
                otherSave.Release();
            };
        }
        {
            ActDuringQuestion target(ui_, c.underTheQuestion ? c.change : std::function<void()>{});
            EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory,
                                     record, kImageRecordSize, options),
                      c.result)
                << c.name;
        }
        EXPECT_EQ(Shown(), c.messages) << c.name;
        EXPECT_EQ(ReadBytes(data), c.after) << c.name;
        EXPECT_EQ(fs::exists(management), c.result == ImageWriteResult::Written) << c.name;
        if (fs::exists(management)) {
            EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), record) << c.name;
        }
    }
}

const std::string kDataFileReplaced =
    "共有メモリイメージファイルが書き込み中に置き換えられたため、保存を中止しました。\n(";
const std::string kBlockNotPutBack =
    "共有メモリイメージファイルが変更されたため、書き込んだ範囲を元のデータに戻せませんでした。"
    "\n(";

// A target replaces the data file by renaming a new file over it after the block went in and
// before the save checks: the block is in a file that no name leads to, so the save fails by
// name and writes no record. The new file stays as the target made it; whoever still holds the
// old one finds its old bytes back.
TEST_F(ImageFileTest, ADataFileReplacedWhileTheBlockIsWrittenIsNotReportedAsWritten) {
    const std::string management = Img("swap.mng");
    const std::string data = Img("swap.dat");
    const Bytes old = Sequence(64, 0x40);
    const Bytes replacement(64, 0x77);
    WriteBytes(data, old);
    const ImageRecord oldRecord = NewRecord(0, 4);
    WriteRecord(management, oldRecord);
    const int heldOld = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(heldOld, 0);
    ImageRecord record = NewRecord(0, 16);
    record.PositionKind = kImageBytePosition;
    record.BytePosition = 8;
    const Bytes memory = Sequence(16, 1);
    int renamed = -1;
    ImageWriteOptions options;
    options.stillWhole = [&] {
        renamed = testing_support::RunInChild([&] {
            const std::string fresh = Img("swap.new");
            WriteBytes(fresh, replacement);
            return ::rename(fresh.c_str(), data.c_str()) == 0 ? 0 : 1;
        });
        return true;
    };
    ui_.answers = {true};
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record,
                             kImageRecordSize, options),
              ImageWriteResult::FileError);
    EXPECT_EQ(renamed, 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{kDataFileReplaced + data + ")"});
    EXPECT_EQ(ReadBytes(data), replacement);
    EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord);
    EXPECT_EQ(ImgEntries(), 2);  // no temporary file is left behind
    Bytes held(old.size());
    EXPECT_EQ(::pread(heldOld, held.data(), held.size(), 0), 64);
    EXPECT_EQ(held, old);
    ::close(heldOld);
}

// After the block went in, a target writes into its range; then the save fails (the source is
// found cut, or the record cannot follow). The target's bytes stay: the old block is not put back
// over them, and a message says so.
TEST_F(ImageFileTest, AFailedSaveNeverPutsTheOldBlockBackOverATargetsNewerBytes) {
    const std::string management = Img("newer.mng");
    const std::string data = Img("newer.dat");
    const Bytes old = Sequence(64, 0x40);
    const Bytes memory = Sequence(32, 1);
    const std::string targetWrite = "TARGET-NEWER-WRITE";
    Bytes expected = old;
    std::copy(memory.begin(), memory.end(), expected.begin() + 8);
    std::copy(targetWrite.begin(), targetWrite.end(), expected.begin() + 12);
    const ImageRecord oldRecord = NewRecord(0, 4);
    struct Case {
        const char* name;
        bool recordFails;  // else the source is found cut
        ImageWriteResult result;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"source found cut", false, ImageWriteResult::SourceCut, {kBlockNotPutBack + data + ")"}},
        {"record cannot follow",
         true,
         ImageWriteResult::FileError,
         {kWriteError, kBlockNotPutBack + data + ")"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(management);
        WriteBytes(data, old);
        WriteRecord(management, oldRecord);
        ImageRecord record = NewRecord(0, 32);
        record.PositionKind = kImageBytePosition;
        record.BytePosition = 8;
        int wrote = -1;
        ImageWriteOptions options;
        options.stillWhole = [&] {
            wrote = testing_support::RunInChild([&] {
                const int file = ::open(data.c_str(), O_WRONLY | O_CLOEXEC);
                return file >= 0 && ::pwrite(file, targetWrite.data(), targetWrite.size(), 12) ==
                                        static_cast<ssize_t>(targetWrite.size())
                           ? 0
                           : 1;
            });
            if (c.recordFails) {
                fs::remove(management);
                fs::create_directory(management);
            }
            return c.recordFails;
        };
        ui_.shown.clear();
        ui_.answers = {true};
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record,
                                 kImageRecordSize, options),
                  c.result)
            << c.name;
        EXPECT_EQ(wrote, 0) << c.name;
        EXPECT_EQ(Shown(), c.messages) << c.name;
        EXPECT_EQ(ReadBytes(data), expected) << c.name;
        if (!c.recordFails) {
            EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord) << c.name;
        }
        EXPECT_EQ(ImgEntries(), 2) << c.name;  // no temporary file is left behind
    }
}

// A console whose save has a box open (a real second process, stopped in the box) holds no lock:
// another console's save of an unrelated pair into the same folder is written at once.
TEST_F(ImageFileTest, ASaveWithItsBoxOpenDoesNotHoldOffAnotherSave) {
    const std::string data = Img("open.dat");
    const Bytes memory = Sequence(16, 1);
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint64_t position;
        int boxesBefore;  // answered before the other save starts
    };
    const Case cases[] = {
        {"overwrite question", kImageOffsetZero, 0, 0},
        {"short-write warning", kImageBytePosition, 6, 1},
        {"no-data message", kImageBytePosition, 10, 1},
    };
    for (const Case& c : cases) {
        WriteBytes(data, Bytes(10, 0x55));
        int inBox[2], answer[2];
        ASSERT_EQ(pipe(inBox), 0);
        ASSERT_EQ(pipe(answer), 0);
        const pid_t first = fork();
        ASSERT_GE(first, 0);
        if (first == 0) {
            // Every box of this console stays open until the test answers it.
            class BoxHeldOpen final : public UserInterface {
              public:
                BoxHeldOpen(int inBox, int answer) : inBox_(inBox), answer_(answer) {}
                void ShowMessage(const std::string&, MessageIcon) override { Wait(); }
                bool AskYesNo(const std::string&) override { return Wait(); }
                bool AskOkCancel(const std::string&) override { return Wait(); }
                [[noreturn]] void EndProcess(int exitCode) override { _exit(exitCode); }

              private:
                bool Wait() {
                    char reply = 0;
                    if (write(inBox_, "b", 1) != 1 || read(answer_, &reply, 1) != 1) _exit(2);
                    return reply == 'y';
                }
                int inBox_, answer_;
            } held(inBox[1], answer[0]);
            SetUserInterface(&held);
            ImageRecord record = NewRecord(0, 8);
            record.PositionKind = c.kind;
            record.BytePosition = c.position;
            WriteImageFile(ImageWritePart::DataAndRecord, Img("open.mng"), data, memory, record);
            _exit(0);
        }
        close(inBox[1]);
        close(answer[0]);
        char box = 0;
        ASSERT_EQ(read(inBox[0], &box, 1), 1) << c.name;
        for (int answered = 0; answered < c.boxesBefore; ++answered) {
            ASSERT_EQ(write(answer[1], "y", 1), 1);
            ASSERT_EQ(read(inBox[0], &box, 1), 1) << c.name;
        }
        int pauses = 0;
        ImageRecord record = NewRecord(4, 8);
        ImageWriteOptions options;
        options.lockPause = [&pauses] { ++pauses; };
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, Img("other.mng"), Img("other.bin"),
                                 memory, record, kImageRecordSize, options),
                  ImageWriteResult::Written)
            << c.name;
        EXPECT_EQ(pauses, 0) << c.name;
        EXPECT_EQ(ReadBytes(Img("other.bin")), Sequence(8, 5)) << c.name;
        // The first save goes on once its boxes are answered.
        while (write(answer[1], "y", 1) == 1 && read(inBox[0], &box, 1) == 1) {
        }
        int status = 0;
        waitpid(first, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        close(inBox[0]);
        close(answer[1]);
        fs::remove(Img("other.bin"));
        fs::remove(Img("other.mng"));
    }
}

// The source is a memory its target may cut while it is written: bytes that cannot be read any
// more, or a source found cut once the data are written, leave both old files and say nothing
// (the caller names the memory).
TEST_F(ImageFileTest, ASourceCutWhileItIsWrittenLeavesBothOldFiles) {
    const std::string management = Img("pair.mng");
    const std::string data = Img("pair.bin");
    const ImageRecord oldRecord = NewRecord(0, 8);
    WriteRecord(management, oldRecord);
    WriteBytes(data, Bytes(8, 0x55));

    // Two pages, the second no longer readable: the system fails the write.
    const long page = ::sysconf(_SC_PAGESIZE);
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    ASSERT_EQ(
        ::mprotect(static_cast<char*>(mapped) + page, static_cast<std::size_t>(page), PROT_NONE),
        0);
    const std::span<const std::uint8_t> cutSource(static_cast<const std::uint8_t*>(mapped),
                                                  static_cast<std::size_t>(2 * page));
    struct Case {
        const char* name;
        std::span<const std::uint8_t> source;
        bool stillWhole;
    };
    const Bytes memory = Sequence(4096, 1);
    const Case cases[] = {
        {"bytes past the cut", cutSource, true},
        {"found cut afterwards", memory, false},
    };
    for (const Case& c : cases) {
        ui_.shown.clear();
        ImageRecord record = NewRecord(0, static_cast<std::uint32_t>(c.source.size()));
        ui_.answers = {true};
        ImageWriteOptions options;
        options.stillWhole = [&c] { return c.stillWhole; };
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, c.source, record,
                                 kImageRecordSize, options),
                  ImageWriteResult::SourceCut)
            << c.name;
        EXPECT_TRUE(Shown().empty()) << c.name;
        EXPECT_EQ(ReadBytes(data), Bytes(8, 0x55)) << c.name;
        EXPECT_EQ(DecodeImageRecord(ReadBytes(management)), oldRecord) << c.name;
        EXPECT_EQ(ImgEntries(), 2) << c.name;  // no temporary file is left behind
    }
    ::munmap(mapped, static_cast<std::size_t>(2 * page));
}

TEST_F(ImageFileTest, AFileOfThePairThatIsASymbolicLinkIsRefusedByName) {
    testing_support::TempFolder outside;
    const std::string victim = outside / "victim";
    const std::string management = Img("linked.mng");
    const std::string data = Img("linked.bin");
    const Bytes memory = Sequence(8, 1);
    for (const std::string& link : {data, management}) {
        fs::remove(data);
        fs::remove(management);
        WriteBytes(victim, Bytes(8, 0x55));
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
        ui_.shown.clear();
        ui_.answers = {true};
        ImageRecord record = NewRecord(0, 8);
        EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
                  ImageWriteResult::FileError);
        EXPECT_EQ(Shown(), std::vector<std::string>{
                               "ファイルがシンボリックリンクのため、書き込みを中止しました。\n(" +
                               link + ")"});
        EXPECT_EQ(ReadBytes(victim), Bytes(8, 0x55));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ImgEntries(), 1);  // the link alone: the other file of the pair is not made
    }
    EXPECT_NE(DebugLog().find(kWriteError), std::string::npos);
}

TEST_F(ImageFileTest, SizesAndPositionsOfAHostileRecordAreShownUnsigned) {
    const std::string path = Img("data.bin");
    WriteBytes(path, Sequence(16, 0));
    ImageRecord record = NewRecord(0, 0xFFFFFFF0u);
    record.PositionKind = kImageBytePosition;
    Bytes destination(16, 0);
    EXPECT_EQ(ReadImageFile(false, path, destination, 0xFFFFFFFE00000001ull, record, 0),
              ImageReadResult::NotRead);
    EXPECT_EQ(ReadImageFile(false, path, destination, 0, record, 0), ImageReadResult::Read);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_NE(Shown()[0].find("読み込み位置：18446744065119617025 (byte)"), std::string::npos);
    EXPECT_NE(Shown()[1].find("読み込みエリアサイズ　　　　　　：4294967280 (byte)\n"),
              std::string::npos);
    EXPECT_NE(Shown()[1].find("読み込みサイズ：16 (byte)"), std::string::npos);
}

TEST_F(ImageFileTest, RangeOutsideTheMemoryIsRefusedBeforeAnyFileIsTouched) {
    std::string management = Img("range.mng");
    std::string data = Img("range.bin");
    Bytes memory(16, 1);
    ImageRecord record = NewRecord(12, 8);
    EXPECT_EQ(WriteImageFile(ImageWritePart::DataAndRecord, management, data, memory, record),
              ImageWriteResult::FileError);
    EXPECT_EQ(Shown(), std::vector<std::string>{kWriteError});
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(management));
}

TEST_F(ImageFileTest, RecordOnlyLeavesTheDataFileAndWritesTheGivenBytes) {
    std::string management = Img("only.mng");
    std::string data = Img("only.bin");
    WriteBytes(data, Bytes(4, 0x55));
    ImageRecord record = NewRecord(0, 4);
    EXPECT_EQ(WriteImageFile(ImageWritePart::RecordOnly, management, data, {}, record, 100),
              ImageWriteResult::Written);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(ReadBytes(data), Bytes(4, 0x55));
    Bytes written = ReadBytes(management);
    ASSERT_EQ(written.size(), 100u);
    EXPECT_EQ(DecodeImageRecord(written).RangeSize, 4u);
    EXPECT_EQ(ImgEntries(), 2);  // no temporary file is left behind
}

}  // namespace
}  // namespace service
