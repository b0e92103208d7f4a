#include "service/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/block_write.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/memory_guard.h"
#include "platform/numbers.h"
#include "platform/replacing_file.h"
#include "service/debug_log.h"
#include "service/file_write_messages.h"
#include "service/list_utilities.h"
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

// A save gave up waiting for another save into the same folder.
void ShowFolderBusy(const std::string& folder) {
    Show(platform::Format("同じフォルダへの別の保存が終わらないため、保存を中止しました。\n(%s)",
                          folder.c_str()));
}

// The data file of a positioned write no longer holds the block's bytes at its position: it was
// shortened while the save asked its questions or waited for its turn.
void ShowRangeGone(const std::string& path) {
    Show(
        platform::Format("共有メモリイメージファイルが短くなり、書き込む範囲のデータがなくなった"
                         "ため、書き込みを中止しました。\n(%s)",
                         path.c_str()));
}

// Another file took the data file's name while the block was written into the file it had.
void ShowDataFileReplaced(const std::string& path) {
    Show(
        platform::Format("共有メモリイメージファイルが書き込み中に置き換えられたため、"
                         "保存を中止しました。\n(%s)",
                         path.c_str()));
}

// A save that failed after its block went in left the block, since the range no longer held it.
void ShowBlockNotPutBack(const std::string& path) {
    Show(
        platform::Format("共有メモリイメージファイルが変更されたため、書き込んだ範囲を元のデータ"
                         "に戻せませんでした。\n(%s)",
                         path.c_str()));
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

// Takes the lock of the file being replaced; false when another program holds it or it cannot be
// opened (never through a link, never anything but a regular file). A missing file needs no lock.
bool HoldOld(StagedFile& file) {
    if (file.held) return true;
    if (!platform::files::Exists(file.path) ||
        file.old.Open(file.path, OpenMode::ReadWrite) == OpenResult::Opened) {
        file.held = true;
    }
    return file.held;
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

// What the questions and warnings before the lock rested on, checked again once it is held.
struct WritePlan {
    bool dataExisted = false;
    bool managementExisted = false;
    std::uint64_t position = 0;  // positioned: where the block starts in it
    std::uint64_t count = 0;     // positioned: how many of the range's bytes fit there
};

// The questions and warnings of a data write, all asked before the lock is taken: whether to
// overwrite, and for a positioned write whether the block has bytes to go over and how many. A
// result ends the save.
std::optional<ImageWriteResult> Decide(const std::string& dataPath, const ImageRecord& record,
                                       WritePlan& plan) {
    using platform::files::Kind;
    plan.dataExisted = platform::files::Exists(dataPath);
    if (plan.dataExisted && !AskOverwrite()) return ImageWriteResult::Declined;
    // The length counts as the file has it once the user has answered: a target may have written
    // to it while the question was open.
    const platform::files::Info info = platform::files::GetInfo(dataPath);
    // What is no regular file is refused once the writer tries to hold it.
    if (!IsPositioned(record) || (info.kind != Kind::File && info.kind != Kind::Missing)) {
        return std::nullopt;
    }
    const std::uint64_t length = info.kind == Kind::File ? info.size : 0;
    plan.position = ImageDataOffset(record, record.BytePosition);
    plan.count = record.RangeSize;
    // A positioned write only overwrites bytes the data file already holds.
    if (plan.position >= length) {
        ShowNoDataToWrite(plan.position, length);
        return ImageWriteResult::NoDataAtPosition;
    }
    if (length - plan.position < record.RangeSize) {
        plan.count = length - plan.position;
        ShowShortWrite(plan.count, record.RangeSize);
    }
    return std::nullopt;
}

// What went wrong while the lock was held; shown once it is released.
struct Failure {
    enum class Text { None, WriteError, FolderBusy, RangeGone, DataFileReplaced };

    Failure() = default;
    Failure(ImageWriteResult failed, Text shown, std::string named)
        : result(failed), text(shown), path(std::move(named)) {}

    ImageWriteResult result = ImageWriteResult::Written;
    Text text = Text::None;
    std::string path;
    // The data file into whose range a target wrote after the block: its bytes stay and the old
    // block is not back (empty: no such file).
    std::string blockLeftIn;
};

Failure SourceCutFailure() { return {ImageWriteResult::SourceCut, Failure::Text::None, {}}; }

Failure WriteErrorAt(const std::string& path) {
    return {ImageWriteResult::FileError, Failure::Text::WriteError, path};
}

// The part of a save that holds the folder's lock: it writes and renames, and shows nothing.
class PairWriter {
  public:
    PairWriter(ImageWritePart what, const std::string& managementPath, const std::string& dataPath,
               std::span<const std::uint8_t> source, const ImageRecord& record,
               std::size_t recordBytes, const ImageWriteOptions& options, const WritePlan& plan)
        : withData_(what == ImageWritePart::DataAndRecord),
          data_(dataPath),
          management_(managementPath),
          source_(source),
          record_(record),
          recordBytes_(recordBytes),
          options_(options),
          plan_(plan) {}

    Failure Run() {
        if (!lock_.Take(management_.path, options_.lockPause)) {
            if (errno != EWOULDBLOCK) return WriteErrorAt(management_.path);
            return {ImageWriteResult::FileError, Failure::Text::FolderBusy, management_.path};
        }
        // Another save may have made or removed a file of the pair while this one waited: what
        // was asked about it is asked again.
        if (platform::files::Exists(management_.path) != plan_.managementExisted) {
            return {ImageWriteResult::PairChanged, Failure::Text::None, management_.path};
        }
        if (withData_ && platform::files::Exists(data_.path) != plan_.dataExisted) {
            return {ImageWriteResult::PairChanged, Failure::Text::None, data_.path};
        }
        // Both old files are held before a byte is written: a data file written in place must not
        // change while its management file cannot follow.
        if (withData_ && !HoldOld(data_)) return WriteErrorAt(data_.path);
        if (!HoldOld(management_)) return WriteErrorAt(management_.path);
        if (!withData_) return WriteRecordOnly();
        return IsPositioned(record_) ? WriteBlock() : WriteWhole();
    }

  private:
    // Writes the new management file, the first bytes of the record, beside the old one.
    bool StageRecord() {
        const ImageRecordBytes bytes = EncodeImageRecord(record_);
        if (management_.replacement.Open(management_.path, ReplacingFile::Durability::Synced) &&
            management_.replacement.Write(bytes.data(), recordBytes_) && Finish(management_)) {
            return true;
        }
        management_.replacement.Abandon();
        return false;
    }

    Failure WriteRecordOnly() {
        if (StageRecord() && management_.replacement.Replace()) return {};
        return WriteErrorAt(management_.path);
    }

    // A positioned block goes into the data file where it lies; its old bytes come back when the
    // block or the record after it fails.
    Failure WriteBlock() {
        // The file may have changed its length since the questions: what still holds the block's
        // bytes at its position takes it; only a file shortened past them is refused.
        if (data_.old.Size() < plan_.position + plan_.count) {
            return {ImageWriteResult::FileError, Failure::Text::RangeGone, data_.path};
        }
        // The record is complete beside its old file before the block goes in, so a record that
        // cannot be written leaves the data file untouched.
        if (!StageRecord()) return WriteErrorAt(management_.path);
        const std::uint8_t* bytes = source_.data() + record_.RelativeAddress;
        platform::files::BlockWrite block;
        if (!block.KeepOld(data_.old.Descriptor(), plan_.position, plan_.count)) {
            return WriteErrorAt(data_.path);
        }
        if (!block.Write(bytes)) {
            const int failure = errno;
            Failure failed = WriteErrorAt(data_.path);
            if (failure == EFAULT) {
                CountSourceCut(bytes + block.Written());
                failed = SourceCutFailure();
            }
            return WithPutBack(failed, block.LastPutBack());
        }
        if (options_.stillWhole && !options_.stillWhole()) {
            return WithPutBack(SourceCutFailure(), block.PutBack());
        }
        // A target that renamed another file over the data file meanwhile has the block in a file
        // that no name leads to: the image would name bytes it never got.
        if (!block.FileStillAt(data_.path)) {
            block.PutBack();  // for whoever still holds the removed file
            return {ImageWriteResult::FileError, Failure::Text::DataFileReplaced, data_.path};
        }
        if (!management_.replacement.Rename()) {
            return WithPutBack(WriteErrorAt(management_.path), block.PutBack());
        }
        if (!management_.replacement.SyncFolder()) return WriteErrorAt(management_.path);
        return {};
    }

    // A failure after which the old block was to go back, noting when the range held a target's
    // newer bytes instead and was left as it is.
    Failure WithPutBack(Failure failure, platform::files::BlockWrite::PutBackOutcome outcome) {
        if (outcome == platform::files::BlockWrite::PutBackOutcome::FileChanged) {
            failure.blockLeftIn = data_.path;
        }
        return failure;
    }

    // The image's own data file is written whole beside the old one: the range from its start,
    // and the old file's bytes beyond it.
    Failure WriteWhole() {
        const std::uint64_t length = data_.old.Size();  // 0 for a new data file
        const std::uint64_t count = record_.RangeSize;
        const std::uint8_t* bytes = source_.data() + record_.RelativeAddress;
        const bool opened = data_.replacement.Open(data_.path, ReplacingFile::Durability::Synced);
        const bool rangeWritten = opened && data_.replacement.Write(bytes, count);
        const bool writeMetCut =
            opened && !rangeWritten && data_.replacement.WriteFailure() == EFAULT;
        if (writeMetCut) CountSourceCut(bytes + data_.replacement.Written());
        const bool sourceCut =
            writeMetCut || (rangeWritten && options_.stillWhole && !options_.stillWhole());
        const bool written =
            rangeWritten && !sourceCut &&
            (count >= length || CopyOldBytes(data_.old, count, length, data_.replacement)) &&
            Finish(data_);
        if (!written) {
            data_.replacement.Abandon();
            if (sourceCut) return SourceCutFailure();
            return WriteErrorAt(data_.path);
        }
        if (!StageRecord()) return WriteErrorAt(management_.path);
        // Both new files are complete on the disk: the data file goes in first, then its record;
        // a record that cannot follow brings the old data file back.
        switch (platform::files::ReplaceBoth(data_.replacement, management_.replacement)) {
            case platform::files::PairFailure::None:
                return {};
            case platform::files::PairFailure::First:
                return WriteErrorAt(data_.path);
            case platform::files::PairFailure::Second:
                break;
        }
        return WriteErrorAt(management_.path);
    }

    // The system refuses to read source bytes that are no longer there. That is a cut from the
    // first byte it could not read, counted as one, so the refusal names the size that held even
    // when the memory has grown back before anyone looks.
    static void CountSourceCut(const std::uint8_t* firstUnread) {
        platform::memory_guard::CountKernelFault(firstUnread);
    }

    // Declared first, so it is released last: after the locks on the pair's files are gone.
    FolderWriteLock lock_;
    const bool withData_;
    StagedFile data_;
    StagedFile management_;
    std::span<const std::uint8_t> source_;
    const ImageRecord& record_;
    std::size_t recordBytes_;
    const ImageWriteOptions& options_;
    const WritePlan& plan_;
};

// Shows what went wrong under the lock, now that it is released.
ImageWriteResult Report(const Failure& failure) {
    switch (failure.text) {
        case Failure::Text::None:
            break;
        case Failure::Text::WriteError:
            ReportWriteError(failure.path);
            break;
        case Failure::Text::FolderBusy:
            ShowFolderBusy(SplitPath(failure.path).Folder);
            break;
        case Failure::Text::RangeGone:
            ShowRangeGone(failure.path);
            break;
        case Failure::Text::DataFileReplaced:
            ShowDataFileReplaced(failure.path);
            break;
    }
    if (!failure.blockLeftIn.empty()) ShowBlockNotPutBack(failure.blockLeftIn);
    return failure.result;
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
        file.Close();  // no box while the file is held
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
        file.Close();
        ReportReadError(quiet, dataPath);
        return ImageReadResult::NotRead;
    }
    return shortRead && quiet ? ImageReadResult::ShortRead : ImageReadResult::Read;
}

ImageWriteResult WriteImageFile(ImageWritePart what, const std::string& managementPath,
                                const std::string& dataPath, std::span<const std::uint8_t> source,
                                ImageRecord& record, std::uint32_t recordBytes,
                                const ImageWriteOptions& options) {
    const bool withData = what == ImageWritePart::DataAndRecord;
    if (withData && !RangeInside(record, source.size())) {
        ReportWriteError(dataPath);
        return ImageWriteResult::FileError;
    }
    if (withData) ApplyPositionInName(managementPath, record);
    const std::size_t count = std::min<std::size_t>(recordBytes, kImageRecordSize);
    for (;;) {
        WritePlan plan;
        if (withData) {
            if (const std::optional<ImageWriteResult> ended = Decide(dataPath, record, plan)) {
                return *ended;
            }
        }
        plan.managementExisted =
            options.managementExisted.value_or(platform::files::Exists(managementPath));
        Failure failure;
        {
            PairWriter writer(what, managementPath, dataPath, source, record, count, options, plan);
            failure = writer.Run();
        }  // every lock of the save is released here, before anything is shown
        if (failure.result != ImageWriteResult::PairChanged) return Report(failure);
        // A changed data file is asked about again here; a changed management file too, unless
        // the caller built the record from it and must build it again.
        if (failure.path == managementPath && options.managementExisted) {
            return ImageWriteResult::PairChanged;
        }
    }
}

}  // namespace service
