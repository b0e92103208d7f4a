#pragma once

// Files and folders. Every path is CP932 text with '/' separators; it becomes
// UTF-8 only at the system call (see SystemPath). Names read from folders come
// back as CP932.
//
// Names ignore ASCII case the way a Windows installation expects: a path whose
// exact spelling is missing reaches the one entry of its folder that differs
// only in ASCII case (the first in byte order when several do), component by
// component. Created files and folders get the spelling the caller gave.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::files {

// What a path names (symbolic links followed).
enum class Kind { Missing, File, Folder, Other };

// Status of a path.
struct Info {
    Kind kind = Kind::Missing;
    std::uint64_t size = 0;            // bytes, for files
    std::int64_t modifiedSeconds = 0;  // modification time, seconds since 1970 (UTC)
    std::int32_t modifiedNanoseconds = 0;
};

// The UTF-8 path handed to the system for a CP932 path, with the case of missing names resolved.
std::string SystemPath(const std::string& path);
// The CP932 path as it exists on disk (missing names resolved as SystemPath does).
std::string ResolveCase(const std::string& path);

// Status of path; kind Missing when it cannot be read.
Info GetInfo(const std::string& path);
// What path names.
Kind GetKind(const std::string& path);
// True when path names anything.
bool Exists(const std::string& path);
// True when path is a regular file.
bool IsFile(const std::string& path);
// True when path is a folder.
bool IsFolder(const std::string& path);

// Opens the regular file at path for reading and returns its descriptor (close-on-exec), or -1
// with errno set: ENOENT when it is missing, EISDIR for a folder, ENXIO for anything else that is
// not a regular file. The open never waits: a FIFO, a device or a socket in the place of a file
// the console reads is refused at once instead of blocking until a writer comes.
int OpenForReading(const std::string& path);
// As OpenForReading, for a path that reaches the system exactly as given (no conversion, no
// other case of the name).
int OpenSystemPathForReading(const std::string& systemPath);
// Opens path for appending, creating it when missing (mode 0666 less the umask), never through a
// symbolic link in its last component and, as OpenForReading, only when it is a regular file.
// The descriptor (close-on-exec), or -1 with errno set (ELOOP for a link).
int OpenForAppend(const std::string& path);
// Writes count bytes to descriptor at its current position, continuing only where the system
// wrote less; false, errno set, when one could not be written.
bool WriteAll(int descriptor, const void* data, std::size_t count);

// Creates one folder (mode 0777 less umask); false when it exists already or cannot be made.
bool MakeFolder(const std::string& path);
// As MakeFolder, telling why: 0 when the folder was made, else the system's error number
// (EEXIST when something of that name exists already, ENOENT for an empty path).
int MakeFolderError(const std::string& path);
// Creates path and every missing folder above it; true when path is a folder afterwards.
bool MakeFolderChain(const std::string& path);
// Deletes a file (or an empty folder); false when it is missing or cannot be deleted.
bool Delete(const std::string& path);
// Deletes a folder with everything in it (or a file); false when anything stayed.
bool DeleteTree(const std::string& path);
// Renames from to to, replacing a file named to; false on failure.
bool Rename(const std::string& from, const std::string& to);
// Copies the file from to to, overwriting to and keeping from's modification time.
bool CopyFile(const std::string& from, const std::string& to);
// Copies every file and folder inside from into to (created when missing), overwriting files;
// false when from is no folder or anything could not be copied (the rest is still copied).
bool CopyFolderContents(const std::string& from, const std::string& to);
// Moves path (file or folder) into the user's freedesktop trash so it can be restored;
// false when path is missing, ends in "." or "..", or cannot be moved.
bool MoveToTrash(const std::string& path);
// The trash folder used by MoveToTrash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string TrashFolder();

// Which entries a listing returns.
enum class Entries { Files, Folders };

// True when a CP932 name matches a pattern with '*' and '?', ignoring ASCII case; a trailing
// ".*" also matches a name without any '.' ("*.*" matches every name).
bool MatchesPattern(const std::string& name, const std::string& pattern);
// Names (CP932) of folder's entries that match pattern, sorted by byte order: Files gives every
// entry that is not a folder, Folders every folder except "." and "..". Empty when unreadable.
std::vector<std::string> List(const std::string& folder, const std::string& pattern, Entries which);

// How ExclusiveFile opens its file.
enum class OpenMode {
    Read,          // an existing file, read only
    ReadWrite,     // an existing file, read and write
    CreateOrOpen,  // read and write, created when missing, contents kept
    Truncate,      // read and write, created when missing, emptied once the lock is held
};

// Outcome of ExclusiveFile::Open.
enum class OpenResult { Opened, Missing, Locked, Failed };

// A file opened "without sharing": an open descriptor holding a non-blocking exclusive flock
// until it is closed. It excludes every other holder of the lock (in this or another process);
// programs that do not lock are not held off.
class ExclusiveFile {
  public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;
    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;

    // Opens path and takes the lock; Locked when another holder has it (the file is untouched),
    // Failed for anything but a regular file (refused without waiting, see OpenForReading).
    OpenResult Open(const std::string& path, OpenMode mode);
    // Takes the lock on a file this process has open already (a duplicate of `descriptor` is
    // kept), so that the file stays held after its writer closes it.
    OpenResult Hold(int descriptor);
    // Releases the lock and closes the file; does nothing when closed.
    void Close();
    // True while the file is open (and locked).
    bool IsOpen() const { return descriptor_ >= 0; }
    // The open descriptor, -1 while closed.
    int Descriptor() const { return descriptor_; }
    // Current length of the file in bytes, 0 while closed or on failure.
    std::uint64_t Size() const;
    // Reads up to count bytes at offset; the number read (less at the end), or -1 on failure.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;
    // Writes count bytes at offset (a gap before it reads as zero); false unless all were written.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t count);

  private:
    // Takes the lock on `descriptor`, which this object then owns; closes it on failure.
    OpenResult Lock(int descriptor);

    int descriptor_ = -1;
};

}  // namespace platform::files
