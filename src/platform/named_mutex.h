#pragma once

// Named mutexes shared with the target system: an exclusive flock on the file
// /dev/shm/<name>.mutex. The kernel drops the lock when its holder dies, so an
// abandoned mutex never blocks anyone. Not recursive: two objects of one
// process on the same name exclude each other like two processes do.

#include <string>

namespace platform {

class NamedMutex {
  public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates (mode 0600) or opens the mutex called name (CP932); false when the name is unusable
    // or the file cannot be opened, when something other than a regular file has its place (a
    // FIFO, folder or link there is refused at once, never waited on), or when this object is
    // open already.
    bool Open(const std::string& name);
    // Waits without time-out until this object holds the mutex; false when closed or on failure.
    bool Wait();
    // Takes the mutex when it is free; false at once when another holder has it.
    bool TryLock();
    // Releases the mutex held by this object; false when closed or on failure.
    bool Release();
    // Releases the mutex if held and closes the file. Does nothing when closed.
    void Close();

    // True between a successful Open and Close.
    bool IsOpen() const { return fd_ >= 0; }

    // File that carries the mutex called name (UTF-8 path); empty when the name is unusable.
    static std::string FilePath(const std::string& name);
    // Deletes the file of the mutex called name (for tests and tools); false when it was missing.
    static bool Remove(const std::string& name);

  private:
    int fd_ = -1;
};

}  // namespace platform
