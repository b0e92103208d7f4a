#pragma once
// One file operation of the system-management window (copying a site folder,
// moving a site or a definition file to the trash) run on a worker thread,
// while the calling thread keeps its windows painting and its timers firing in
// the wait the caller supplies. Each operation uses a fresh object on the
// caller's stack.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/worker.h"

namespace console::site {

// Function codes of an operation.
inline constexpr int kFoCopy = 2;
inline constexpr int kFoDelete = 3;
// The one flag word every operation of the console uses: silent, no questions (yes to all),
// deletions to the trash, missing destination folders made without asking, no error boxes.
inline constexpr std::uint16_t ShellOperationFlags = 0x0654;

// Why an operation failed.
enum class FileOperationFailure {
    None,
    NotStarted,         // the worker thread could not be started
    UnknownFunction,    // neither copy nor delete
    SourceMissing,      // a source does not exist
    DestinationFolder,  // the destination folder could not be made (Error holds the cause)
    CopyIncomplete,     // some files or folders were not copied
    TrashFailed,        // a source could not be moved to the trash
};

// The reason of a failure as the user reads it (CP932).
std::string DescribeFailure(FileOperationFailure failure, int error);
// The cause of a failed file-system call as the user reads it (CP932), from its error number.
std::string DescribeFileError(int error);

class clsSHFileOperation {
  public:
    // What the operation does. Copy sources are "folder/*" (the folder's contents) or a file or
    // folder, copied into the one destination folder, which is made when missing; existing files
    // there are overwritten. Delete sources are moved to the user's trash.
    struct OperationRecord {
        int Function = 0;
        std::vector<std::string> Source;
        std::vector<std::string> Destination;
        std::uint16_t Flags = 0;
    };

    // Keeps the calling thread's windows alive until isDone() is true; returns at once when it
    // is true already.
    using Waiter = std::function<void(const std::function<bool()>& isDone)>;

    clsSHFileOperation() = default;
    virtual ~clsSHFileOperation() = default;
    clsSHFileOperation(const clsSHFileOperation&) = delete;
    clsSHFileOperation& operator=(const clsSHFileOperation&) = delete;

    // Starts the operation on a worker thread and returns once it has ended, having waited in
    // `wait`; true when everything was done. Run it once per object.
    bool Run(int function, std::vector<std::string> source, std::vector<std::string> destination,
             const Waiter& wait);

    // The failure of the finished operation and the system's error number behind it (0: none).
    FileOperationFailure Failure() const { return failure_; }
    int Error() const { return error_; }
    // DescribeFailure of the finished operation.
    std::string FailureReason() const { return DescribeFailure(failure_, error_); }

    // What the operation running now would leave if the process ended before it (CP932): the
    // line the debug log keeps when an end abandons it; empty when none runs.
    static std::string DescribeAbandoned();

    OperationRecord Operation;
    // -1 after construction, 0 while running and after success, 1 after a failure.
    int Result = -1;

  private:
    // The body of the worker thread: every write here is published by the worker's completion
    // flag (release), which the caller reads (acquire) before it looks at the outcome.
    bool OperationThread();
    void Fail(FileOperationFailure failure, int error = 0);
    void CopySource(const std::string& source, const std::string& destination);
    void DeleteSource(const std::string& source);

    platform::FileWorker worker_;
    FileOperationFailure failure_ = FileOperationFailure::None;
    int error_ = 0;
};

}  // namespace console::site
