#pragma once

// Files written whole, and files appended to, without ever damaging what is
// there or writing through a planted link.
//
// A file the console writes whole goes to a temporary file in the same folder
// and is renamed over the old one only once every byte is written, so a full
// disk or a failed write leaves the old file exactly as it was. The new file
// keeps what the owner gave the old one: its permissions (never the setuid,
// setgid or sticky bit: the console wrote the bytes), its owner and group, its
// extended attributes and access lists (never a file capability; a security
// label where the process may give it, else the folder's stands). The temporary
// of an existing file is made 0600 and has all of that before its first byte,
// so no one the old file kept out can read the new bytes meanwhile. A file the
// user may not write is refused, as a plain write would be.
//
// Where a rename cannot keep what the owner gave (a second name of the file, an
// owner this process cannot give back, a folder that refuses new files, an
// attribute that cannot be copied), the file is written in place. The new
// bytes then gather in memory first; only when all are there, the room for them
// is taken (without changing the file's length), they fit under the process's
// file-size limit and the old bytes are kept aside is the file overwritten from
// its start and cut to its new length. Old bytes that cannot be kept (they pass
// the file-size limit themselves) fail the write with the target untouched.
// Should the overwrite still fail (a disk that cannot reserve room and is full,
// an I/O error, the limit), the old bytes are written back.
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
#include <functional>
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

    // Starts writing path (CP932): creates the temporary file beside it, or prepares a write in
    // place. False, with errno set, when the target is a symbolic link (ELOOP), the user may not
    // write it (EACCES, EROFS, ...) or the folder cannot take a new file.
    bool Open(const std::string& path, Durability durability = Durability::Flushed);
    // As Open, for a path already in the system's encoding (UTF-8), as folder walks hold them.
    bool OpenSystemPath(const std::string& systemPath, Durability durability = Durability::Flushed);
    // Writes all count bytes after those written so far; false on failure (EFBIG, before a byte
    // is written, when the file would pass the process's file-size limit). A failure sticks: the
    // following Commit fails.
    bool Write(const void* data, std::size_t count);
    // Finish, then Replace: the usual end of a file written whole.
    bool Commit();
    // Flushes (Synced: onto the disk) and closes the file written. False (errno set, the temporary
    // removed) when any byte could not be written. A temporary stays beside the target, still
    // locked, for Rename. Written in place: checks that the new bytes fit (room on the disk, the
    // file-size limit) and keeps the old ones aside, without touching the target yet. Files that
    // must change together are all finished before the first is renamed.
    bool Finish();
    // Rename, then SyncFolder.
    bool Replace();
    // Checks once more that the target is no symbolic link and renames the finished temporary
    // over it. False (errno set, the target untouched, the temporary removed) on failure. Written
    // in place: overwrites the target now; on failure its old bytes are written back.
    bool Rename();
    // Synced: puts the rename on the disk (fsync of the folder). False, errno set, when that
    // failed: the new file is in place but may not survive a crash.
    bool SyncFolder();
    // Before Rename: keeps the file being replaced, so that PutOldBack can bring it back after the
    // rename (a second, temporary name; in place, a copy of its bytes). The caller holds the old
    // file locked meanwhile (a leftover that is locked is not removed). Does nothing when there is
    // no old file or the file system refuses a second name.
    void KeepOld();
    // After Rename: puts the file kept by KeepOld back in place of the new one. False (errno set)
    // when nothing was kept or the rename failed.
    bool PutOldBack();
    // Drops the temporary file, written or finished, and the old file's second name; the target
    // stays as it was. Does nothing when there is nothing to drop.
    void Abandon();

    bool IsOpen() const { return descriptor_ >= 0; }
    // Descriptor the bytes go to until Finish (the temporary; in place, where the new bytes
    // gather), -1 while closed. Bytes written to it directly count as written from its present
    // offset on.
    int Descriptor() const { return descriptor_; }
    // True when the target is written in place rather than replaced.
    bool InPlace() const { return inPlace_; }
    // Bytes written so far.
    std::size_t Written() const { return written_; }
    // errno of the first failed write; 0 when none failed.
    int WriteFailure() const { return failure_; }

  private:
    // Makes the temporary file (mode: its permissions at creation); false with errno set.
    bool CreateTemporary(mode_t mode);
    // Gives the temporary the old file's owner, group, attributes and permissions; false when it
    // cannot keep them all.
    bool TakeOver(int old, const struct stat& status);
    // Prepares a write in place of the open target (status: its status when it was opened).
    bool StartInPlace(int target, const struct stat& status);
    // In place: copies the target's present bytes aside, so a failed overwrite can restore them.
    // False (errno set) when they cannot be kept: the target must then not be touched.
    bool CopyOldAside();
    // In place: overwrites the target with the gathered bytes; false (errno set) on failure.
    bool OverwriteInPlace();
    // In place: writes the copied old bytes back over the target.
    bool RestoreInPlace();
    // Removes the temporary file and leaves `failure` in errno; always false.
    bool Drop(int failure);

    std::string target_;     // system path (UTF-8) of the file being replaced
    std::string temporary_;  // system path of the temporary file
    std::string kept_;       // second name of the old file (KeepOld)
    int descriptor_ = -1;
    int hold_ = -1;  // the finished temporary, or the gathered bytes in place, until Rename
    Durability durability_ = Durability::Flushed;
    bool inPlace_ = false;
    bool finished_ = false;
    int targetDescriptor_ = -1;  // in place: the target, open for writing
    int oldBytes_ = -1;          // in place: a copy of the target's bytes before the overwrite
    bool overwritten_ = false;   // in place: the target holds the new bytes
    mode_t oldMode_ = 0;         // in place: the file's permissions when it was opened
    off_t oldLength_ = 0;        // in place: the file's length when it was opened
    bool failed_ = false;
    int failure_ = 0;  // errno of the first failed write
    std::size_t written_ = 0;
};

// Held by the writer of files that must change together (an image pair) from before the first
// byte to after the last rename, and only then: writers of the same folder take turns, so the
// files on disk are always one writer's. A second writer waits for the first a few seconds, then
// gives up. It binds writers that take it; readers lock the files themselves.
class FolderWriteLock {
  public:
    // Spends the pause between two tries of a lock another writer holds (about 10 ms). The
    // console keeps its windows painting and its timers running in it.
    using Pause = std::function<void()>;

    FolderWriteLock() = default;
    ~FolderWriteLock();
    FolderWriteLock(const FolderWriteLock&) = delete;
    FolderWriteLock& operator=(const FolderWriteLock&) = delete;

    // Takes the lock of the folder that holds path (CP932), trying 500 times with `pause` (empty:
    // a sleep of 10 ms) between the tries. False, errno set (EWOULDBLOCK when another writer kept
    // it all the while), when it could not.
    bool Take(const std::string& path, const Pause& pause = {});
    // Releases the lock; does nothing when it is not held.
    void Release();

  private:
    int descriptor_ = -1;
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
