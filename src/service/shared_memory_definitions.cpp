/*
 * Converts the shared memory definition file between its fixed byte layout and the header and
 * record structures, and holds the global copies DefinitionHeader and DefinitionRecords. Decoding
 * copies the input into a zeroed full-size image and reads each field at its offset. Encoding
 * fills a zeroed image the same way and returns nothing when any text is too long for its field.
 * Numbers are 32-bit little-endian; texts are zero-terminated, and the last byte of a field is
 * never part of the text.
 */
#include "service/shared_memory_definitions.h"

#include <algorithm>
#include <cstring>

namespace service {

// Process-wide state, read by UsedDefinitionRecordCount and reset by ClearSharedMemDefinitions.
SharedMemDefinitionHeader DefinitionHeader;
SharedMemDefinitionRecords DefinitionRecords;

namespace {

// Field offsets within the header.
constexpr std::size_t kNameModeOffset = 0;
// The title starts 128 bytes before the manual document name, and the manual document name starts
// 256 bytes before the first show flag.
constexpr std::size_t kSystemTitleOffset = 68;
constexpr std::size_t kManualDocumentNameOffset = 196;
constexpr std::size_t kFirstShowFlagOffset = 452;
// The 14 show flags end at 508, so bytes 508 to 519 are never read, and they stay zero on write.
constexpr std::size_t kSiteHistoryWorkbookNameOffset = 520;
constexpr std::size_t kSiteSysFileNameOffset = 584;
constexpr std::size_t kSiteIniFileNameOffset = 712;

// Field offsets within a record.
constexpr std::size_t kInUseOffset = 0;
// Every record text field is read with kRecordNameField, and the offsets leave 64 bytes for each
// (4 to 68, 76 to 140, 144 to 208).
constexpr std::size_t kMappingNameOffset = 4;
constexpr std::size_t kPreferredAddressOffset = 68;
constexpr std::size_t kSizeOffset = 72;
constexpr std::size_t kMutexNameOffset = 76;
constexpr std::size_t kInitialiseFlagOffset = 140;
constexpr std::size_t kDisplayNameOffset = 144;
constexpr std::size_t kDefNameOffset = 208;

// The show flags, one u32 each from offset 452 on, in file order.
template <typename Header>
auto ShowFlags(Header& header) {
    // One template serves both directions. With a const header the array holds const pointers for
    // EncodeHeader; otherwise it holds writable ones for DecodeHeader. The order here is the file
    // order, so moving an entry moves a flag's position in the file.
    return std::array{
        &header.ShowSystemManagement, &header.ShowSequence,       &header.ShowUpdate,
        &header.ShowImageData,        &header.ShowRadixSelect,    &header.ShowEndian,
        &header.ShowSiteName,         &header.ShowMemorySelect,   &header.ShowAllocationFile,
        &header.ShowDefinitionSelect, &header.ShowDefinitionName, &header.ShowPageButtons,
        &header.ShowCsvXlsButtons,    &header.ShowStepExecution};
}

std::uint32_t ReadU32(std::span<const std::byte> block, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Little-endian, so the bytes 01 02 00 00 read as 0x201, which is 513.
        value |= static_cast<std::uint32_t>(block[offset + i]) << (8 * i);
    }
    return value;
}

// The text of a fixed field: up to its first zero byte, at most size - 1 bytes.
std::string ReadText(std::span<const std::byte> block, std::size_t offset, std::size_t size) {
    // size - 1 keeps the field's last byte out, so a 64-byte field gives at most 63 bytes, even
    // when it has no zero byte.
    std::span<const std::byte> field = block.subspan(offset, size - 1);
    auto end = std::find(field.begin(), field.end(), std::byte{0});
    return std::string(reinterpret_cast<const char*>(field.data()),
                       static_cast<std::size_t>(end - field.begin()));
}

void WriteU32(std::span<std::byte> block, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        block[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

class FieldWriter {
  public:
    explicit FieldWriter(std::string* error) : error_(error) {}

    void Text(std::span<std::byte> block, std::size_t offset, std::size_t size,
              const std::string& text, const char* name) {
        // The limit is size - 1 so that the byte after the text keeps the zero of the zeroed image
        // and ends the text.
        if (text.size() > size - 1) {
            Fail(std::string(name) + " holds " + std::to_string(text.size()) +
                 " bytes; its field takes at most " + std::to_string(size - 1));
            // A too-long text writes nothing. Later fields are still written, but only the first
            // failure's message is kept.
            return;
        }
        std::memcpy(block.data() + offset, text.data(), text.size());
    }
    bool Failed() const { return failed_; }

  private:
    void Fail(const std::string& message) {
        // Only the first failure sets the message; with a null error the writer is still marked
        // failed.
        if (!failed_ && error_ != nullptr) {
            *error_ = message;
        }
        failed_ = true;
    }
    std::string* error_;
    bool failed_ = false;
};

void DecodeHeader(std::span<const std::byte> block, SharedMemDefinitionHeader& header) {
    header.NameMode = ReadU32(block, kNameModeOffset);
    header.SystemTitle = ReadText(block, kSystemTitleOffset, kSystemTitleField);
    header.ManualDocumentName =
        ReadText(block, kManualDocumentNameOffset, kManualDocumentNameField);
    std::size_t offset = kFirstShowFlagOffset;
    for (std::uint32_t* flag : ShowFlags(header)) {
        *flag = ReadU32(block, offset);
        offset += 4;
    }
    header.SiteHistoryWorkbookName =
        ReadText(block, kSiteHistoryWorkbookNameOffset, kSiteHistoryWorkbookNameField);
    header.SiteSysFileName = ReadText(block, kSiteSysFileNameOffset, kSiteSysFileNameField);
    header.SiteIniFileName = ReadText(block, kSiteIniFileNameOffset, kSiteIniFileNameField);
}

void DecodeRecord(std::span<const std::byte> block, SharedMemDefinitionRecord& record) {
    record.InUse = ReadU32(block, kInUseOffset);
    record.MappingName = ReadText(block, kMappingNameOffset, kRecordNameField);
    record.PreferredAddress = ReadU32(block, kPreferredAddressOffset);
    record.Size = ReadU32(block, kSizeOffset);
    record.MutexName = ReadText(block, kMutexNameOffset, kRecordNameField);
    record.InitialiseFlag = ReadU32(block, kInitialiseFlagOffset);
    record.DisplayName = ReadText(block, kDisplayNameOffset, kRecordNameField);
    record.DefName = ReadText(block, kDefNameOffset, kRecordNameField);
}

void EncodeHeader(const SharedMemDefinitionHeader& header, std::span<std::byte> block,
                  FieldWriter& writer) {
    WriteU32(block, kNameModeOffset, header.NameMode);
    writer.Text(block, kSystemTitleOffset, kSystemTitleField, header.SystemTitle, "SystemTitle");
    writer.Text(block, kManualDocumentNameOffset, kManualDocumentNameField,
                header.ManualDocumentName, "ManualDocumentName");
    std::size_t offset = kFirstShowFlagOffset;
    for (const std::uint32_t* flag : ShowFlags(header)) {
        WriteU32(block, offset, *flag);
        offset += 4;
    }
    writer.Text(block, kSiteHistoryWorkbookNameOffset, kSiteHistoryWorkbookNameField,
                header.SiteHistoryWorkbookName, "SiteHistoryWorkbookName");
    writer.Text(block, kSiteSysFileNameOffset, kSiteSysFileNameField, header.SiteSysFileName,
                "SiteSysFileName");
    writer.Text(block, kSiteIniFileNameOffset, kSiteIniFileNameField, header.SiteIniFileName,
                "SiteIniFileName");
}

void EncodeRecord(const SharedMemDefinitionRecord& record, std::span<std::byte> block,
                  FieldWriter& writer) {
    WriteU32(block, kInUseOffset, record.InUse);
    writer.Text(block, kMappingNameOffset, kRecordNameField, record.MappingName, "MappingName");
    WriteU32(block, kPreferredAddressOffset, record.PreferredAddress);
    WriteU32(block, kSizeOffset, record.Size);
    writer.Text(block, kMutexNameOffset, kRecordNameField, record.MutexName, "MutexName");
    WriteU32(block, kInitialiseFlagOffset, record.InitialiseFlag);
    writer.Text(block, kDisplayNameOffset, kRecordNameField, record.DisplayName, "DisplayName");
    writer.Text(block, kDefNameOffset, kRecordNameField, record.DefName, "DefName");
}

std::size_t RecordOffset(std::size_t index) {
    // Records follow the header back to back, with record 0 at kDefinitionHeaderSize.
    return kDefinitionHeaderSize + index * kDefinitionRecordSize;
}

}  // namespace

void DecodeSharedMemDefinitions(std::span<const std::byte> bytes, SharedMemDefinitionHeader& header,
                                SharedMemDefinitionRecords& records) {
    // Work on a zeroed whole-file image so that a short file reads as zero-padded.
    std::vector<std::byte> image(kDefinitionFileSize, std::byte{0});
    // Input longer than the file size is cut. Shorter input leaves the rest zero, so absent fields
    // read as 0 or empty.
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    const std::span<const std::byte> all(image);
    DecodeHeader(all.subspan(0, kDefinitionHeaderSize), header);
    // All kDefinitionRecordCount records are decoded, whether in use or not.
    for (std::size_t i = 0; i < kDefinitionRecordCount; ++i) {
        DecodeRecord(all.subspan(RecordOffset(i), kDefinitionRecordSize), records[i]);
    }
}

std::vector<std::byte> EncodeSharedMemDefinitions(const SharedMemDefinitionHeader& header,
                                                  const SharedMemDefinitionRecords& records,
                                                  std::string* error) {
    std::vector<std::byte> image(kDefinitionFileSize, std::byte{0});
    const std::span<std::byte> all(image);
    FieldWriter writer(error);
    EncodeHeader(header, all.subspan(0, kDefinitionHeaderSize), writer);
    // Stops after the first record that fails. After a header failure, no record is encoded at
    // all.
    for (std::size_t i = 0; i < kDefinitionRecordCount && !writer.Failed(); ++i) {
        EncodeRecord(records[i], all.subspan(RecordOffset(i), kDefinitionRecordSize), writer);
        // Puts a 1-based record number before the first failure's message, e.g. "record 3:
        // MutexName holds ...". This runs at most once, since the loop then stops.
        if (writer.Failed() && error != nullptr) {
            *error = "record " + std::to_string(i + 1) + ": " + *error;
        }
    }
    if (writer.Failed()) {
        // On failure the caller gets an empty vector, never a partly filled image.
        return {};
    }
    return image;
}

int CountUsedRecords(const SharedMemDefinitionRecords& records) {
    // Counts only the leading in-use records: InUse values 1, 1, 0, 1 give 2, and an array with
    // every record in use gives its full size.
    auto firstUnused =
        std::find_if(records.begin(), records.end(),
                     [](const SharedMemDefinitionRecord& r) { return r.InUse == 0; });
    return static_cast<int>(firstUnused - records.begin());
}

int UsedDefinitionRecordCount() { return CountUsedRecords(DefinitionRecords); }

void ClearSharedMemDefinitions() {
    // Both globals go back to default-constructed values.
    DefinitionHeader = SharedMemDefinitionHeader{};
    DefinitionRecords = SharedMemDefinitionRecords{};
}

}  // namespace service
