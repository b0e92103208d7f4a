#include "service/image_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "service/debug_log.h"
#include "service/user_interface.h"

namespace service {
namespace {

using platform::files::ExclusiveFile;
using platform::files::OpenMode;
using platform::files::OpenResult;
using Layout = ImageRecordLayout;

// ---- Messages -------------------------------------------------------------

constexpr int kReadErrorMessage = 224;
constexpr int kWriteErrorMessage = 225;

void Show(const std::string& text) { Ui().ShowMessage(text, MessageIcon::Exclamation); }

// A file error while reading: a box unless quiet, and the log line always.
void ReportReadError(bool quiet, const std::string& path) {
    if (!quiet) Show(GetMessageByCode(kReadErrorMessage));
    LogMessage(kReadErrorMessage, path);
}

// A file error while writing: shown and logged, so the user learns that the
// image was not saved.
void ReportWriteError(const std::string& path) {
    Show(GetMessageByCode(kWriteErrorMessage));
    LogMessage(kWriteErrorMessage, path);
}

void ShowManagementFileMissing(const std::string& path) {
    Show(platform::Format("共有メモリイメージ管理ファイルがありません。\n(%s)", path.c_str()));
}

void ShowDataFileMissing(const std::string& path) {
    Show(platform::Format("共有メモリイメージファイルがありません。\n(%s)", path.c_str()));
}

void ShowNoDataToRead(std::int64_t length, std::uint64_t position) {
    Show(
        platform::Format("共有メモリイメージファイル読み込み位置にデータがありません。\n\n"
                         "共有メモリイメージファイルサイズ　　　　　：%lld (byte)\n\n"
                         "共有メモリイメージファイル読み込み位置：%lld (byte)",
                         static_cast<long long>(length), static_cast<long long>(position)));
}

void ShowShortRead(const ImageRecord& record, std::uint64_t count) {
    const int range = static_cast<std::int32_t>(record.RangeSize);
    const int read = static_cast<std::int32_t>(count);
    // Without a record size there are no record counts to show.
    if (record.PositionKind == kImageRecordPosition && record.RecordSize != 0) {
        const int rangeRecords = static_cast<std::int32_t>(record.RangeSize / record.RecordSize);
        const int readRecords = static_cast<std::int32_t>(count / record.RecordSize);
        Show(platform::Format(
            "共有メモリイメージファイル読み込みサイズが共有メモリサイズより小さいです。\n\n"
            "共有メモリイメージファイル読み込みサイズ分のみ読み込みます。\n\n"
            "共有メモリ読み込みエリアサイズ　　　　　　：%d (byte) = %d (レコード)\n\n"
            "共有メモリイメージファイル読み込みサイズ：%d (byte) = %d (レコード)",
            range, rangeRecords, read, readRecords));
        return;
    }
    Show(platform::Format(
        "共有メモリイメージファイル読み込みサイズが共有メモリサイズより小さいです。\n\n"
        "共有メモリイメージファイル読み込みサイズ分のみ読み込みます。\n\n"
        "共有メモリ読み込みエリアサイズ　　　　　　：%d (byte)\n\n"
        "共有メモリイメージファイル読み込みサイズ：%d (byte)",
        range, read));
}

bool AskOverwrite() {
    return Ui().AskYesNo(
        "指定した共有イメージファイルは既に存在します。\n上書きしてもいいですか？");
}

void ShowNoDataToWrite(std::uint64_t position, std::int64_t length) {
    Show(
        platform::Format("共有メモリイメージファイル書き込み位置にデータがありません。\n"
                         "共有メモリイメージファイル書き込み位置：%lld (byte)\n"
                         "共有メモリイメージファイルサイズ　　　　　：%lld (byte)",
                         static_cast<long long>(position), static_cast<long long>(length)));
}

void ShowShortWrite(std::int64_t available, std::uint32_t rangeSize) {
    Show(platform::Format(
        "共有メモリイメージファイル書き込みサイズが共有メモリサイズより小さいです。\n"
        "共有メモリイメージファイル書き込みサイズのみデータを書き込みます。\n"
        "共有メモリイメージファイル書き込みサイズ：%d (byte)\n"
        "共有メモリ書き込みエリアサイズ　　　　　　：%d (byte)",
        static_cast<std::int32_t>(available), static_cast<std::int32_t>(rangeSize)));
}

// ---- Record fields ----------------------------------------------------------

void PutU32(ImageRecordBytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutU64(ImageRecordBytes& bytes, std::size_t offset, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutText(ImageRecordBytes& bytes, std::size_t offset, std::size_t size,
             const std::string& text) {
    std::string_view kept = platform::cp932::CutToBytes(text, size - 1);
    std::memcpy(bytes.data() + offset, kept.data(), kept.size());
}

std::uint32_t GetU32(const ImageRecordBytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[offset + i];
    return value;
}

std::uint64_t GetU64(const ImageRecordBytes& bytes, std::size_t offset) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[offset + i];
    return value;
}

std::string GetText(const ImageRecordBytes& bytes, std::size_t offset, std::size_t size) {
    const char* field = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(field, strnlen(field, size));
}

// ---- Positions --------------------------------------------------------------

// The number in a management file name ending in "-NNNNNNNN" + suffix: read
// like "%d" (leading blanks and a sign accepted); 1 when no number is there.
std::optional<std::uint32_t> PositionInName(std::string_view path, std::string_view suffix) {
    constexpr std::size_t kTailSize = 16;  // '-', eight characters, the suffix
    if (path.size() < kTailSize) return std::nullopt;
    std::string_view tail = path.substr(path.size() - kTailSize);
    if (tail[0] != '-' || tail.substr(9) != suffix) return std::nullopt;
    std::string digits(tail.substr(1, 8));
    int number = 1;
    if (std::sscanf(digits.c_str(), "%d", &number) != 1) number = 1;
    return static_cast<std::uint32_t>(number);
}

bool IsPositioned(const ImageRecord& record) {
    return record.PositionKind == kImageBytePosition || record.PositionKind == kImageRecordPosition;
}

// Bytes of the file from `position` to its end; 0 or less when there are none.
std::int64_t AvailableBytes(std::uint64_t length, std::uint64_t position) {
    if (position >= length) return position == length ? 0 : -1;
    return static_cast<std::int64_t>(length - position);
}

// ---- Management file ----------------------------------------------------------

// Replaces the management file with the first `count` bytes of the record,
// through a temporary file beside it, while holding the old file's lock.
ImageWriteResult ReplaceManagementFile(const std::string& path, const ImageRecord& record,
                                       std::size_t count) {
    ExclusiveFile current;
    if (platform::files::Exists(path) &&
        current.Open(path, OpenMode::ReadWrite) != OpenResult::Opened) {
        ReportWriteError(path);
        return ImageWriteResult::FileError;
    }
    const std::string temporary = path + platform::Format(".%d.tmp", static_cast<int>(::getpid()));
    ImageRecordBytes bytes = EncodeImageRecord(record);
    ExclusiveFile replacement;
    bool written = replacement.Open(temporary, OpenMode::Truncate) == OpenResult::Opened &&
                   replacement.WriteAt(0, bytes.data(), count);
    replacement.Close();
    if (!written || !platform::files::Rename(temporary, path)) {
        platform::files::Delete(temporary);
        ReportWriteError(path);
        return ImageWriteResult::FileError;
    }
    return ImageWriteResult::Written;
}

// ---- Data file ----------------------------------------------------------------

bool RangeInside(const ImageRecord& record, std::size_t sourceSize) {
    return record.RelativeAddress <= sourceSize &&
           record.RangeSize <= sourceSize - record.RelativeAddress;
}

ImageWriteResult WriteImageData(const std::string& managementPath, const std::string& dataPath,
                                std::span<const std::uint8_t> source, ImageRecord& record) {
    if (!RangeInside(record, source.size())) {
        ReportWriteError(dataPath);
        return ImageWriteResult::FileError;
    }
    if (platform::files::Exists(dataPath) && !AskOverwrite()) return ImageWriteResult::Declined;
    ExclusiveFile file;
    if (file.Open(dataPath, OpenMode::CreateOrOpen) != OpenResult::Opened) {
        ReportWriteError(dataPath);
        return ImageWriteResult::FileError;
    }
    ApplyPositionInName(managementPath, record);
    const std::uint64_t position = ImageDataOffset(record, record.BytePosition);
    std::uint64_t count = record.RangeSize;
    if (IsPositioned(record)) {
        // A positioned write only overwrites bytes the data file already holds.
        const std::uint64_t length = file.Size();
        const std::int64_t available = AvailableBytes(length, position);
        if (available <= 0) {
            ShowNoDataToWrite(position, static_cast<std::int64_t>(length));
            return ImageWriteResult::NoDataAtPosition;
        }
        if (static_cast<std::uint64_t>(available) < record.RangeSize) {
            ShowShortWrite(available, record.RangeSize);
            count = static_cast<std::uint64_t>(available);
        }
    }
    if (!file.WriteAt(position, source.data() + record.RelativeAddress, count)) {
        ReportWriteError(dataPath);
        return ImageWriteResult::FileError;
    }
    return ImageWriteResult::Written;
}

// How many bytes a data read takes, before the range and the destination
// limit it.
std::uint64_t ReadCount(std::int64_t available, std::uint32_t maxBytes) {
    if (maxBytes == 0) return available > 0 ? static_cast<std::uint64_t>(available) : 0;
    if (available > 0 && available <= static_cast<std::int64_t>(maxBytes)) {
        return static_cast<std::uint64_t>(available);
    }
    return maxBytes;
}

}  // namespace

ImageRecordBytes EncodeImageRecord(const ImageRecord& record) {
    ImageRecordBytes bytes{};
    PutText(bytes, Layout::kMemoryName, Layout::kMemoryNameSize, record.MemoryName);
    PutU32(bytes, Layout::kSavedAddress, record.SavedAddress);
    PutU32(bytes, Layout::kMemorySize, record.MemorySize);
    PutU32(bytes, Layout::kRelativeAddress, record.RelativeAddress);
    PutU32(bytes, Layout::kRangeSize, record.RangeSize);
    PutU32(bytes, Layout::kReserved80, record.Reserved80);
    PutU32(bytes, Layout::kPositionKind, record.PositionKind);
    PutU32(bytes, Layout::kHeaderSize, record.HeaderSize);
    PutU32(bytes, Layout::kRecordSize, record.RecordSize);
    PutU64(bytes, Layout::kBytePosition, record.BytePosition);
    PutU32(bytes, Layout::kRecordNumber, record.RecordNumber);
    PutU32(bytes, Layout::kReserved108, record.Reserved108);
    PutText(bytes, Layout::kMaskPattern, Layout::kMaskPatternSize, record.MaskPattern);
    PutText(bytes, Layout::kDataFileName, Layout::kDataFileNameSize, record.DataFileName);
    return bytes;
}

ImageRecord DecodeImageRecord(std::span<const std::uint8_t> source) {
    ImageRecordBytes bytes{};
    std::copy_n(source.begin(), std::min(source.size(), bytes.size()), bytes.begin());
    ImageRecord record;
    record.MemoryName = GetText(bytes, Layout::kMemoryName, Layout::kMemoryNameSize);
    record.SavedAddress = GetU32(bytes, Layout::kSavedAddress);
    record.MemorySize = GetU32(bytes, Layout::kMemorySize);
    record.RelativeAddress = GetU32(bytes, Layout::kRelativeAddress);
    record.RangeSize = GetU32(bytes, Layout::kRangeSize);
    record.Reserved80 = GetU32(bytes, Layout::kReserved80);
    record.PositionKind = GetU32(bytes, Layout::kPositionKind);
    record.HeaderSize = GetU32(bytes, Layout::kHeaderSize);
    record.RecordSize = GetU32(bytes, Layout::kRecordSize);
    record.BytePosition = GetU64(bytes, Layout::kBytePosition);
    record.RecordNumber = GetU32(bytes, Layout::kRecordNumber);
    record.Reserved108 = GetU32(bytes, Layout::kReserved108);
    record.MaskPattern = GetText(bytes, Layout::kMaskPattern, Layout::kMaskPatternSize);
    record.DataFileName = GetText(bytes, Layout::kDataFileName, Layout::kDataFileNameSize);
    return record;
}

bool HasImageMask(const ImageRecord& record) { return record.MaskPattern == kImageMaskPattern; }

bool IsBareDataFileName(const std::string& name) {
    return name.find('/') == std::string::npos &&
           platform::cp932::FindBackslash(name) == std::string::npos &&
           name.find("..") == std::string::npos;
}

void ApplyPositionInName(const std::string& managementPath, ImageRecord& record) {
    if (record.PositionKind == kImageBytePosition) {
        if (auto number = PositionInName(managementPath, "-BP.mng")) record.BytePosition = *number;
    } else if (record.PositionKind == kImageRecordPosition) {
        if (auto number = PositionInName(managementPath, "-RP.mng")) {
            record.RecordNumber = *number == 0 ? 1 : *number;
        }
    }
}

std::uint64_t ImageDataOffset(const ImageRecord& record, std::uint64_t bytePosition) {
    if (record.PositionKind == kImageBytePosition) return bytePosition;
    if (record.PositionKind != kImageRecordPosition) return 0;
    const std::uint64_t index = record.RecordNumber == 0 ? 0 : record.RecordNumber - 1;
    return record.HeaderSize + index * record.RecordSize;
}

ImageReadResult ReadImageFile(bool quiet, const std::string& managementPath, ImageRecord& record,
                              std::uint32_t maxBytes) {
    if (!platform::files::Exists(managementPath)) {
        if (!quiet) ShowManagementFileMissing(managementPath);
        return ImageReadResult::NotRead;
    }
    ExclusiveFile file;
    if (file.Open(managementPath, OpenMode::Read) != OpenResult::Opened) {
        ReportReadError(quiet, managementPath);
        return ImageReadResult::NotRead;
    }
    std::uint64_t count = kImageRecordSize;
    if (maxBytes != 0) count = std::min<std::uint64_t>(count, maxBytes);
    count = std::min(count, file.Size());
    // Bytes the file does not cover keep the record's previous content.
    ImageRecordBytes bytes = EncodeImageRecord(record);
    const bool complete = file.ReadAt(0, bytes.data(), count) == static_cast<std::int64_t>(count);
    file.Close();
    if (!complete) {
        ReportReadError(quiet, managementPath);
        return ImageReadResult::NotRead;
    }
    ImageRecord read = DecodeImageRecord(bytes);
    // The data file name is joined to the img folder: it must not lead out of it.
    if (!IsBareDataFileName(read.DataFileName)) {
        ReportReadError(quiet, managementPath);
        return ImageReadResult::NotRead;
    }
    record = std::move(read);
    ApplyPositionInName(managementPath, record);
    return ImageReadResult::Read;
}

ImageReadResult ReadImageFile(bool quiet, const std::string& dataPath,
                              std::span<std::uint8_t> destination, std::uint64_t bytePosition,
                              const ImageRecord& record, std::uint32_t maxBytes) {
    if (!platform::files::Exists(dataPath)) {
        if (!quiet) ShowDataFileMissing(dataPath);
        return ImageReadResult::NotRead;
    }
    ExclusiveFile file;
    if (file.Open(dataPath, OpenMode::Read) != OpenResult::Opened) {
        ReportReadError(quiet, dataPath);
        return ImageReadResult::NotRead;
    }
    const std::uint64_t position = ImageDataOffset(record, bytePosition);
    const std::uint64_t length = file.Size();
    const std::int64_t available = AvailableBytes(length, position);
    std::uint64_t count = ReadCount(available, maxBytes);
    if (available <= 0 || count == 0) {
        if (!quiet) ShowNoDataToRead(static_cast<std::int64_t>(length), position);
        return ImageReadResult::NotRead;
    }
    const bool shortRead = count < record.RangeSize;
    if (shortRead && !quiet) ShowShortRead(record, count);
    if (!shortRead && record.RangeSize != 0)
        count = std::min<std::uint64_t>(count, record.RangeSize);
    count = std::min<std::uint64_t>(count, destination.size());
    if (file.ReadAt(position, destination.data(), count) != static_cast<std::int64_t>(count)) {
        ReportReadError(quiet, dataPath);
        return ImageReadResult::NotRead;
    }
    return shortRead && quiet ? ImageReadResult::ShortRead : ImageReadResult::Read;
}

ImageWriteResult WriteImageFile(ImageWritePart what, const std::string& managementPath,
                                const std::string& dataPath, std::span<const std::uint8_t> source,
                                ImageRecord& record, std::uint32_t recordBytes) {
    if (what == ImageWritePart::DataAndRecord) {
        ImageWriteResult result = WriteImageData(managementPath, dataPath, source, record);
        if (result != ImageWriteResult::Written) return result;
    }
    const std::size_t count = std::min<std::size_t>(recordBytes, kImageRecordSize);
    return ReplaceManagementFile(managementPath, record, count);
}

}  // namespace service
