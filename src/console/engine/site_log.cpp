#include "console/engine/site_log.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/numbers.h"
#include "platform/replacing_file.h"
#include "platform/text_file.h"
#include "service/file_write_messages.h"
#include "service/ini_model.h"
#include "service/user_interface.h"

namespace console {
namespace {

// Process-wide writer state; only the UI thread writes the log.
struct SiteLogState {
    std::string logPath;
    std::string backupPath;
    platform::NamedMutex mutex;
    std::string message;
    bool linkReported = false;  // the user has been told that the log is a symbolic link
    int batchDepth = 0;
    std::string batchedLines;
};

SiteLogState& State() {
    static SiteLogState state;
    return state;
}

// The complete line, LF included, at most kSiteLogLineLimit bytes: a long
// message is cut on a character boundary.
std::string FormatLine(int lineNumber, const char* label, const std::string& message) {
    const platform::LocalDateTime now = platform::Now();
    char prefix[256];
    std::snprintf(prefix, sizeof prefix, "%04hu/%02hu/%02hu  %02d:%02d:%02d.%03d  ",
                  static_cast<unsigned short>(now.year), static_cast<unsigned short>(now.month),
                  static_cast<unsigned short>(now.day), now.hour, now.minute, now.second,
                  now.millisecond);
    char number[32];
    std::snprintf(number, sizeof number, ":[%04d] ", lineNumber);
    std::string line = std::string(prefix) + (label ? label : "") + number;
    line = std::string(platform::cp932::CutToBytes(line, kSiteLogLineLimit - 1));
    const std::size_t room = kSiteLogLineLimit - 1 - line.size();
    line += platform::cp932::CutToBytes(message, room);
    line += '\n';
    return line;
}

// Moves the full log to the backup name; false when the old backup cannot be
// removed or the log cannot be renamed.
bool RollOver(const std::string& logPath, const std::string& backupPath) {
    if (platform::files::Exists(backupPath) && !platform::files::Delete(backupPath)) return false;
    return platform::files::Rename(logPath, backupPath);
}

// Appends whole lines, rolling the log over first when it has reached its limit.
// Lines that cannot be written are lost; false then.
bool AppendLines(const std::string& lines) {
    const SiteLogState& state = State();
    platform::TextFileWriter file;
    if (!file.Open(state.logPath, platform::TextFileWriter::Mode::Append)) return false;
    if (file.Size() >= static_cast<std::uint64_t>(kSiteLogRollOverSize)) {
        file.Close();
        if (!RollOver(state.logPath, state.backupPath)) return false;
        if (!file.Open(state.logPath, platform::TextFileWriter::Mode::Append)) return false;
    }
    return file.Write(lines) && file.Close();
}

// A log that is a symbolic link is never written through (a link planted in the site would lead
// the lines anywhere); the user is told once, not at every line that is lost.
void ReportRefusedLink(SiteLogState& state) {
    if (state.linkReported || !platform::files::IsSymbolicLink(state.logPath)) return;
    state.linkReported = true;
    service::Ui().ShowMessage(service::LinkRefusedText(state.logPath),
                              service::MessageIcon::Exclamation);
}

// Holds the log mutex for one write; the lock goes on every road out.
class MutexLock {
  public:
    explicit MutexLock(platform::NamedMutex& mutex) : mutex_(mutex), held_(mutex.Wait()) {}
    ~MutexLock() {
        if (held_) mutex_.Release();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    bool Held() const { return held_; }

  private:
    platform::NamedMutex& mutex_;
    bool held_;
};

// Appends whole lines under the mutex.
void WriteLines(SiteLogState& state, const std::string& lines) {
    bool written = false;
    {
        MutexLock lock(state.mutex);
        if (!lock.Held()) return;
        written = AppendLines(lines);
    }
    // Told outside the lock: the box waits for the user, other consoles' lines need not.
    if (!written) ReportRefusedLink(state);
}

}  // namespace

bool InitLog(const CVQM_PROG_INIFile& iniFile, const std::string& mutexName) {
    SiteLogState& state = State();
    state.mutex.Close();
    state.logPath = iniFile.SiteLogFile;
    state.backupPath = iniFile.SiteLogBackupFile;
    state.linkReported = false;
    return state.mutex.Open(mutexName);
}

void WriteLog(int lineNumber, const char* label, const char* format, ...) {
    SiteLogState& state = State();
    if (!state.mutex.IsOpen()) return;
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        const std::string message = platform::FormatV(format, arguments);
        state.message = std::string(platform::cp932::CutToBytes(message, kSiteLogLineLimit));
        va_end(arguments);
    }
    const std::string line = FormatLine(lineNumber, label, state.message);
    if (state.batchDepth > 0) {
        state.batchedLines += line;
        return;
    }
    WriteLines(state, line);
}

bool LogIsOpen() { return State().mutex.IsOpen(); }

void ResetLog() {
    SiteLogState& state = State();
    state.mutex.Close();
    state.logPath.clear();
    state.backupPath.clear();
    state.message.clear();
    state.linkReported = false;
    state.batchedLines.clear();
}

LogBatch::LogBatch() { ++State().batchDepth; }

LogBatch::~LogBatch() {
    SiteLogState& state = State();
    if (--state.batchDepth > 0 || state.batchedLines.empty()) return;
    std::string lines;
    lines.swap(state.batchedLines);
    if (state.mutex.IsOpen()) WriteLines(state, lines);
}

}  // namespace console
