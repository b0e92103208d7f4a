#include "console/engine/site_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

#include "console/engine/site/shell_file_operation.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/lock_file.h"
#include "platform/numbers.h"
#include "platform/replacing_file.h"
#include "service/debug_log.h"
#include "service/file_write_messages.h"
#include "service/ini_model.h"
#include "service/user_interface.h"

namespace console {
namespace {

// Process-wide writer state; only the UI thread writes the log.
struct SiteLogState {
    bool started = false;  // InitLog has run
    std::string logPath;
    std::string backupPath;
    std::string lockPath;
    std::string message;
    bool linkReported = false;  // the user has been told that the log is a symbolic link
    // What the debug log was last told about the lock and about writing, so that a trouble that
    // lasts is told once; cleared when the lock is had or a line written again.
    std::string lockReport;
    std::string writeReport;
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

// Why lines could not be appended, as the debug log tells it (CP932).
std::string WriteFailureText(const SiteLogState& state, bool rollingOver, int error) {
    const std::string head = "サイトログ(" + state.logPath + ")";
    const std::string reason = site::DescribeFileError(error);
    if (rollingOver) {
        return head + "をバックアップ(" + state.backupPath +
               ")に切り替えられないため、書き込めませんでした。" + reason;
    }
    return head + "に書き込めませんでした。" + reason;
}

// Moves the full log to the backup name; false when the old backup cannot be
// removed or the log cannot be renamed.
bool RollOver(const std::string& logPath, const std::string& backupPath) {
    if (platform::files::Exists(backupPath) && !platform::files::Delete(backupPath)) return false;
    return platform::files::Rename(logPath, backupPath);
}

std::function<void()>& RollOverHook() {
    static std::function<void()> hook;
    return hook;
}

// The lines as the file holds them: each LF as CR LF.
std::string WithCrLf(const std::string& lines) {
    std::string text;
    text.reserve(lines.size() + lines.size() / 32);
    for (const char c : lines) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

// Whether the log behind the open descriptor has reached the roll-over size.
bool IsFull(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && status.st_size >= kSiteLogRollOverSize;
}

// Appends whole lines, all in one write, so that no other console's line comes between two of
// their bytes. Only a writer that holds the lock rolls a full log over: one that went without it
// appends to the full log and leaves the roll-over to the next line written with the lock (two
// roll-overs at once would drop a whole generation). Returns why the lines could not be written
// (then they are lost), or an empty text.
std::string AppendLines(const SiteLogState& state, const std::string& lines, bool lockHeld) {
    int descriptor = platform::files::OpenForAppend(state.logPath);
    if (descriptor < 0) return WriteFailureText(state, false, errno);
    if (lockHeld && IsFull(descriptor)) {
        ::close(descriptor);
        if (RollOverHook()) RollOverHook()();
        if (!RollOver(state.logPath, state.backupPath)) {
            return WriteFailureText(state, true, errno);
        }
        descriptor = platform::files::OpenForAppend(state.logPath);
        if (descriptor < 0) return WriteFailureText(state, false, errno);
    }
    const std::string text = WithCrLf(lines);
    const bool written = platform::files::WriteAll(descriptor, text.data(), text.size());
    const int failure = errno;
    const bool closed = ::close(descriptor) == 0;
    if (written && closed) return {};
    return WriteFailureText(state, false, written ? errno : failure);
}

// Tells the debug log about a trouble once, until it is cleared.
void TellOnce(std::string& lastTold, const std::string& text) {
    if (text.empty() || text == lastTold) return;
    lastTold = text;
    service::WriteDebugLog(service::kOskerdChannel, text.c_str());
}

// Why the lines go without the lock (CP932).
std::string LockNotHadText(const SiteLogState& state, platform::LockFile::Outcome outcome,
                           int error) {
    const std::string lock = "サイトログのロック(" + state.lockPath + ")";
    const std::string after = "ロックなしでサイトログ(" + state.logPath + ")に書き込みます。";
    if (outcome == platform::LockFile::Outcome::Busy) {
        return lock + "が他のプロセスに保持されているため、" +
               std::to_string(kSiteLogLockWaitMilliseconds) +
               " ミリ秒待っても取得できませんでした。" + after;
    }
    return lock + "を開けません。" + site::DescribeFileError(error) + after;
}

// A log that is a symbolic link is never written through (a link planted in the site would lead
// the lines anywhere); the user is told once, not at every line that is lost.
void ReportRefusedLink(SiteLogState& state) {
    if (state.linkReported) return;
    state.linkReported = true;
    service::Ui().ShowMessage(service::LinkRefusedText(state.logPath),
                              service::MessageIcon::Exclamation);
}

// Appends whole lines under the log's lock. The lock is waited for a short while only: then the
// lines go without it, and the debug log says so, as it says why lines that were lost are lost.
void WriteLines(SiteLogState& state, const std::string& lines) {
    std::string failure;
    std::string lockTrouble;
    {
        platform::LockFile lock;
        const platform::LockFile::Outcome outcome =
            lock.Take(state.lockPath, kSiteLogLockWaitMilliseconds);
        const bool held = outcome == platform::LockFile::Outcome::Held;
        if (!held) lockTrouble = LockNotHadText(state, outcome, errno);
        failure = AppendLines(state, lines, held);
    }
    // Told outside the lock: the debug log and a box need not keep other consoles waiting.
    if (failure.empty()) {
        state.writeReport.clear();
        if (lockTrouble.empty()) {
            state.lockReport.clear();
        } else {
            TellOnce(state.lockReport, lockTrouble);
        }
        return;
    }
    if (platform::files::IsSymbolicLink(state.logPath)) {
        ReportRefusedLink(state);
    } else if (!state.logPath.empty()) {  // a start without a site has no log to speak of
        TellOnce(state.writeReport, failure);
    }
}

// The lock file of the log at logPath: beside it, in the log's own folder.
std::string LockPathBeside(const std::string& logPath, const std::string& lockName) {
    if (logPath.empty() || lockName.empty()) return {};
    const std::size_t slash = logPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : logPath.substr(0, slash);
    return folder + "/" + lockName + ".lock";
}

}  // namespace

bool InitLog(const CVQM_PROG_INIFile& iniFile, const std::string& mutexName) {
    SiteLogState& state = State();
    ResetLog();
    state.logPath = iniFile.SiteLogFile;
    state.backupPath = iniFile.SiteLogBackupFile;
    state.lockPath = LockPathBeside(state.logPath, mutexName);
    state.started = true;
    platform::LockFile lock;
    return lock.Take(state.lockPath, 0) != platform::LockFile::Outcome::Unusable;
}

std::string SiteLogLockPath() { return State().lockPath; }

void SetRollOverHookForTesting(std::function<void()> hook) { RollOverHook() = std::move(hook); }

void WriteLog(int lineNumber, const char* label, const char* format, ...) {
    SiteLogState& state = State();
    if (!state.started) return;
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

bool LogIsOpen() { return State().started; }

void ResetLog() {
    SiteLogState& state = State();
    state.started = false;
    state.logPath.clear();
    state.backupPath.clear();
    state.lockPath.clear();
    state.message.clear();
    state.linkReported = false;
    state.lockReport.clear();
    state.writeReport.clear();
    state.batchedLines.clear();
}

LogBatch::LogBatch() { ++State().batchDepth; }

LogBatch::~LogBatch() {
    SiteLogState& state = State();
    if (--state.batchDepth > 0 || state.batchedLines.empty()) return;
    std::string lines;
    lines.swap(state.batchedLines);
    if (state.started) WriteLines(state, lines);
}

}  // namespace console
