#include "console/engine/images/image_save.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "console/engine/images/image_naming.h"
#include "platform/files.h"
#include "platform/memory_guard.h"
#include "platform/numbers.h"
#include "service/image_file.h"
#include "service/ini_model.h"
#include "service/user_interface.h"

namespace console {
namespace {

constexpr const char* kNotAnImage =
    "指定したファイルは、共有メモリイメージファイルではありません。";
constexpr const char* kMaskMismatch =
    "指定したファイルは、共有メモリイメージファイルではありません。(マスクパターン不一致)";

std::string Hex32(std::uint32_t value) { return platform::Format("0x%08x", value); }

void Show(const std::string& text) {
    service::Ui().ShowMessage(text, service::MessageIcon::Exclamation);
}

std::string RangeOutsideMemory(std::uint32_t memorySize, std::uint32_t relativeAddress,
                               std::uint32_t rangeSize) {
    return platform::Format(
        "共有ファイルの書き出し位置の指定に誤りがあります。\n"
        "共有メモリサイズ < (相対アドレス+書込サイズ) "
        "の範囲内で指定してください。\n"
        "共有メモリサイズ：%u (byte)\n"
        "相対アドレス　　：%u (byte)\n"
        "書込サイズ　　　：%u (byte)",
        memorySize, relativeAddress, rangeSize);
}

// A target may shrink its memory at any time: a range beyond the object's end is refused as a
// range beyond the memory, with the size the save saw when it refused the range.
void ShowRangeBeyondMemory(std::uint64_t seenSize, const service::ImageRecord& record) {
    Show(RangeOutsideMemory(static_cast<std::uint32_t>(seenSize), record.RelativeAddress,
                            record.RangeSize));
}

// How much of the memory holds now, as far as the save can tell: the object's present size, or
// less when a cut since `watch` began put zeros into the view from a lower page.
std::uint64_t SizeSeen(const platform::MemoryWatch& watch, const MemoryRef& source) {
    const std::uint64_t held = watch.Intact(source.View, source.Size);
    return std::min(held, platform::MemoryWatch(source.View).Usable(source.View, source.Size));
}

std::string UnknownMemory(const std::string& name) {
    return platform::Format("指定した共有メモリは存在しません。\n共有メモリ名称：%s", name.c_str());
}

// An existing image that belongs to another memory is only taken over when the user agrees;
// it then names the memory it now holds.
bool TakeOverImage(service::ImageRecord& record, const CSharedMem_Table& table,
                   const MemoryRef& source) {
    if (MemoryByName(table, record.MemoryName).RecordIndex == source.RecordIndex) return true;
    if (!service::Ui().AskYesNo(
            platform::Format("指定した共有メモリイメージファイルは別の共有メモリのイメージです。\n"
                             "（イメージの共有メモリ名称：%s）\n（保存する共有メモリ名称：%s）\n\n"
                             "上書きしてもいいですか？",
                             record.MemoryName.c_str(), source.DefName.c_str()))) {
        return false;
    }
    record.MemoryName = source.DefName;
    record.MemorySize = source.Size;
    return true;
}

// The record to write: the existing one with the new range, or a fresh one when there is no
// management file (`managementExists`).
std::optional<service::ImageRecord> RecordToWrite(const CSharedMem_Table& table,
                                                  const std::string& managementPath,
                                                  bool managementExists, const MemoryRef& source,
                                                  const ImageSaveChoice& choice) {
    service::ImageRecord record;
    if (managementExists) {
        if (service::ReadImageFile(false, managementPath, record) !=
            service::ImageReadResult::Read) {
            return std::nullopt;
        }
        if (!service::HasImageMask(record)) {
            Show(kMaskMismatch);
            return std::nullopt;
        }
        if (!TakeOverImage(record, table, source)) return std::nullopt;
    } else {
        record.MemorySize = source.Size;
        record.MemoryName = source.DefName;
        record.MaskPattern = service::kImageMaskPattern;
    }
    record.RelativeAddress = choice.RelativeAddress;
    record.RangeSize = choice.RangeSize;
    return record;
}

// One try of a save: the record built from the management file as it is now, its questions, and
// the write. PairChanged when the management file came or went before the write's turn.
service::ImageWriteResult SaveOnce(const CSharedMem_Table& table, const std::string& folder,
                                   const std::string& managementPath, const ImageFileNames& names,
                                   const MemoryRef& source, const ImageSaveChoice& choice,
                                   const LockPause& lockPause) {
    const bool managementExists = platform::files::Exists(managementPath);
    std::optional<service::ImageRecord> record =
        RecordToWrite(table, managementPath, managementExists, source, choice);
    if (!record) return service::ImageWriteResult::Declined;
    const std::string dataPath =
        record->PositionKind != service::kImageOffsetZero && !record->DataFileName.empty()
            ? ImagePath(folder, record->DataFileName)
            : ImagePath(folder, names.DataName);
    // The range goes from the memory to the file without a copy in between; a range cut while
    // it is written is refused as one beyond the memory, and no old file is replaced by bytes
    // that were never in it.
    const std::uint64_t end = std::uint64_t{record->RelativeAddress} + record->RangeSize;
    const platform::MemoryWatch watch(source.View);
    std::uint64_t seen = watch.Usable(source.View, source.Size);
    if (seen < end) {
        ShowRangeBeyondMemory(seen, *record);
        return service::ImageWriteResult::SourceCut;
    }
    service::ImageWriteOptions options;
    options.stillWhole = [&watch, &source, &seen, end] {
        seen = SizeSeen(watch, source);
        return seen >= end;
    };
    options.lockPause = lockPause;
    options.managementExisted = managementExists;
    // The writer reports every other refusal and failure itself.
    const service::ImageWriteResult written =
        service::WriteImageFile(service::ImageWritePart::DataAndRecord, managementPath, dataPath,
                                std::span<const std::uint8_t>(source.View, end), *record,
                                service::kImageRecordSize, options);
    if (written == service::ImageWriteResult::SourceCut) {
        // The system refused to read the range before the save looked: the size right after.
        if (seen >= end) seen = SizeSeen(watch, source);
        ShowRangeBeyondMemory(seen, *record);
    }
    return written;
}

}  // namespace

ImageSaveDialogModel::ImageSaveDialogModel(const CSharedMem_Table& table, std::string folder,
                                           std::string sourceMemoryName, std::uint8_t* view,
                                           std::uint32_t size)
    : table_(table),
      folder_(std::move(folder)),
      sourceMemoryName_(std::move(sourceMemoryName)),
      sourceView_(view),
      memorySize_(size),
      rangeSize_(size) {
    const MemoryRef memory = MemoryByLabel(table_, sourceMemoryName_);
    chosenRecord_ = memory.RecordIndex;
    Fields.DefName = memory.DefName;
    RefreshMemoryFields();
    RefreshRangeFields();
}

void ImageSaveDialogModel::RefreshMemoryFields() {
    Fields.View = platform::FormatAddress(reinterpret_cast<std::uintptr_t>(sourceView_));
    Fields.MemorySizeHex = Hex32(memorySize_);
    Fields.MemorySizeDecimal = platform::Format("%10u", memorySize_);
}

void ImageSaveDialogModel::RefreshRangeFields() {
    Fields.RelativeAddress = Hex32(relativeAddress_);
    Fields.RangeSize = Hex32(rangeSize_);
}

void ImageSaveDialogModel::ListSelectionChanged(const std::string& listedName) {
    selectionChanged_ = true;
    Fields.FileName = listedName;
}

std::string ImageSaveDialogModel::InspectClicked() {
    if (Fields.FileName.empty()) return {};
    std::optional<std::string> managementName = ManagementNameOf(Fields.FileName);
    if (!managementName) return {};
    const std::string path = ImagePath(folder_, *managementName);
    if (!platform::files::Exists(path)) {
        // The click that selects an entry reports nothing; a further click on it does.
        const bool report = !selectionChanged_;
        selectionChanged_ = false;
        if (!report) return {};
        return "共有メモリイメージファイル保存時指定したファイルは、"
               "共有メモリイメージ管理ファイルがありません。";
    }
    service::ImageRecord record;
    if (service::ReadImageFile(false, path, record) != service::ImageReadResult::Read) return {};
    if (!service::HasImageMask(record)) {
        Fields.View.clear();
        Fields.MemorySizeHex.clear();
        Fields.RelativeAddress.clear();
        Fields.RangeSize.clear();
        return kNotAnImage;
    }
    const MemoryRef memory = MemoryByName(table_, record.MemoryName);
    if (!memory.Defined()) {
        sourceView_ = nullptr;
        memorySize_ = relativeAddress_ = rangeSize_ = 0;
        RefreshRangeFields();
        return "共有メモリイメージファイル保存時指定したファイルの共有メモリは存在しません。";
    }
    // The memory list names memories by their display names, whichever name the record holds.
    sourceMemoryName_ = memory.DisplayName;
    memorySize_ = memory.Size;
    relativeAddress_ = record.RelativeAddress;
    rangeSize_ = record.RangeSize;
    RefreshRangeFields();
    return {};
}

void ImageSaveDialogModel::ChooseMemory(int recordIndex) {
    const MemoryRef memory = MemoryByRecord(table_, recordIndex);
    if (!memory.Defined()) return;
    chosenRecord_ = recordIndex;
    Fields.DefName = memory.DefName;
    sourceMemoryName_ = memory.Label();
    sourceView_ = memory.View;
    memorySize_ = memory.Size;
    relativeAddress_ = 0;
    rangeSize_ = memory.Size;
    RefreshMemoryFields();
    RefreshRangeFields();
}

Checked<ImageSaveChoice> ImageSaveDialogModel::Confirm() const {
    if (Fields.FileName.empty()) return {};
    // Images live in the img folder: a typed name never leads elsewhere.
    if (!service::IsBareDataFileName(Fields.FileName)) {
        return {"保存ファイル名称にフォルダは指定できません。", std::nullopt};
    }
    const MemoryRef memory = MemoryByLabel(table_, sourceMemoryName_);
    ImageSaveChoice choice{Fields.FileName, sourceMemoryName_,
                           platform::ParseUnsigned32(Fields.RelativeAddress, 0).value,
                           platform::ParseUnsigned32(Fields.RangeSize, 0).value};
    if (choice.RangeSize == 0) return {"書き込みサイズが指定されていません。", std::nullopt};
    const std::uint64_t end = std::uint64_t{choice.RelativeAddress} + choice.RangeSize;
    if (memory.Size < end) {
        return {RangeOutsideMemory(memory.Size, choice.RelativeAddress, choice.RangeSize),
                std::nullopt};
    }
    return {{}, std::move(choice)};
}

ImageSaveResult SaveImage(const CSharedMem_Table& table, const CVQM_PROG_INIFile& iniFile,
                          const std::string& folder, const ImageSaveChoice& choice,
                          const LockPause& lockPause) {
    const ImageFileNames names = SaveFileNames(choice.FileName);
    const std::string memoryName = WithoutNumberedLabel(choice.SourceMemoryName);
    const MemoryRef source = MemoryByName(table, memoryName);
    if (!SiteListsMemory(iniFile, memoryName) || !source.Usable()) {
        Show(UnknownMemory(memoryName));
        return ImageSaveResult::NotSaved;
    }
    const std::string managementPath = ImagePath(folder, names.ManagementName);
    service::ImageWriteResult written = service::ImageWriteResult::PairChanged;
    // Another save made or removed the management file while this one waited for its turn: the
    // record is built, and its questions asked, again.
    while (written == service::ImageWriteResult::PairChanged) {
        written = SaveOnce(table, folder, managementPath, names, source, choice, lockPause);
    }
    return written == service::ImageWriteResult::Written ? ImageSaveResult::Saved
                                                         : ImageSaveResult::NotSaved;
}

}  // namespace console
