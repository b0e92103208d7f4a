#pragma once

// Files written whole, and files appended to, without ever damaging what is
// there or writing through a planted link.
//
// A file the console writes whole goes to a temporary file in the same folder
// and is renamed over the old one only once every byte is written, so a full
// disk or a failed write leaves the old file exactly as it was. A target that
// is a symbolic link is refused: the link's last component is never followed
// for writing (reading through links stays allowed elsewhere).

#include <cstddef>
#include <string>

namespace platform::files {

class ReplacingFile {
  public:
    // How far Commit pushes the bytes before the rename.
    enum class Durability {
        Flushed,  // handed to the system: enough for dumps and lists
        Synced,   // on the disk (fsync of the file and its folder): images, INI files
    };

    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file beside path (CP932). False, with errno set, when the target
    // is a symbolic link (ELOOP) or the folder cannot take a new file.
    bool Open(const std::string& path, Durability durability = Durability::Flushed);
    // As Open, for a path already in the system's encoding (UTF-8), as folder walks hold them.
    bool OpenSystemPath(const std::string& systemPath, Durability durability = Durability::Flushed);
    // Writes all count bytes to the temporary file; false on failure. A failure sticks: the
    // following Commit fails.
    bool Write(const void* data, std::size_t count);
    // Finish, then Replace: the usual end of a file written whole.
    bool Commit();
    // Flushes (Synced: onto the disk) and closes the temporary file, which stays beside the
    // target for Replace. False (errno set, the temporary removed) when any byte could not be
    // written. Files that must change together are all finished before the first is replaced.
    bool Finish();
    // Checks once more that the target is no symbolic link and renames the finished temporary
    // over it. False (errno set, the target untouched, the temporary removed) on failure.
    bool Replace();
    // Drops the temporary file, written or finished; the target stays as it was. Does nothing
    // when there is none.
    void Abandon();

    bool IsOpen() const { return descriptor_ >= 0; }
    // Descriptor of the temporary file, -1 while closed.
    int Descriptor() const { return descriptor_; }
    // Bytes written so far.
    std::size_t Written() const { return written_; }
    // errno of the first failed write; 0 when none failed.
    int WriteFailure() const { return failure_; }

  private:
    // Removes the temporary file and leaves `failure` in errno; always false.
    bool Drop(int failure);

    std::string target_;     // system path (UTF-8) of the file being replaced
    std::string temporary_;  // system path of the temporary file
    int descriptor_ = -1;
    Durability durability_ = Durability::Flushed;
    bool failed_ = false;
    int failure_ = 0;  // errno of the first failed write
    std::size_t written_ = 0;
};

// Opens path (CP932) for appending, creating it when missing (mode 0666 less the umask), never
// through a symbolic link in its last component. The descriptor (close-on-exec), or -1 with
// errno set (ELOOP for a link).
int OpenForAppend(const std::string& path);

// True when path (CP932) names a symbolic link itself (not what it points to).
bool IsSymbolicLink(const std::string& path);

}  // namespace platform::files
