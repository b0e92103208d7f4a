/*
 * Checks the codec for the shared-memory definition file. The file is a fixed-size image: a
 * header, then kDefinitionRecordCount records of kDefinitionRecordSize bytes each, holding
 * little-endian 32-bit numbers and fixed-width texts that end at a zero byte. RawImage writes
 * bytes straight at their offsets, so the decoder tests do not depend on the encoder. A round trip
 * then ties the encoder to the decoder. Further cases cover short and overlong images,
 * CountUsedRecords, and the encoder refusing a text with no room for its terminator.
 */
#include "service/shared_memory_definitions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace service {
namespace {

// A file image built byte by byte at the documented offsets, independent of the encoder.
class RawImage {
  public:
    // The image is zero-filled, so every field a test leaves alone decodes as zero or as an empty
    // text.
    explicit RawImage(std::size_t size = kDefinitionFileSize) : bytes_(size, std::byte{0}) {}

    // Writes the least significant byte first: 0x12345678 is stored as 78 56 34 12.
    void U32(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes_[offset + static_cast<std::size_t>(i)] =
                static_cast<std::byte>((value >> (8 * i)) & 0xFF);
        }
    }
    // Writes no terminator and does no bounds check. The text ends because the image is
    // zero-filled, or a test fills a whole field on purpose. offset + size must stay inside the
    // image.
    void Text(std::size_t offset, const std::string& text) {
        std::memcpy(bytes_.data() + offset, text.data(), text.size());
    }
    // Byte offset where record index starts, for example kDefinitionHeaderSize + 2 *
    // kDefinitionRecordSize for index 2.
    static std::size_t Record(int index) {
        return kDefinitionHeaderSize + static_cast<std::size_t>(index) * kDefinitionRecordSize;
    }
    std::vector<std::byte>& Bytes() { return bytes_; }

  private:
    std::vector<std::byte> bytes_;
};

// Gives every field of a record a non-default value derived from name, so a round trip can detect
// any field that is lost.
SharedMemDefinitionRecord MakeRecord(const std::string& name, std::uint32_t size) {
    SharedMemDefinitionRecord record;
    record.InUse = 1;
    record.MappingName = "Global\\" + name + "_SHM";
    record.PreferredAddress = 0x20000000;
    record.Size = size;
    record.MutexName = name + "_MTX";
    record.InitialiseFlag = 1;
    record.DisplayName = "表示" + name;
    record.DefName = name;
    return record;
}

// Header layout: NameMode at 0, SystemTitle at 68, ManualDocumentName at 196, fourteen 4-byte
// flags from 452, then the three site file names at 520, 584 and 712. The flag values differ and
// have their top byte set, so a swapped flag or the wrong byte order fails.
TEST(SharedMemDefinitionsTest, DecodesEveryFieldAtItsOffsetLittleEndian) {
    RawImage image;
    image.U32(0, 2);
    image.Text(68, "システム名称");
    image.Text(196, "操作マニュアル");
    for (int flag = 0; flag < 14; ++flag) {
        image.U32(452 + 4 * static_cast<std::size_t>(flag),
                  0x01000000u + static_cast<std::uint32_t>(flag));
    }
    image.Text(520, "サイト来歴管理.xls");
    image.Text(584, "sys.txt");
    image.Text(712, "site.ini");
    // Record layout: InUse at +0, MappingName at +4, PreferredAddress at +68, Size at +72,
    // MutexName at +76, InitialiseFlag at +140, DisplayName at +144, DefName at +208. Only record
    // 1 is filled, so records 0 and 255 must decode as defaults.
    const std::size_t r = RawImage::Record(1);
    image.U32(r + 0, 1);
    image.Text(r + 4, "MAP_B");
    image.U32(r + 68, 0x12345678);
    image.U32(r + 72, 0x00010203);
    image.Text(r + 76, "MTX_B");
    image.U32(r + 140, 9);
    image.Text(r + 144, "メモリＢ");
    image.Text(r + 208, "MEMB");

    SharedMemDefinitionHeader header;
    SharedMemDefinitionRecords records;
    DecodeSharedMemDefinitions(image.Bytes(), header, records);

    EXPECT_EQ(header.NameMode, 2u);
    EXPECT_EQ(header.SystemTitle, "システム名称");
    EXPECT_EQ(header.ManualDocumentName, "操作マニュアル");
    const std::uint32_t flags[] = {
        header.ShowSystemManagement, header.ShowSequence,       header.ShowUpdate,
        header.ShowImageData,        header.ShowRadixSelect,    header.ShowEndian,
        header.ShowSiteName,         header.ShowMemorySelect,   header.ShowAllocationFile,
        header.ShowDefinitionSelect, header.ShowDefinitionName, header.ShowPageButtons,
        header.ShowCsvXlsButtons,    header.ShowStepExecution};
    for (std::uint32_t i = 0; i < 14; ++i) {
        EXPECT_EQ(flags[i], 0x01000000u + i) << "flag " << i;
    }
    EXPECT_EQ(header.SiteHistoryWorkbookName, "サイト来歴管理.xls");
    EXPECT_EQ(header.SiteSysFileName, "sys.txt");
    EXPECT_EQ(header.SiteIniFileName, "site.ini");

    const SharedMemDefinitionRecord& b = records[1];
    EXPECT_EQ(b.InUse, 1u);
    EXPECT_EQ(b.MappingName, "MAP_B");
    EXPECT_EQ(b.PreferredAddress, 0x12345678u);
    EXPECT_EQ(b.Size, 0x00010203u);
    EXPECT_EQ(b.MutexName, "MTX_B");
    EXPECT_EQ(b.InitialiseFlag, 9u);
    EXPECT_EQ(b.DisplayName, "メモリＢ");
    EXPECT_EQ(b.DefName, "MEMB");
    EXPECT_EQ(records[0], SharedMemDefinitionRecord{});
    EXPECT_EQ(records[255], SharedMemDefinitionRecord{});
}

// Each text field is filled to its last byte with a non-zero byte, and non-zero numbers follow
// right after. The decoder keeps at most width - 1 bytes of each, so 128 'T' becomes 127.
TEST(SharedMemDefinitionsTest, UnterminatedTextsStopAtTheirFieldsLastByte) {
    RawImage image;
    const std::size_t r = RawImage::Record(0);
    // Every byte of every text field set: no field may run into the next one.
    image.Text(68, std::string(128, 'T'));
    image.Text(196, std::string(256, 'M'));
    // The three site names sit next to each other (64, 128 and 192 bytes), so a single write fills
    // all three fields to their ends.
    image.Text(520, std::string(64, 'H') + std::string(128, 'S') + std::string(192, 'I'));
    image.Text(r + 4, std::string(64, 'A'));
    image.U32(r + 68, 0x42424242);
    image.Text(r + 76, std::string(64, 'X'));
    image.Text(r + 144, std::string(64, 'D') + std::string(64, 'F'));
    // A non-zero InUse at the start of record 1 sits right after record 0's DefName, so that name
    // must also stop inside its own field.
    image.U32(RawImage::Record(1), 0x43434343);

    SharedMemDefinitionHeader header;
    SharedMemDefinitionRecords records;
    DecodeSharedMemDefinitions(image.Bytes(), header, records);
    EXPECT_EQ(header.SystemTitle, std::string(127, 'T'));
    EXPECT_EQ(header.ManualDocumentName, std::string(255, 'M'));
    EXPECT_EQ(header.SiteHistoryWorkbookName, std::string(63, 'H'));
    EXPECT_EQ(header.SiteSysFileName, std::string(127, 'S'));
    EXPECT_EQ(header.SiteIniFileName, std::string(191, 'I'));
    EXPECT_EQ(records[0].MappingName, std::string(63, 'A'));
    EXPECT_EQ(records[0].MutexName, std::string(63, 'X'));
    EXPECT_EQ(records[0].DisplayName, std::string(63, 'D'));
    EXPECT_EQ(records[0].DefName, std::string(63, 'F'));
}

// Three image sizes: exactly three records, three records plus a partial 100 bytes, and a full
// file followed by 500 bytes of 0xFF. Records with no data behind them decode as defaults, and
// bytes past kDefinitionFileSize are ignored.
TEST(SharedMemDefinitionsTest, ShortFileReadsAsZeroPaddedAndExtraBytesAreIgnored) {
    for (std::size_t size :
         {kDefinitionHeaderSize + 3 * kDefinitionRecordSize,
          kDefinitionHeaderSize + 3 * kDefinitionRecordSize + 100, kDefinitionFileSize + 500}) {
        RawImage image(size);
        for (int i = 0; i < 3; ++i) {
            image.U32(RawImage::Record(i), 1);
            image.U32(RawImage::Record(i) + 72, 100u + static_cast<std::uint32_t>(i));
        }
        if (size > kDefinitionFileSize) {
            std::memset(image.Bytes().data() + kDefinitionFileSize, 0xFF, 500);
        }
        SharedMemDefinitionHeader header;
        SharedMemDefinitionRecords records;
        // The decoder must overwrite every record, not only those the image holds, so this earlier
        // value has to be gone afterwards.
        records[200].InUse = 7;  // stale values are replaced
        DecodeSharedMemDefinitions(image.Bytes(), header, records);
        EXPECT_EQ(CountUsedRecords(records), 3) << size;
        EXPECT_EQ(records[2].Size, 102u);
        for (std::size_t i = 3; i < kDefinitionRecordCount; ++i) {
            ASSERT_EQ(records[i], SharedMemDefinitionRecord{}) << size << " record " << i;
        }
    }
}

// Counting stops at the first record whose InUse is 0. Any non-zero value counts, such as 5. Here
// records 0 and 1 count, record 2 ends the count, and record 3 is never reached.
TEST(SharedMemDefinitionsTest, UsedRecordsEndAtTheFirstUnusedOne) {
    SharedMemDefinitionRecords records;
    EXPECT_EQ(CountUsedRecords(records), 0);
    records[0].InUse = 1;
    records[1].InUse = 5;
    records[3].InUse = 1;
    EXPECT_EQ(CountUsedRecords(records), 2);
    for (auto& record : records) record.InUse = 1;
    EXPECT_EQ(CountUsedRecords(records), 256);
}

// The round trip uses the longest texts allowed (255, 191 and 63 bytes), a Size of 0xFFFFFFFF and
// the last record, so every edge comes back unchanged.
TEST(SharedMemDefinitionsTest, EncoderWritesWhatTheDecoderReads) {
    SharedMemDefinitionHeader header;
    header.NameMode = 2;
    header.SystemTitle = "デモシステム";
    header.ManualDocumentName = std::string(255, 'm');
    header.ShowSequence = 1;
    header.ShowStepExecution = 3;
    header.SiteHistoryWorkbookName = "来歴.xls";
    header.SiteIniFileName = std::string(191, 'i');
    SharedMemDefinitionRecords records;
    records[0] = MakeRecord("A", 4096);
    records[1] = MakeRecord("B", 0xFFFFFFFF);
    records[255] = MakeRecord("Z", 1);
    records[255].DefName = std::string(63, 'z');

    std::string error;
    const std::vector<std::byte> image = EncodeSharedMemDefinitions(header, records, &error);
    // The error text is printed if the image comes back with the wrong size, for instance empty
    // after a refusal.
    ASSERT_EQ(image.size(), kDefinitionFileSize) << error;
    // Spot checks against the layout itself.
    EXPECT_EQ(image[0], std::byte{2});
    EXPECT_EQ(image[RawImage::Record(1) + 72 + 3], std::byte{0xFF});
    EXPECT_EQ(image[RawImage::Record(255) + 208], std::byte{'z'});

    SharedMemDefinitionHeader decodedHeader;
    SharedMemDefinitionRecords decodedRecords;
    DecodeSharedMemDefinitions(image, decodedHeader, decodedRecords);
    EXPECT_EQ(decodedHeader, header);
    EXPECT_EQ(decodedRecords, records);
}

// Every text must leave room for its terminator, so 64 characters in the 64-byte DisplayName are
// refused. The result is empty and the error names the record counted from 1 (index 4 is "record
// 5") and the field.
TEST(SharedMemDefinitionsTest, EncoderRefusesATextThatFillsItsWholeField) {
    SharedMemDefinitionHeader header;
    SharedMemDefinitionRecords records;
    records[4] = MakeRecord("E", 16);
    records[4].DisplayName = std::string(64, 'd');
    std::string error;
    EXPECT_TRUE(EncodeSharedMemDefinitions(header, records, &error).empty());
    EXPECT_NE(error.find("record 5"), std::string::npos) << error;
    EXPECT_NE(error.find("DisplayName"), std::string::npos) << error;

    // Once the record is valid again, a 128-character SystemTitle in its 128-byte field is refused
    // the same way.
    records[4].DisplayName.pop_back();
    header.SystemTitle = std::string(128, 't');
    error.clear();
    EXPECT_TRUE(EncodeSharedMemDefinitions(header, records, &error).empty());
    EXPECT_NE(error.find("SystemTitle"), std::string::npos) << error;
}

}  // namespace
}  // namespace service
