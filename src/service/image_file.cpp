#include "service/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/memory_guard.h"
#include "platform/numbers.h"
#include "platform/replacing_file.h"
#include "service/debug_log.h"
#include "service/file_write_messages.h"
#include "service/user_interface.h"

namespace service {
namespace {

using platform::files::ExclusiveFile;
using platform::files::FolderWriteLock;
using platform::files::OpenMode;
using platform::files::OpenResult;
using platform::files::ReplacingFile;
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

// A file error while writing: shown and logged, so the user learns that the image was not saved.
// A file refused because it is a symbolic link is named in the box.
void ReportWriteError(const std::string& path) {
    Show(platform::files::IsSymbolicLink(path) ? LinkRefusedText(path)
                                               : GetMessageByCode(kWriteErrorMessage));
    LogMessage(kWriteErrorMessage, path);
}

void ShowManagementFileMissing(const std::string& path) {
    Show(platform::Format("共有メモリイメージ管理ファイルがありません。\n(%s)", path.c_str()));
}

void ShowDataFileMissing(const std::string& path) {
    Show(platform::Format("共有メモリイメージファイルがありません。\n(%s)", path.c_str()));
}

// Sizes, positions and counts are unsigned and shown so, in their own width: a hostile record
// must not show a negative size.
void ShowNoDataToRead(std::uint64_t length, std::uint64_t position) {
    Show(platform::Format(
        "共有メモリイメージファイル読み込み位置にデータがありません。\n\n"
        "共有メモリイメージファイルサイズ　　　　　：%llu (byte)\n\n"
        "共有メモリイメージファイル読み込み位置：%llu (byte)",
        static_cast<unsigned long long>(length), static_cast<unsigned long long>(position)));
}

void ShowShortRead(const ImageRecord& record, std::uint64_t count) {
    const auto read = static_cast<unsigned long long>(count);
    // Without a record size there are no record counts to show.
    if (record.PositionKind == kImageRecordPosition && record.RecordSize != 0) {
        Show(platform::Format(
            "共有メモリイメージファイル読み込みサイズが共有メモリサイズより小さいです。\n\n"
            "共有メモリイメージファイル読み込みサイズ分のみ読み込みます。\n\n"
            "共有メモリ読み込みエリアサイズ　　　　　　：%u (byte) = %u (レコード)\n\n"
            "共有メモリイメージファイル読み込みサイズ：%llu (byte) = %llu (レコード)",
            record.RangeSize, record.RangeSize / record.RecordSize, read,
            read / record.RecordSize));
        return;
    }
    Show(platform::Format(
        "共有メモリイメージファイル読み込みサイズが共有メモリサイズより小さいです。\n\n"
        "共有メモリイメージファイル読み込みサイズ分のみ読み込みます。\n\n"
        "共有メモリ読み込みエリアサイズ　　　　　　：%u (byte)\n\n"
        "共有メモリイメージファイル読み込みサイズ：%llu (byte)",
        record.RangeSize, read));
}

bool AskOverwrite() {
    return Ui().AskYesNo(
        "指定した共有イメージファイルは既に存在します。\n上書きしてもいいですか？");
}

void ShowNoDataToWrite(std::uint64_t position, std::uint64_t length) {
    Show(platform::Format(
        "共有メモリイメージファイル書き込み位置にデータがありません。\n"
        "共有メモリイメージファイル書き込み位置：%llu (byte)\n"
        "共有メモリイメージファイルサイズ　　　　　：%llu (byte)",
        static_cast<unsigned long long>(position), static_cast<unsigned long long>(length)));
}

void ShowShortWrite(std::uint64_t available, std::uint32_t rangeSize) {
    Show(platform::Format(
        "共有メモリイメージファイル書き込みサイズが共有メモリサイズより小さいです。\n"
        "共有メモリイメージファイル書き込みサイズのみデータを書き込みます。\n"
        "共有メモリイメージファイル書き込みサイズ：%llu (byte)\n"
        "共有メモリ書き込みエリアサイズ　　　　　　：%u (byte)",
        static_cast<unsigned long long>(available), rangeSize));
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

// ---- Writing an image pair ----------------------------------------------------------

// One file of an image pair on its way in. The old file is held without sharing while it is
// replaced; the new contents go to a temporary file beside it, which is held as well from the
// moment it is complete until the pair is in place. A program that opens the files without
// sharing therefore never meets a new management file beside an old data file or the reverse.
struct StagedFile {
    explicit StagedFile(std::string filePath) : path(std::move(filePath)) {}

    std::string path;
    bool held = false;  // HoldOld succeeded
    ExclusiveFile old;  // the file being replaced, when there is one
    ReplacingFile replacement;
    ExclusiveFile finished;  // the complete temporary file
};

// Takes the lock that keeps other writers off the pair (its folder's) from before the first byte to
// after the last rename; false (reported) when another writer kept it too long.
bool TakePairLock(FolderWriteLock& lock, const std::string& managementPath) {
    if (lock.Take(managementPath)) return true;
    ReportWriteError(managementPath);
    return false;
}

// Takes the lock of the file being replaced; false (reported) when another program holds it or
// it cannot be opened. A missing file needs no lock.
bool HoldOld(StagedFile& file) {
    if (file.held) return true;
    if (!platform::files::Exists(file.path) ||
        file.old.Open(file.path, OpenMode::ReadWrite) == OpenResult::Opened) {
        file.held = true;
        return true;
    }
    ReportWriteError(file.path);
    return false;
}

// Ends the new file (on the disk) and keeps a temporary file held; false when anything failed. A
// file written in place is held already through the old file's lock.
bool Finish(StagedFile& file) {
    return (file.replacement.InPlace() ||
            file.finished.Hold(file.replacement.Descriptor()) == OpenResult::Opened) &&
           file.replacement.Finish();
}

// Copies bytes [begin, end) of the old data file into the new one.
bool CopyOldBytes(const ExclusiveFile& old, std::uint64_t begin, std::uint64_t end,
                  ReplacingFile& to) {
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(end - begin, 1 << 16));
    for (std::uint64_t position = begin; position < end;) {
        const std::size_t wanted = std::min<std::uint64_t>(end - position, buffer.size());
        const std::int64_t got = old.ReadAt(position, buffer.data(), wanted);
        if (got <= 0 || !to.Write(buffer.data(), static_cast<std::size_t>(got))) return false;
        position += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool RangeInside(const ImageRecord& record, std::size_t sourceSize) {
    return record.RelativeAddress <= sourceSize &&
           record.RangeSize <= sourceSize - record.RelativeAddress;
}

// Writes the new data file beside the old one: the old file's bytes with the record's range
// written over them, so bytes before and beyond the range stay as they were.
ImageWriteResult StageImageData(FolderWriteLock& lock, StagedFile& management, StagedFile& data,
                                std::span<const std::uint8_t> source, ImageRecord& record,
                                const SourceStillWhole& stillWhole) {
    if (!RangeInside(record, source.size())) {
        ReportWriteError(data.path);
        return ImageWriteResult::FileError;
    }
    if (platform::files::Exists(data.path) && !AskOverwrite()) return ImageWriteResult::Declined;
    if (!TakePairLock(lock, management.path)) return ImageWriteResult::FileError;
    // Both old files are held before a byte is written: a data file written in place must not
    // change while its management file cannot follow.
    if (!HoldOld(data) || !HoldOld(management)) return ImageWriteResult::FileError;
    ApplyPositionInName(management.path, record);
    const std::uint64_t position = ImageDataOffset(record, record.BytePosition);
    const std::uint64_t length = data.old.Size();  // 0 for a new data file
    std::uint64_t count = record.RangeSize;
    if (IsPositioned(record)) {
        // A positioned write only overwrites bytes the data file already holds.
        if (position >= length) {
            ShowNoDataToWrite(position, length);
            return ImageWriteResult::NoDataAtPosition;
        }
        if (length - position < record.RangeSize) {
            ShowShortWrite(length - position, record.RangeSize);
            count = length - position;
        }
    }
    const std::uint64_t end = position + count;
    const bool opened = data.replacement.Open(data.path, ReplacingFile::Durability::Synced) &&
                        CopyOldBytes(data.old, 0, std::min(position, length), data.replacement);
    const std::size_t writtenBefore = data.replacement.Written();
    const bool rangeWritten =
        opened && data.replacement.Write(source.data() + record.RelativeAddress, count);
    // The system refuses to read source bytes that are no longer there. That is a cut from the
    // first byte it could not read, counted as one, so the refusal names the size that held even
    // when the memory has grown back before anyone looks.
    const bool writeMetCut = opened && !rangeWritten && data.replacement.WriteFailure() == EFAULT;
    if (writeMetCut) {
        platform::memory_guard::CountKernelFault(source.data() + record.RelativeAddress +
                                                 (data.replacement.Written() - writtenBefore));
    }
    const bool sourceCut = writeMetCut || (rangeWritten && stillWhole && !stillWhole());
    const bool written = rangeWritten && !sourceCut &&
                         (end >= length || CopyOldBytes(data.old, end, length, data.replacement)) &&
                         Finish(data);
    if (!written) {
        data.replacement.Abandon();
        if (sourceCut) return ImageWriteResult::SourceCut;
        ReportWriteError(data.path);
        return ImageWriteResult::FileError;
    }
    return ImageWriteResult::Written;
}

// Writes the new management file, the first `count` bytes of the record, beside the old one.
bool StageRecord(StagedFile& management, const ImageRecord& record, std::size_t count) {
    if (!HoldOld(management)) return false;
    const ImageRecordBytes bytes = EncodeImageRecord(record);
    if (management.replacement.Open(management.path, ReplacingFile::Durability::Synced) &&
        management.replacement.Write(bytes.data(), count) && Finish(management)) {
        return true;
    }
    management.replacement.Abandon();
    ReportWriteError(management.path);
    return false;
}

// ---- Reading ------------------------------------------------------------------------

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
        if (!quiet) ShowNoDataToRead(length, position);
        return ImageReadResult::NotRead;
    }
    const bool shortRead = count < record.RangeSize;
    if (shortRead && !quiet) ShowShortRead(record, count);
    if (!shortRead && record.RangeSize != 0)
        count = std::min<std::uint64_t>(count, record.RangeSize);
    count = std::min<std::uint64_t>(count, destination.size());
    const std::int64_t got = file.ReadAt(position, destination.data(), count);
    if (got != static_cast<std::int64_t>(count)) {
        // The system refuses to read into pages of a view whose object a target cut: that is no
        // file error, and the guard counts the cut for the caller's watch.
        if (got < 0 && errno == EFAULT &&
            platform::memory_guard::CountKernelFault(destination.data())) {
            return ImageReadResult::DestinationCut;
        }
        ReportReadError(quiet, dataPath);
        return ImageReadResult::NotRead;
    }
    return shortRead && quiet ? ImageReadResult::ShortRead : ImageReadResult::Read;
}

ImageWriteResult WriteImageFile(ImageWritePart what, const std::string& managementPath,
                                const std::string& dataPath, std::span<const std::uint8_t> source,
                                ImageRecord& record, std::uint32_t recordBytes,
                                const SourceStillWhole& stillWhole) {
    const bool withData = what == ImageWritePart::DataAndRecord;
    // Declared first, so it is released last: after the locks on the pair's files are gone.
    FolderWriteLock pairLock;
    StagedFile data(dataPath);
    StagedFile management(managementPath);
    if (withData) {
        const ImageWriteResult staged =
            StageImageData(pairLock, management, data, source, record, stillWhole);
        if (staged != ImageWriteResult::Written) return staged;
    } else if (!TakePairLock(pairLock, managementPath)) {
        return ImageWriteResult::FileError;
    }
    const std::size_t count = std::min<std::size_t>(recordBytes, kImageRecordSize);
    if (!StageRecord(management, record, count)) return ImageWriteResult::FileError;
    // Both new files are complete on the disk: the data file goes in first, then its record; a
    // record that cannot follow brings the old data file back.
    if (!withData) {
        if (management.replacement.Replace()) return ImageWriteResult::Written;
        ReportWriteError(managementPath);
        return ImageWriteResult::FileError;
    }
    switch (platform::files::ReplaceBoth(data.replacement, management.replacement)) {
        case platform::files::PairFailure::None:
            return ImageWriteResult::Written;
        case platform::files::PairFailure::First:
            ReportWriteError(dataPath);
            return ImageWriteResult::FileError;
        case platform::files::PairFailure::Second:
            break;
    }
    ReportWriteError(managementPath);
    return ImageWriteResult::FileError;
}

}  // namespace service
