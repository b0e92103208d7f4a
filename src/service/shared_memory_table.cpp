/*
 * Keeps the console's shared memories in one table indexed by definition-record slot.
 * LoadSharedMemDefinitions fills the process-wide DefinitionHeader and DefinitionRecords, which
 * must happen before CreateAll, because every lookup and open walks only the used records of that
 * copy. Create builds one CSharedMem_Class per slot, opens it writable and keeps its view in
 * Views. When it fails, it reports the detail and empties the slot again. Objects and Views stay
 * paired: a slot's view is null whenever its object is absent, and the name lookups rely on that.
 */
#include "service/shared_memory_table.h"

#include <cstdio>
#include <new>

#include "platform/cp932.h"
#include "platform/numbers.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"

namespace service {

std::string MakeNumberedLabel(int number, const std::string& text) {
    char prefix[32];
    // %03d is only a minimum width: 7 gives "【007】" and 1234 gives "【1234】". The 32-byte buffer
    // holds even the widest int.
    std::snprintf(prefix, sizeof prefix, "【%03d】", number);
    return prefix + text;
}

std::string AttachFailureDetail(const std::string& displayName, const CSharedMem_Class& memory,
                                std::uint32_t preferredAddress) {
    using platform::Format;
    using platform::SharedMemoryResult;
    const std::string memoryText = Format("共有メモリ【%s】(マッピング名称 %s)",
                                          displayName.c_str(), memory.MappingName.c_str());
    const std::string definedSize = Format("定義サイズ %u バイト", memory.Size);
    // Open refuses a zero size before it maps anything, so LastMapResult would still hold its
    // initial Failed. Size is therefore tested first.
    if (memory.Size == 0) {
        return memoryText + "の" + definedSize + "では、アタッチできません。";
    }
    switch (memory.LastMapResult()) {
        case SharedMemoryResult::TooSmall: {
            // The object's real size is queried anew; when it cannot be learned, the text says
            // "不明" instead of a number.
            const std::optional<std::uint64_t> actual =
                platform::SharedMemoryObjectSize(memory.MappingName);
            const std::string actualText =
                actual ? platform::FormatUnsignedDecimal64(*actual) + " バイト" : "不明";
            return memoryText + "のサイズ " + actualText + "が" + definedSize +
                   "より小さいため、アタッチできません。";
        }
        case SharedMemoryResult::AddressTaken:
            return memoryText + "の指定アドレス " + Format("0x%08X", preferredAddress) +
                   "は使用中のため、アタッチできません。(" + definedSize + ")";
        case SharedMemoryResult::InvalidName:
            return memoryText + "は、名前が空か '/' を含むため、開けません。(" + definedSize + ")";
        case SharedMemoryResult::NotSharedMemory:
            return memoryText +
                   "の名前には共有メモリでないもの(FIFO、ソケット、フォルダ、リンクなど)がある"
                   "ため、開けません。(" +
                   definedSize + ")";
        // Open only reaches the mutex after MapFile succeeded, so with these results the mapping
        // was fine and the mutex failed.
        case SharedMemoryResult::Opened:
        case SharedMemoryResult::Created:
            // The memory was mapped; its mutex was what failed.
            return memoryText + "のミューテックス【" + memory.MutexName + "】を開けません。(" +
                   definedSize + ")";
        // These results have no specific wording and share the generic "cannot open or create"
        // message below.
        case SharedMemoryResult::AlreadyOpen:
        case SharedMemoryResult::InvalidSize:
        case SharedMemoryResult::Failed:
            break;
    }
    return memoryText + "を開くことも作ることもできません。(" + definedSize + ")";
}

}  // namespace service

using service::DefinitionHeader;
using service::DefinitionRecords;

namespace {

constexpr int kSlotTakenMessage = 3;
constexpr int kNoObjectMessage = 4;
constexpr int kCannotOpenMessage = 5;

// Message 5 and why, in the debug log and on standard error, one line each. No box: a console
// started unattended must reach its window (and its red banner) without anyone pressing OK.
void ReportAttachFailure(const std::string& detail) {
    const std::string line =
        std::string(service::GetMessageByCode(kCannotOpenMessage)) + " " + detail;
    service::WriteDebugLog(service::kOskerdChannel, line.c_str());
    // The log line is built in CP932; only the copy written to standard error is converted to
    // UTF-8. The flush writes it out at once.
    std::fprintf(stderr, "zorvek: %s\n", platform::cp932::ToUtf8(line).c_str());
    std::fflush(stderr);
}

// Valid slots are 0 through 255, one per definition record.
bool IsRecordIndex(int index) {
    return index >= 0 && index < static_cast<int>(service::kDefinitionRecordCount);
}

}  // namespace

CSharedMem_Table::~CSharedMem_Table() { CloseAll(); }

int CSharedMem_Table::LoadSharedMemDefinitions(const std::string& path) {
    // The buffer is zeroed and sized to the full file first, so a short file decodes with its
    // missing tail as zeros.
    std::vector<std::byte> image(service::kDefinitionFileSize, std::byte{0});
    if (service::ReadFileToBuffer(path, image, service::kDefinitionFileSize) == 0) {
        // On a read failure nothing is decoded, so the process-wide copy keeps whatever it held
        // before.
        return 0;
    }
    service::DecodeSharedMemDefinitions(image, DefinitionHeader, DefinitionRecords);
    return 1;
}

int CSharedMem_Table::CreateAll() {
    // The batch object lives across the whole loop, so it spans every Create call.
    const platform::SharedMemoryBatch batch;
    const int used = service::UsedDefinitionRecordCount();
    for (int i = 0; i < used; ++i) {
        const service::SharedMemDefinitionRecord& record =
            DefinitionRecords[static_cast<std::size_t>(i)];
        if (Create(static_cast<int>(DefinitionHeader.NameMode), i, record.MappingName, record.Size,
                   record.MutexName) == 0) {
            // Stops at the first failure. Earlier slots stay open, so a later CloseAll or the
            // destructor must release them.
            return 0;
        }
    }
    return 1;
}

int CSharedMem_Table::Create(int nameMode, int recordIndex, const std::string& mappingName,
                             std::uint32_t size, const std::string& mutexName) {
    if (!IsRecordIndex(recordIndex)) {
        return 0;
    }
    const auto slot = static_cast<std::size_t>(recordIndex);
    // An occupied slot is never replaced, so an open object and its view are not lost.
    if (Objects[slot]) {
        service::LogMessage(kSlotTakenMessage);
        return 0;
    }
    Objects[slot].reset(new (std::nothrow) CSharedMem_Class(mappingName, mutexName, size));
    if (!Objects[slot]) {
        service::LogMessage(kNoObjectMessage);
        return 0;
    }
    // A memory this process creates starts zeroed; one the target system holds keeps its data.
    Views[slot] = Objects[slot]->Open(nameMode, DefinitionRecords[slot].PreferredAddress, 1);
    if (Views[slot] == nullptr) {
        ReportAttachFailure(service::AttachFailureDetail(DefinitionRecords[slot].DisplayName,
                                                         *Objects[slot],
                                                         DefinitionRecords[slot].PreferredAddress));
        // Dropping the object keeps the slot empty. Views[slot] is already null from the failed
        // Open.
        Objects[slot].reset();
        return 0;
    }
    return 1;
}

void CSharedMem_Table::CloseAll() {
    const platform::SharedMemoryBatch batch;
    for (std::size_t slot = 0; slot < Objects.size(); ++slot) {
        if (Objects[slot]) {
            Objects[slot]->Close();
            Objects[slot].reset();
            // A view address is not kept past its object: nothing may reach an unmapped view.
            Views[slot] = nullptr;
        }
    }
}

service::SharedMemMatch CSharedMem_Table::FindEx(const std::string& name) const {
    service::SharedMemMatch match;
    match.OtherName = name;
    const int used = service::UsedDefinitionRecordCount();
    for (int i = 0; i < used; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const service::SharedMemDefinitionRecord& record = DefinitionRecords[slot];
        // Within one record the display name is tested before the def name, and the first matching
        // record in order wins.
        if (record.DisplayName == name) {
            match.OtherName = record.DefName;
        } else if (record.DefName == name) {
            match.OtherName = record.DisplayName;
        } else {
            continue;
        }
        match.RecordIndex = i;
        match.RecordNumber = i + 1;
        match.Size = record.Size;
        // Gives a view only while an object exists in the slot.
        match.View = Objects[slot] ? Views[slot] : nullptr;
        break;
    }
    return match;
}

void* CSharedMem_Table::Find(const std::string& name, std::uint32_t* size, std::string* otherName,
                             int* recordNumber) const {
    service::SharedMemMatch match = FindEx(name);
    if (size != nullptr) {
        *size = match.Size;
    }
    if (otherName != nullptr) {
        *otherName = std::move(match.OtherName);
    }
    // recordNumber keeps its old value when nothing matched, while size is always written (0 when
    // not found).
    if (recordNumber != nullptr && match.Found()) {
        *recordNumber = match.RecordNumber;
    }
    return match.View;
}

void CSharedMem_Table::GetNumberedNameByDefName(const std::string& defName,
                                                std::string& result) const {
    const int used = service::UsedDefinitionRecordCount();
    for (int i = 0; i < used; ++i) {
        const service::SharedMemDefinitionRecord& record =
            DefinitionRecords[static_cast<std::size_t>(i)];
        // Only the first record with that def name counts. Without a match, result is left as it
        // was.
        if (record.DefName == defName) {
            result = service::MakeNumberedLabel(i + 1, record.DisplayName);
            return;
        }
    }
}

std::vector<std::string> CSharedMem_Table::NumberedLabels() const {
    std::vector<std::string> labels;
    const int used = service::UsedDefinitionRecordCount();
    for (int i = 0; i < used; ++i) {
        labels.push_back(service::MakeNumberedLabel(
            i + 1, DefinitionRecords[static_cast<std::size_t>(i)].DisplayName));
    }
    return labels;
}

void CSharedMem_Table::FillSharedMemCombo(int recordIndex,
                                          service::NumberedListTarget& list) const {
    list.Clear();
    const std::vector<std::string> labels = NumberedLabels();
    for (const std::string& label : labels) {
        list.Add(label);
    }
    // An index beyond the used records, for example 10 with 4 labels, selects nothing (-1).
    const bool listed = recordIndex >= 0 && recordIndex < static_cast<int>(labels.size());
    list.Select(listed ? recordIndex : -1);
}
