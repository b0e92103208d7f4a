#pragma once

// A lock kept in a file beside the files it guards (a log's lock in the log's own folder), so
// that it belongs to them: an exclusive record lock of the open file description, which can be
// taken only through a descriptor open for writing. Only those who may write the lock file can
// hold it, and the kernel drops the lock when its holder ends. The wait for it is bounded.

#include <string>

namespace platform {

class LockFile {
  public:
    enum class Outcome {
        Held,      // this object holds the lock
        Busy,      // another holder kept it all the while
        Unusable,  // the file could not be opened or is no regular file (errno tells why)
    };

    LockFile() = default;
    // Releases the lock if held.
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Opens the lock file at path (CP932), creating it when missing with the mode the files
    // beside it get (0666 less the umask), and takes its lock, waiting at most waitMilliseconds.
    // A link, a FIFO, a folder or a device in its place is refused at once, never waited on.
    Outcome Take(const std::string& path, int waitMilliseconds);
    // Releases the lock and closes the file; does nothing when not held.
    void Release();
    bool Held() const { return descriptor_ >= 0; }

  private:
    int descriptor_ = -1;
};

}  // namespace platform
