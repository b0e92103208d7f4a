#pragma once
// The site's shared-memory definition file "SharedMem_Define.dat": a 904-byte
// header and 256 records of 272 bytes, little endian, texts in CP932 in fixed
// zero-terminated fields. Decoded and encoded field by field at fixed offsets.
// The console only reads the file; the encoder serves the writer tool and tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace service {

inline constexpr std::size_t kDefinitionHeaderSize = 904;
inline constexpr std::size_t kDefinitionRecordSize = 272;
inline constexpr std::size_t kDefinitionRecordCount = 256;
inline constexpr std::size_t kDefinitionFileSize =
    kDefinitionHeaderSize + kDefinitionRecordCount * kDefinitionRecordSize;  // 70,536
inline constexpr const char* kDefinitionFileName = "SharedMem_Define.dat";

// Byte sizes of the text fields; a field of n bytes holds at most n - 1 bytes of text.
inline constexpr std::size_t kSystemTitleField = 128;
inline constexpr std::size_t kManualDocumentNameField = 256;
inline constexpr std::size_t kSiteHistoryWorkbookNameField = 64;
inline constexpr std::size_t kSiteSysFileNameField = 128;
inline constexpr std::size_t kSiteIniFileNameField = 192;
inline constexpr std::size_t kRecordNameField = 64;

struct SharedMemDefinitionHeader {
    std::uint32_t NameMode = 0;  // 2: wide-character object names; both give the same names here
    std::string SystemTitle;
    std::string ManualDocumentName;
    // Show flags: a group of the main window is hidden when its flag is not exactly 1.
    std::uint32_t ShowSystemManagement = 0;
    std::uint32_t ShowSequence = 0;
    std::uint32_t ShowUpdate = 0;
    std::uint32_t ShowImageData = 0;
    std::uint32_t ShowRadixSelect = 0;
    std::uint32_t ShowEndian = 0;
    std::uint32_t ShowSiteName = 0;
    std::uint32_t ShowMemorySelect = 0;
    std::uint32_t ShowAllocationFile = 0;
    std::uint32_t ShowDefinitionSelect = 0;
    std::uint32_t ShowDefinitionName = 0;
    std::uint32_t ShowPageButtons = 0;
    std::uint32_t ShowCsvXlsButtons = 0;
    std::uint32_t ShowStepExecution = 0;  // non-zero shows the runner's step-execution box
    std::string SiteHistoryWorkbookName;
    std::string SiteSysFileName;
    std::string SiteIniFileName;

    bool operator==(const SharedMemDefinitionHeader&) const = default;
};

struct SharedMemDefinitionRecord {
    std::uint32_t InUse = 0;  // 0 ends the table of used records
    std::string MappingName;
    std::uint32_t PreferredAddress = 0;  // 0: anywhere
    std::uint32_t Size = 0;
    std::string MutexName;
    std::uint32_t InitialiseFlag = 0;
    std::string DisplayName;  // as the user and the site INI file name the memory
    std::string DefName;      // as sequence "def" statements name it

    bool operator==(const SharedMemDefinitionRecord&) const = default;
};

using SharedMemDefinitionRecords = std::array<SharedMemDefinitionRecord, kDefinitionRecordCount>;

// Decodes a file image. Bytes missing at the end read as zero, bytes past 70,536 are ignored.
// Every text stops at its field's first zero byte and at its field's size less one.
void DecodeSharedMemDefinitions(std::span<const std::byte> bytes, SharedMemDefinitionHeader& header,
                                SharedMemDefinitionRecords& records);

// Encodes a whole file image of 70,536 bytes; reserved bytes are zero. Returns an empty
// vector and sets *error when a text does not fit its field (at most size - 1 bytes).
std::vector<std::byte> EncodeSharedMemDefinitions(const SharedMemDefinitionHeader& header,
                                                  const SharedMemDefinitionRecords& records,
                                                  std::string* error = nullptr);

// Number of used records: those before the first record whose InUse is 0.
int CountUsedRecords(const SharedMemDefinitionRecords& records);

// The process-wide copy of the definition file: zero until loaded, loaded once at start-up
// (CSharedMem_Table::LoadSharedMemDefinitions), read by every window.
extern SharedMemDefinitionHeader DefinitionHeader;
extern SharedMemDefinitionRecords DefinitionRecords;

// Number of used records of the process-wide copy.
int UsedDefinitionRecordCount();
// Sets the process-wide copy back to zero (for tests).
void ClearSharedMemDefinitions();

}  // namespace service
