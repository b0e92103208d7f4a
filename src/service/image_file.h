#pragma once
// Images: a range of one shared memory kept on disk as a pair of files, a data
// file with the raw bytes and a management file with one 256-byte record that
// says which memory and range the bytes belong to and where in the data file
// they lie (offset 0, a byte position, or a numbered fixed-size record).
//
// A management file whose name ends in "-NNNNNNNN-BP.mng" or
// "-NNNNNNNN-RP.mng" carries the byte position or record number in its name;
// that number wins over the record's own when the suffix matches the record's
// kind.
//
// Every file is opened without sharing (an exclusive lock held while it is
// read or written), so a read or write fails while another program holds it
// that way; programs that do not lock are not held off.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace service {

inline constexpr std::size_t kImageRecordSize = 256;
inline constexpr const char* kImageMaskPattern = "ZORVEKImage_ptn";

// Where the data lies in the data file (ImageRecord::PositionKind).
inline constexpr std::uint32_t kImageOffsetZero = 0;  // also any value but 1 and 2
inline constexpr std::uint32_t kImageBytePosition = 1;
inline constexpr std::uint32_t kImageRecordPosition = 2;

// Field offsets and sizes of the management record (little endian).
struct ImageRecordLayout {
    static constexpr std::size_t kMemoryName = 0, kMemoryNameSize = 64;
    static constexpr std::size_t kSavedAddress = 64;
    static constexpr std::size_t kMemorySize = 68;
    static constexpr std::size_t kRelativeAddress = 72;
    static constexpr std::size_t kRangeSize = 76;
    static constexpr std::size_t kReserved80 = 80;
    static constexpr std::size_t kPositionKind = 84;
    static constexpr std::size_t kHeaderSize = 88;
    static constexpr std::size_t kRecordSize = 92;
    static constexpr std::size_t kBytePosition = 96;  // 64 bits
    static constexpr std::size_t kRecordNumber = 104;
    static constexpr std::size_t kReserved108 = 108;
    static constexpr std::size_t kMaskPattern = 112, kMaskPatternSize = 16;
    static constexpr std::size_t kDataFileName = 128, kDataFileNameSize = 128;
};

// The content of a management file. Texts are CP932; each is stored in its
// fixed field with at least one terminating NUL.
struct ImageRecord {
    std::string MemoryName;          // def name or display name of the memory
    std::uint32_t SavedAddress = 0;  // reserved, 0 in every record made here
    std::uint32_t MemorySize = 0;    // size of the memory when the record was made
    std::uint32_t RelativeAddress = 0;
    std::uint32_t RangeSize = 0;
    std::uint32_t Reserved80 = 0;
    std::uint32_t PositionKind = kImageOffsetZero;
    std::uint32_t HeaderSize = 0;  // record position: offset of record 1
    std::uint32_t RecordSize = 0;  // record position: length of one record
    std::uint64_t BytePosition = 0;
    std::uint32_t RecordNumber = 0;  // counted from 1; 0 counts as 1
    std::uint32_t Reserved108 = 0;
    std::string MaskPattern;   // kImageMaskPattern in a valid management file
    std::string DataFileName;  // bare name of another data file in the img folder

    bool operator==(const ImageRecord&) const = default;
};

using ImageRecordBytes = std::array<std::uint8_t, kImageRecordSize>;

// The 256 bytes of a record. Texts longer than their field less one byte are
// cut on a character boundary.
ImageRecordBytes EncodeImageRecord(const ImageRecord& record);
// The record in `bytes` (at most 256 are used; missing bytes count as 0).
// Each text is read up to its first NUL and never beyond its field.
ImageRecord DecodeImageRecord(std::span<const std::uint8_t> bytes);

// True when the record carries the mask of a valid management file.
bool HasImageMask(const ImageRecord& record);
// True for an empty name or a bare file name: no '/', no '\' and no "..".
bool IsBareDataFileName(const std::string& name);

// Applies the position carried by the management file's name to `record`
// (by the record's kind); leaves the record alone when the name carries none
// or its suffix does not match the kind.
void ApplyPositionInName(const std::string& managementPath, ImageRecord& record);

// Offset of the data in the data file: `bytePosition` for kind 1, the record
// position for kind 2 (HeaderSize + (N - 1) * RecordSize in 64 bits, N 0
// counting as 1), 0 for any other kind.
std::uint64_t ImageDataOffset(const ImageRecord& record, std::uint64_t bytePosition);

enum class ImageReadResult {
    Read = 0,       // read
    NotRead = 1,    // missing file, no data at the position, refused record or file error
    ShortRead = 2,  // quiet only: the data file held less than the range; that much was read
    // The destination is a guarded view whose object a target cut under the read: not reported,
    // and counted as a cut of the view (memory_guard.h), so the caller's watch sees it.
    DestinationCut = 3,
};

// Reads the management file into `record`: at most `maxBytes` bytes (0: the
// whole file), never more than 256; a shorter file leaves the rest of the
// record as it was. Then applies the position in the file's name. A record
// whose DataFileName is not a bare file name is refused. With `quiet` no
// message box is shown; file errors are logged in either mode.
ImageReadResult ReadImageFile(bool quiet, const std::string& managementPath, ImageRecord& record,
                              std::uint32_t maxBytes = kImageRecordSize);

// Reads image data from the data file into `destination`, at the position
// that `record` describes (kind 1: `bytePosition`); at most `maxBytes` bytes
// (0: everything to the end of the file), at most the record's range when it
// is not 0, and never more than destination.size().
ImageReadResult ReadImageFile(bool quiet, const std::string& dataPath,
                              std::span<std::uint8_t> destination, std::uint64_t bytePosition,
                              const ImageRecord& record, std::uint32_t maxBytes);

enum class ImageWritePart { RecordOnly, DataAndRecord };

enum class ImageWriteResult {
    Written,
    Declined,          // the user declined to overwrite the data file
    NoDataAtPosition,  // a positioned write found no data file bytes at its position
    FileError,         // a file could not be opened, written or replaced (reported)
    SourceCut,         // the source lost bytes of the range while they were written (not reported)
    // The management file appeared or vanished while the save waited for its turn, against what
    // the caller found when it built the record: nothing written or shown; build it again.
    PairChanged,
};

// Asked once the data are written, before the record goes in: false when the source was cut
// meanwhile and what was written cannot be trusted.
using SourceStillWhole = std::function<bool()>;

struct ImageWriteOptions {
    SourceStillWhole stillWhole;
    // Spent between two tries of the folder's lock while another save holds it (about 10 ms
    // each, a few seconds in all); empty: a sleep. The console keeps its windows painting and its
    // timers running in it.
    std::function<void()> lockPause;
    // Whether the management file existed when the caller built the record from it (unset: as
    // the writer finds it before it asks its questions). Checked again under the lock.
    std::optional<bool> managementExisted;
};

// Writes the image data and then the record (DataAndRecord), or only the record. The data are
// the record's range of `source`, the memory's view. The record's first `recordBytes` bytes (at
// most 256) make the management file. The position in the management file's name is stored into
// `record`.
//
// Every question and warning (overwrite the data file, no data or too few bytes at a positioned
// write's position) comes before the folder's lock is taken, and every failure is shown after it
// is released: one save at a time writes the pairs of a folder, so the pair on disk is always one
// save's, and a save waits for another only while that one writes. Under the lock the save checks
// what its questions rested on: a file of the pair that appeared or vanished meanwhile is asked
// about again (PairChanged when the caller must build the record again), and a positioned write
// whose data file no longer holds the block's bytes at its position (it was shortened) is refused
// with a message; a data file that grew meanwhile takes the block. A save that waits a few seconds
// in vain says that another save into the folder did not finish.
//
// A positioned write (kinds 1 and 2) goes into the data file where it lies, the same inode, so a
// program that holds the file open reads the block through its descriptor and its later writes
// stay in the file; only bytes the data file already holds are overwritten. The block's old bytes
// are kept first; a write that fails puts them back, the data are synced before the record goes
// in, and a record that cannot be written brings the old block back. The old bytes go back only
// where the range still holds the block this save wrote: a target's newer bytes stay, and a
// message says that the old block could not be put back. The record is written whole beside its
// old file before the block goes in. Once the block is on the disk, the data file's path must
// still name the file written: a target that renamed another file over it meanwhile makes the
// save fail with a message naming it, and the management file is not written.
//
// The image's own data file (any other kind) is written whole to a temporary file beside it and
// synced; only when both files are complete does the data file replace the old one, and then the
// management file, so a failed write (a full disk) leaves both old files exactly as they were;
// bytes of the old data file beyond the range are kept. Should the management file then fail to
// replace its old one, the old data file is put back and the failure is reported. A file that a
// rename would rob of what its owner gave it (a second name, an owner the process cannot give
// back) is written in place instead, only once both new files are complete and checked.
//
// The old files are held without sharing while they are written, so a program that holds one
// that way makes the save fail. A file that is a symbolic link is refused and named.
//
// `source` may be a shared memory that its target cuts at any time: the bytes go from it to the
// file by the system, which fails a read past the memory's end rather than faulting, and a
// source found cut then, or by `stillWhole`, leaves both old files and is SourceCut.
ImageWriteResult WriteImageFile(ImageWritePart what, const std::string& managementPath,
                                const std::string& dataPath, std::span<const std::uint8_t> source,
                                ImageRecord& record, std::uint32_t recordBytes = kImageRecordSize,
                                const ImageWriteOptions& options = {});

}  // namespace service
