#pragma once
// Internal failure reports of the service library: two debug log channels that
// append time-stamped lines to "../log/Mirlan_Log.log" and "../log/Oskerd_Log.log"
// (relative to the current folder, which is the installation's bin folder), and
// a table of numbered messages whose texts start with their code.
//
// Not thread-safe: every caller runs on the UI thread (WriteDebugLogFromAnyThread aside).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace service {

// Channel numbers of WriteDebugLog.
inline constexpr int kMirlanChannel = 1;
inline constexpr int kOskerdChannel = 2;

// Longest text of one line in bytes; a longer text is cut on a character boundary.
inline constexpr std::size_t kDebugLogTextLimit = 900;
// A log file longer than this is moved to its ".bak" name before the next line.
inline constexpr long kDebugLogRollOverSize = 1024000;
// Size of the buffer that FormatMessageByCode and GetMessageByCode fill, terminator included.
inline constexpr std::size_t kMessageBufferSize = 1024;

// Appends one line "yyyy/mm/dd hh:mm:ss.mmm <prefix><text>" with CR LF to the channel's
// log. Returns 0 when written, -1 when the log file cannot be opened (its folder is never
// created) or the line cannot be written (a file-size limit, a full disk: standard error then
// says why, once until a line is written again), -2 for a channel other than 1 or 2 (nothing is
// written). `text` may be null.
// A log file that is a symbolic link is never written through: the first line refused so
// shows a message box that names it.
int WriteDebugLog(int channel, const char* text);

// The same line for a thread other than the UI thread, at a moment the UI thread may be anywhere
// (a process ending while its UI thread cannot come back): the file is opened for this line
// alone; the channel's own file, its roll-over and its reports are left untouched.
int WriteDebugLogFromAnyThread(int channel, const char* text);

// Closes both channels' files; the next line opens them again, and a log refused as a
// symbolic link is reported again (for tests and at exit).
void CloseDebugLogs();

// The constant text of a message code (1 to 230, 8000 to 8039). Sets *error (when not null)
// to 0 for a known code; for any other code sets it to -1 and returns the text of entry 0.
const char* GetMessageText(int code, int* error);

// The message text with its one placeholder (%s or %d) replaced by `argument`, in the
// process-wide message buffer (valid until the next formatting call). An unknown code gives
// entry 0 with the code in place of its number.
const char* FormatMessageByCode(int code, const char* argument);

// A known code's constant text with its placeholder unfilled; an unknown code gives entry 0
// formatted with the code, in the message buffer.
const char* GetMessageByCode(int code);

// Logs the message of `code` on the Oskerd channel (GetMessageByCode).
void LogMessage(int code);
// Logs the message of `code` formatted with `argument` on the Oskerd channel.
void LogMessage(int code, const std::string& argument);

// Reads the file at `path` (CP932) into `buffer`, without sharing: the read fails while
// another program holds the file's exclusive lock. Reads the file's length, at most
// `maximum` bytes when that is not 0, and never more than buffer.size(); bytes of the buffer
// beyond what was read keep their values. Returns 1 on success; on any file error logs
// message 135 with the path on the Oskerd channel and returns 0. `bytesRead` (when not null)
// receives the count read.
int ReadFileToBuffer(const std::string& path, std::span<std::byte> buffer, std::uint32_t maximum,
                     std::size_t* bytesRead = nullptr);

}  // namespace service
