/*
 * Loads a shared memory image into a shared memory. InspectImage reads the listed entry's
 * management file, checks its image mask and finds the memory it names. ImageLoadDialogModel keeps
 * that inspection, the message to show and the shown and chosen records, and Confirm checks
 * everything again to build an ImageLoadChoice. LoadImage then takes one of two paths on
 * HasManagementFile. With a management file, the record's range goes to its relative address.
 * Without one, the whole data file goes to the chosen memory from offset 0. A MemoryWatch around
 * each read lets a memory that a target shrank meanwhile be reported instead of overrun.
 */
#include "console/engine/images/image_load.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/memory_guard.h"
#include "platform/numbers.h"
#include "service/shared_memory_table.h"
#include "service/user_interface.h"

namespace console {
namespace {

using Outcome = ImageInspection::Outcome;

// Inspect shows this for a record without the image mask; Confirm refuses with kMaskMismatch
// instead.
constexpr const char* kNotAnImage =
    "指定したファイルは、共有メモリイメージファイルではありません。";
constexpr const char* kMaskMismatch =
    "指定したファイルは、共有メモリイメージファイルではありません。(マスクパターン不一致)";
// For a management record whose named memory is not usable. kNoMemoryChosen is for a load without
// a management file when no defined memory is chosen.
constexpr const char* kMemoryNotDefined = "指定したファイルの共有メモリは存在しません。";
constexpr const char* kNoMemoryChosen = "読み込み先の共有メモリを選択してください。";

void Show(const std::string& text) {
    service::Ui().ShowMessage(text, service::MessageIcon::Exclamation);
}

// Eight lower-case digits; Decimal32 right-aligns in ten columns, so 4096 becomes six spaces and
// "4096".
std::string Hex32(std::uint32_t value) { return platform::Format("0x%08x", value); }
std::string Decimal32(std::uint32_t value) { return platform::Format("%10u", value); }

std::string MemoryNotOpen(const MemoryRef& memory) {
    return platform::Format("指定した共有メモリは存在しません。\n共有メモリ名称：%s",
                            memory.DisplayName.c_str());
}

// Reading into a memory starts at the range's relative address, which must lie inside it.
std::string RelativeAddressBeyondMemory(std::uint32_t relativeAddress, std::uint32_t size) {
    return platform::Format(
        "共有メモリイメージの相対アドレス(%u)が共有メモリサイズ(%u)以上のため、"
        "読み込みできません。",
        relativeAddress, size);
}

// Bytes of the memory its object holds now: a target may have shrunk it.
std::uint32_t UsableSize(const platform::MemoryWatch& watch, const MemoryRef& memory) {
    return static_cast<std::uint32_t>(watch.Usable(memory.View, memory.Size));
}

// A read during which a target cut the memory may have lost its bytes: refused as a read beyond
// the memory's present size.
bool ReportedCut(const platform::MemoryWatch& watch, const MemoryRef& memory,
                 std::uint32_t relativeAddress) {
    // The size in the message comes from a fresh watch made after the cut, not from the size
    // measured before the read.
    if (!watch.Cut()) return false;
    Show(RelativeAddressBeyondMemory(relativeAddress,
                                     UsableSize(platform::MemoryWatch(memory.View), memory)));
    return true;
}

// True when the read succeeded and the memory held all it read. A read the reader refused it has
// reported; a read into a memory that a target cut meanwhile, seen by the guard or by the system,
// is the address error.
bool ReadWhole(service::ImageReadResult read, const platform::MemoryWatch& watch,
               const MemoryRef& memory, std::uint32_t relativeAddress) {
    // NotRead was already reported by the reader, so no cut check follows. Any other failed result
    // still passes through the cut check, so a cut wins with its address message.
    if (read == service::ImageReadResult::NotRead) return false;
    return !ReportedCut(watch, memory, relativeAddress) && read == service::ImageReadResult::Read;
}

// The memory a management record names, when its range can be read into it.
Checked<MemoryRef> RecordTarget(const CSharedMem_Table& table, const service::ImageRecord& record) {
    MemoryRef memory = MemoryByName(table, record.MemoryName);
    if (!memory.Usable()) return {kMemoryNotDefined, std::nullopt};
    // The address must lie strictly inside: with Size 0x1000, address 0x1000 is refused.
    if (record.RelativeAddress >= memory.Size) {
        return {RelativeAddressBeyondMemory(record.RelativeAddress, memory.Size), std::nullopt};
    }
    return {{}, std::move(memory)};
}

// Reads the management file again into a cleared record; the reader reports failures.
std::optional<service::ImageRecord> ReadRecord(const std::string& path) {
    service::ImageRecord record;
    // Any result but Read gives no record.
    if (service::ReadImageFile(false, path, record) != service::ImageReadResult::Read) {
        return std::nullopt;
    }
    return record;
}

// The question before a read into a memory the user may not have in mind.
bool Confirmed(const std::string& lead, const MemoryRef& target, const std::string& dataName) {
    return service::Ui().AskYesNo(
        platform::Format("%s\n（共有メモリ名称：%s）\n（イメージファイル：%s）", lead.c_str(),
                         target.DisplayName.c_str(), dataName.c_str()));
}

std::optional<ImageLoadOutcome> LoadWithManagementFile(const CSharedMem_Table& table,
                                                       const std::string& folder,
                                                       const ImageLoadChoice& choice,
                                                       int currentRecord) {
    const std::string managementPath = ImagePath(folder, choice.ManagementFileName);
    const std::string dataName = DataNameOf(choice.ManagementFileName);
    std::optional<service::ImageRecord> record = ReadRecord(managementPath);
    if (!record) return std::nullopt;
    const Checked<MemoryRef> target = RecordTarget(table, *record);
    if (!target.Value) {
        Show(target.Message);
        return std::nullopt;
    }
    // The typed position is applied to this freshly read record; Confirm applied it only to its
    // own copy.
    const std::string refusal = ApplyPosition(choice.TypedPosition, *record);
    if (!refusal.empty()) {
        Show(refusal);
        return std::nullopt;
    }
    const MemoryRef& memory = *target.Value;
    // A record whose position kind is not offset zero and that names a data file reads that file;
    // otherwise the name comes from the management file's name.
    const std::string dataPath =
        record->PositionKind != service::kImageOffsetZero && !record->DataFileName.empty()
            ? ImagePath(folder, record->DataFileName)
            : ImagePath(folder, dataName);
    // Asks only when the target is not the currently selected record; a No cancels the load.
    if (memory.RecordIndex != currentRecord &&
        !Confirmed("現在選択中の共有メモリ以外の共有メモリに読み出します。", memory, dataName)) {
        return std::nullopt;
    }
    // The range goes to its relative address and never past the end of the memory; a range
    // that no longer fits (the memory has shrunk) is read as far as the memory goes, and only
    // a data file shorter than that is reported as short.
    const platform::MemoryWatch watch(memory.View);
    const std::uint32_t usable = UsableSize(watch, memory);
    if (record->RelativeAddress >= usable) {
        Show(RelativeAddressBeyondMemory(record->RelativeAddress, usable));
        return std::nullopt;
    }
    // Example: usable 0x1000 and relative address 0x800 give room 0x800. A RangeSize of 0x1000 is
    // cut to 0x800, and a RangeSize of 0 means the whole room.
    const std::uint32_t room = usable - record->RelativeAddress;
    const std::uint32_t count = record->RangeSize == 0 ? room : std::min(record->RangeSize, room);
    service::ImageRecord reading = *record;
    // The reader gets the trimmed size, while a zero RangeSize stays zero.
    if (reading.RangeSize != 0) reading.RangeSize = count;
    // Limited to the present usable bytes first, so the write can never pass a shrunken end.
    const std::span<std::uint8_t> destination =
        memory.Bytes().first(usable).subspan(record->RelativeAddress);
    if (!ReadWhole(service::ReadImageFile(false, dataPath, destination, record->BytePosition,
                                          reading, count),
                   watch, memory, record->RelativeAddress)) {
        return std::nullopt;
    }
    // SelectTarget stays unset on this path.
    ImageLoadOutcome outcome;
    outcome.TargetRecord = memory.RecordIndex;
    outcome.DataName = dataName;
    outcome.Position = DescribeLoadedPosition(*record);
    outcome.ImageName = choice.ManagementFileName;
    outcome.ImagePath = managementPath;
    return outcome;
}

std::optional<ImageLoadOutcome> LoadWithoutManagementFile(const CSharedMem_Table& table,
                                                          const std::string& folder,
                                                          const ImageLoadChoice& choice,
                                                          int currentRecord) {
    // Without a management file the memory comes from the dialog's chosen record.
    const MemoryRef memory = MemoryByRecord(table, choice.ChosenRecord);
    if (!memory.Usable()) {
        // A defined but unusable memory gets its name in the message; no defined memory means none
        // was chosen.
        Show(memory.Defined() ? MemoryNotOpen(memory) : kNoMemoryChosen);
        return std::nullopt;
    }
    const std::string dataName = DataNameOf(choice.ManagementFileName);
    // With no record shown by the dialog, the current record counts as shown.
    const int shown = choice.ShownRecord.value_or(currentRecord);
    if (shown != memory.RecordIndex &&
        !Confirmed("現在選択中の共有メモリに読み出します。", memory, dataName)) {
        return std::nullopt;
    }
    // A default record: it is read with offset 0 and is what DescribeLoadedPosition describes.
    const service::ImageRecord cleared;
    const platform::MemoryWatch watch(memory.View);
    const std::uint32_t usable = UsableSize(watch, memory);
    // A memory cut to nothing is refused as address 0 beyond size 0.
    if (usable == 0) {
        Show(RelativeAddressBeyondMemory(0, usable));
        return std::nullopt;
    }
    if (!ReadWhole(service::ReadImageFile(false, ImagePath(folder, dataName),
                                          memory.Bytes().first(usable), 0, cleared, usable),
                   watch, memory, 0)) {
        return std::nullopt;
    }
    ImageLoadOutcome outcome;
    outcome.TargetRecord = memory.RecordIndex;
    // Asks the caller to select the memory that was loaded.
    outcome.SelectTarget = true;
    outcome.DataName = dataName;
    outcome.Position = DescribeLoadedPosition(cleared);
    return outcome;
}

}  // namespace

ImageInspection InspectImage(const CSharedMem_Table& table, const std::string& folder,
                             const std::string& listedName) {
    ImageInspection inspection;
    std::optional<std::string> managementName = ManagementNameOf(listedName);
    // A name with no management name leaves the default outcome.
    if (!managementName) return inspection;
    inspection.ManagementFileName = *managementName;
    const std::string path = ImagePath(folder, *managementName);
    if (!platform::files::Exists(path)) {
        inspection.outcome = Outcome::NoManagementFile;
        return inspection;
    }
    std::optional<service::ImageRecord> record = ReadRecord(path);
    if (!record) {
        inspection.outcome = Outcome::Unreadable;
        return inspection;
    }
    // The record is kept even without the mask, so the dialog can still show it.
    inspection.Record = std::move(*record);
    if (!service::HasImageMask(inspection.Record)) {
        inspection.outcome = Outcome::NotAnImage;
        return inspection;
    }
    inspection.outcome = Outcome::Image;
    // Looked up by the record's memory name; the memory may not be usable.
    inspection.Memory = MemoryByName(table, inspection.Record.MemoryName);
    return inspection;
}

ImageRecordTexts DescribeImageRecord(const ImageInspection& inspection) {
    const service::ImageRecord& record = inspection.Record;
    const MemoryRef& memory = inspection.Memory;
    // The label names the memory by the other of its two names.
    std::string otherName = record.MemoryName;
    if (memory.Defined()) {
        otherName = record.MemoryName == memory.DisplayName ? memory.DefName : memory.DisplayName;
    }
    // RecordIndex is zero-based; the label number is one more.
    return {service::MakeNumberedLabel(memory.RecordIndex + 1, otherName),
            record.MemoryName,
            platform::FormatAddress(reinterpret_cast<std::uintptr_t>(memory.View)),
            Hex32(record.MemorySize),
            Decimal32(record.MemorySize),
            Hex32(record.RelativeAddress),
            Hex32(record.RangeSize),
            Decimal32(record.RangeSize)};
}

MemoryTexts DescribeMemory(const MemoryRef& memory) {
    return {memory.DefName, platform::FormatAddress(reinterpret_cast<std::uintptr_t>(memory.View)),
            Hex32(memory.Size), Decimal32(memory.Size)};
}

ImageLoadDialogModel::ImageLoadDialogModel(const CSharedMem_Table& table, std::string folder,
                                           int currentRecord)
    : table_(table),
      folder_(std::move(folder)),
      chosenRecord_(MemoryByRecord(table, currentRecord).Defined() ? currentRecord : -1) {}

MemoryRef ImageLoadDialogModel::ChosenMemory() const {
    return MemoryByRecord(table_, chosenRecord_);
}

const ImageInspection& ImageLoadDialogModel::Inspect(const std::string& listedName) {
    inspection_ = InspectImage(table_, folder_, listedName);
    // A stale message never survives a new inspection.
    message_.clear();
    switch (inspection_.outcome) {
        case Outcome::NotAnImage:
            message_ = kNotAnImage;
            // Clears the shown record, so a later load compares the current record instead.
            shownRecord_.reset();
            break;
        case Outcome::Image:
            // Set even for an unusable memory, whose message follows.
            shownRecord_ = inspection_.Memory.RecordIndex;
            if (!inspection_.Memory.Usable()) message_ = kMemoryNotDefined;
            break;
        // Other outcomes keep the previous shown record.
        default:
            break;
    }
    return inspection_;
}

void ImageLoadDialogModel::ChooseMemory(int recordIndex) {
    // Undefined records are ignored; a valid choice also becomes the shown record.
    if (!MemoryByRecord(table_, recordIndex).Defined()) return;
    chosenRecord_ = recordIndex;
    shownRecord_ = recordIndex;
}

Checked<ImageLoadChoice> ImageLoadDialogModel::Confirm(const std::string& listedName,
                                                       const std::string& positionText) {
    std::optional<std::string> managementName = ManagementNameOf(listedName);
    // An empty result: nothing happens and nothing is shown.
    if (!managementName) return {};
    ImageLoadChoice choice;
    choice.ManagementFileName = *managementName;
    choice.ShownRecord = shownRecord_;
    choice.ChosenRecord = chosenRecord_;
    const std::string path = ImagePath(folder_, *managementName);
    // Without a management file only the chosen memory matters, and it must be open.
    if (!platform::files::Exists(path)) {
        const MemoryRef chosen = ChosenMemory();
        if (!chosen.Defined()) return {kNoMemoryChosen, std::nullopt};
        if (!chosen.Usable()) return {MemoryNotOpen(chosen), std::nullopt};
        return {{}, std::move(choice)};
    }
    std::optional<service::ImageRecord> record = ReadRecord(path);
    // The reader has already reported the failure, so no message is added.
    if (!record) return {};
    if (!service::HasImageMask(*record)) return {kMaskMismatch, std::nullopt};
    // Parsed and checked here on a copy; the loader applies it again to a record it reads anew, so
    // the management file is read twice.
    const std::int64_t position = ReadTypedPosition(positionText);
    std::string refusal = ApplyPosition(position, *record);
    if (!refusal.empty()) return {std::move(refusal), std::nullopt};
    Checked<MemoryRef> target = RecordTarget(table_, *record);
    if (!target.Value) return {std::move(target.Message), std::nullopt};
    choice.HasManagementFile = true;
    choice.TypedPosition = position;
    return {{}, std::move(choice)};
}

std::optional<ImageLoadOutcome> LoadImage(const CSharedMem_Table& table, const std::string& folder,
                                          const ImageLoadChoice& choice, int currentRecord) {
    // The choice from Confirm decides the path; each path reports its own failures and returns no
    // outcome.
    return choice.HasManagementFile
               ? LoadWithManagementFile(table, folder, choice, currentRecord)
               : LoadWithoutManagementFile(table, folder, choice, currentRecord);
}

}  // namespace console
