#pragma once

// A process may run under a file-size limit (RLIMIT_FSIZE, `ulimit -f`). By
// default a write past it raises SIGXFSZ, which ends the process on the spot:
// a file half written, shared memories never closed. A program that ignores
// SIGXFSZ instead sees such a write fail with EFBIG, and handles it as the
// failed write it is (the old file kept, the failure reported).
//
// The console and the tools that write files call IgnoreFileSizeSignal first
// thing in main, before any byte is written. The programs they start get the
// default disposition back (platform/process resets every signal in the child).

namespace platform {

// Sets SIGXFSZ to ignored for the whole process.
void IgnoreFileSizeSignal();

}  // namespace platform
