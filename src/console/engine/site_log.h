#pragma once
// The site log "zorvek_log.txt": one time-stamped line per event of the
// sequence runner and the monitor, appended under the log's lock so several
// consoles on one site take turns, and rolled over to "zorvek_log.bak" once it
// has reached 2 MiB. The lock is the file "zorvek_log_mt.lock" in the log's own
// folder: only those who may write there can hold it. Only a console that holds
// the lock rolls the log over; lines that go without it are appended, and the
// roll-over waits for the next line written with the lock. Headless: no Qt here.

#include <cstddef>
#include <functional>
#include <string>

class CVQM_PROG_INIFile;

namespace console {

inline constexpr const char* kSiteLogMutexName = "zorvek_log_mt";
// How long a line waits for the lock that another console (or anyone) holds. Then the line is
// written all the same and the debug log says that the lock was not had: nobody who holds it
// stops a console's window or silences its log.
inline constexpr int kSiteLogLockWaitMilliseconds = 100;
// A log that has reached this size is rolled over before the next line written with the lock.
inline constexpr long long kSiteLogRollOverSize = 2097152;
// Longest line written, line end included.
inline constexpr std::size_t kSiteLogLineLimit = 4095;

// Fixed-width labels (11 bytes; the guide-message label 21), so columns line up.
inline constexpr const char* kLabelTestItem = "ﾃｽﾄ項目    ";
inline constexpr const char* kLabelSequenceLine = "ｼｰｹﾝｽﾌｧｲﾙ行";
inline constexpr const char* kLabelErrorText = "ｴﾗｰ内容    ";
inline constexpr const char* kLabelItemBefore = "ﾃｽﾄ項目－前";
inline constexpr const char* kLabelMessageText = "ﾒｯｾｰｼﾞ内容 ";
inline constexpr const char* kLabelItemAfter = "ﾃｽﾄ項目－後";
inline constexpr const char* kLabelMemoryRead = "メモリ取得 ";
inline constexpr const char* kLabelMemoryWrite = "メモリ設定 ";
inline constexpr const char* kLabelGuideMessage = "ガイドメッセージ表示 ";

// Takes the site log and backup paths from the INI model (later site changes
// do not move the log) and makes its lock file "<mutexName>.lock" in the log's
// folder. Lines written before are dropped. Returns whether the lock file could
// be made (the lines are written also when it could not).
bool InitLog(const CVQM_PROG_INIFile& iniFile, const std::string& mutexName = kSiteLogMutexName);

// The lock file InitLog took (CP932); empty before.
std::string SiteLogLockPath();

// Runs `hook` each time a writer holding the lock has found the log full and is about to roll it
// over (empty: none), so that a test can hold a console there.
void SetRollOverHookForTesting(std::function<void()> hook);

// Appends "yyyy/mm/dd  hh:mm:ss.mmm  label:[nnnn] message" with the message
// formatted printf-style; a null format repeats the previous message. Too long
// a line is cut on a character boundary. A line is one write. A line that
// cannot be written is lost, and the debug log says why (once, until a line is
// written again); a log file that is a symbolic link is never written through
// and the first line refused so shows a box naming it.
void WriteLog(int lineNumber, const char* label, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Whether WriteLog takes lines now: after InitLog. A line written before is
// dropped, so whoever writes a line only once must not count it as written.
bool LogIsOpen();

// Forgets the paths, as before InitLog (for tests).
void ResetLog();

// While a batch is open, lines are kept, each with the time it was written at, and appended
// together when the outermost batch ends: one lock and one opening of the file for a monitor
// refresh that writes a line per changed text. The batch goes out in one write, however long, so
// a console that writes without the lock never puts its lines between two of another's bytes.
class LogBatch {
  public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;
};

}  // namespace console
