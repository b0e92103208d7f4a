#pragma once

// Files written whole, and files appended to, without ever damaging what is
// there or writing through a planted link.
//
// A file the console writes whole goes to a temporary file in the same folder
// and is renamed over the old one only once every byte is written, so a full
// disk or a failed write leaves the old file exactly as it was. The new file
// keeps what the owner gave the old one: its permissions (never the setuid,
// setgid or sticky bit: the console wrote the bytes), its owner and its group.
// A file the user may not write is refused, as a plain write would be.
//
// Where a rename would lose what it cannot carry over (a second name of the
// file, extended attributes or access lists, an owner this process cannot give
// back, a folder that refuses new files), the file is written in place: its
// bytes are overwritten from the start, the room for a longer file is taken
// before its bytes are written, and the file is cut to its new length at the
// end. A failure while writing in place leaves the old length, but the bytes
// written so far stay.
//
// The temporary file has a short name tied to the target's name (".zv-" and a
// hash of the name), so every name that could be written before still can. It
// is locked while its writer lives; one left behind by a writer that was killed
// is removed by the next write of the same file. A target that is a symbolic
// link is refused: the link's last component is never followed for writing
// (reading through links stays allowed elsewhere).

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform::files {

class ReplacingFile {
  public:
    // How far Commit pushes the bytes.
    enum class Durability {
        Flushed,  // handed to the system: enough for dumps and lists
        Synced,   // on the disk (fsync of the file and its folder): images, INI files
    };

    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Starts writing path (CP932): creates the temporary file beside it, or opens the file itself
    // for a write in place. False, with errno set, when the target is a symbolic link (ELOOP), the
    // user may not write it (EACCES, EROFS, ...) or the folder cannot take a new file.
    bool Open(const std::string& path, Durability durability = Durability::Flushed);
    // As Open, for a path already in the system's encoding (UTF-8), as folder walks hold them.
    bool OpenSystemPath(const std::string& systemPath, Durability durability = Durability::Flushed);
    // Writes all count bytes after those written so far; false on failure. A failure sticks: the
    // following Commit fails.
    bool Write(const void* data, std::size_t count);
    // Finish, then Replace: the usual end of a file written whole.
    bool Commit();
    // Flushes (Synced: onto the disk) and closes the file written. False (errno set, the temporary
    // removed) when any byte could not be written. A temporary stays beside the target, still
    // locked, for Rename. Files that must change together are all finished before the first is
    // renamed.
    bool Finish();
    // Rename, then SyncFolder.
    bool Replace();
    // Checks once more that the target is no symbolic link and renames the finished temporary
    // over it. False (errno set, the target untouched, the temporary removed) on failure. A file
    // written in place is in place already.
    bool Rename();
    // Synced: puts the rename on the disk (fsync of the folder). False, errno set, when that
    // failed: the new file is in place but may not survive a crash.
    bool SyncFolder();
    // Before Rename: gives the file being replaced a second, temporary name, so that PutOldBack can
    // bring it back after the rename. The caller holds the old file locked meanwhile (a leftover
    // that is locked is not removed). Does nothing when there is no old file, the file is written
    // in place, or the file system refuses a second name.
    void KeepOld();
    // After Rename: puts the file kept by KeepOld back in place of the new one. False (errno set)
    // when nothing was kept or the rename failed.
    bool PutOldBack();
    // Drops the temporary file, written or finished, and the old file's second name; the target
    // stays as it was. A file written in place gets its old length back. Does nothing when there
    // is nothing to drop.
    void Abandon();

    bool IsOpen() const { return descriptor_ >= 0; }
    // Descriptor of the file written (the temporary, or the target itself in place), -1 while
    // closed. Bytes written to it directly count as written from its present offset on.
    int Descriptor() const { return descriptor_; }
    // True when the target is written in place rather than replaced.
    bool InPlace() const { return inPlace_; }
    // Bytes written so far.
    std::size_t Written() const { return written_; }
    // errno of the first failed write; 0 when none failed.
    int WriteFailure() const { return failure_; }

  private:
    // Makes the temporary file; false with errno set.
    bool CreateTemporary();
    // Gives the temporary the old file's owner, group and permissions; false when it cannot.
    bool TakeOver(const struct stat& old);
    // Writes the open target itself from its start (old: its status when it was opened).
    void StartInPlace(int descriptor, const struct stat& old);
    // Ends a write in place: complete, cut to the offset reached; else back to the old length.
    bool EndInPlace(bool complete);
    // Takes the room for the bytes up to end before they are written in place.
    bool Reserve(std::size_t end);
    // Removes the temporary file and leaves `failure` in errno; always false.
    bool Drop(int failure);

    std::string target_;     // system path (UTF-8) of the file being replaced
    std::string temporary_;  // system path of the temporary file
    std::string kept_;       // second name of the old file (KeepOld)
    int descriptor_ = -1;
    int hold_ = -1;  // the finished temporary, kept open so that its lock lasts until Rename
    Durability durability_ = Durability::Flushed;
    bool inPlace_ = false;
    bool finished_ = false;
    mode_t oldMode_ = 0;        // in place: the file's permissions when it was opened
    off_t oldLength_ = 0;       // in place: the file's length when it was opened
    std::size_t reserved_ = 0;  // in place: bytes the file has room for
    bool failed_ = false;
    int failure_ = 0;  // errno of the first failed write
    std::size_t written_ = 0;
};

// Which of two files put in place together failed.
enum class PairFailure { None, First, Second };

// Puts two finished files in place, first then second, so that a reader never meets the new
// second file beside the old first one. When the second cannot be put in place, the first one's
// old file comes back, and both old files stay. A failed folder sync is reported as well (the new
// files are then in place, but may not survive a crash). errno tells why it failed.
PairFailure ReplaceBoth(ReplacingFile& first, ReplacingFile& second);

// True when path (CP932) names a symbolic link itself (not what it points to).
bool IsSymbolicLink(const std::string& path);

}  // namespace platform::files
