// A sequence of any statements loaded and run by the sequence runner, tick by tick on a clock of
// its own, while the user starts, skips, selects, steps and closes: against two small memories
// that end at guard pages (the runner's and another one memcopy may name), with image files and
// fexcopy files in a scratch site folder. Nothing is read or written outside the two memories; no
// file changes but the fexcopy destinations the sequence names, found ignoring ASCII case (and
// the site log); one tick runs a bounded number of statements; and every line of the site log is
// one line, within the log's line limit, and well-formed CP932 whenever the sequence file is
// (with lines the reader takes whole).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/engine/sequence/sequence_parser.h"
#include "console/engine/sequence/sequence_runner.h"
#include "console/engine/sequence/site_test_log.h"
#include "console/engine/site_log.h"
#include "fuzz_support.h"
#include "guarded_memory.h"
#include "platform/cp932.h"
#include "platform/named_mutex.h"
#include "runner_host.h"
#include "scratch_folder.h"
#include "service/image_file.h"
#include "service/ini_model.h"

namespace {

namespace sequence = console::sequence;

constexpr std::size_t kMaxMemory = 4096;
// Timer ticks one input may fire, and statements one tick (or one button) may run: a tick
// executes one statement, a restart or a reload runs the first of the file again.
constexpr int kTickBudget = 600;
constexpr int kStatementsPerEvent = 4;

const char* const kSequenceName = "s.csv";

// The site log, set up once: its own mutex name, so parallel runs do not share it. The mutex's
// file goes at once (the log keeps it open), so a run that stops on a failure leaves none.
const std::string& SiteLogPath(const std::string& logFolder) {
    static const std::string path = [&logFolder] {
        const std::string mutexName = "zorvek_fuzz_log_" + std::to_string(::getpid());
        CVQM_PROG_INIFile ini;
        ini.SiteLogFile = logFolder + "/zorvek_log.txt";
        ini.SiteLogBackupFile = logFolder + "/zorvek_log.bak";
        fuzz::Require(console::InitLog(ini, mutexName), "the site log's mutex opens");
        platform::NamedMutex::Remove(mutexName);
        return ini.SiteLogFile;
    }();
    return path;
}

// A management record: any 256 bytes, or a valid record with small numbers.
std::string ManagementRecord(fuzz::InputReader& input, std::uint32_t runnerSize) {
    if (input.Flag()) return input.Text(255) + input.Text(255);
    service::ImageRecord record;
    record.MaskPattern = service::kImageMaskPattern;
    record.MemoryName = "M1";
    record.MemorySize = input.Flag() ? runnerSize : input.Uint32();
    record.RelativeAddress = input.Flag() ? input.Uint32() : input.Byte() * 17u;
    record.RangeSize = input.Flag() ? input.Uint32() : input.Byte();
    record.PositionKind = input.Byte() % 4;
    record.BytePosition = input.Byte();
    record.HeaderSize = input.Byte();
    record.RecordSize = input.Byte();
    record.RecordNumber = input.Byte() % 8;
    static const char* const kDataNames[] = {"", "d.bin", "../d.bin", "i.bin"};
    record.DataFileName = kDataNames[input.Byte() % 4];
    const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
    return std::string(bytes.begin(), bytes.end());
}

bool WellFormed(std::string_view text) {
    return platform::cp932::ToUtf8(text).find("\xEF\xBF\xBD") == std::string::npos;
}

// Well-formed CP932 in lines the reader takes whole: a longer line is read on as a further line
// from its 512th byte, which may split a character.
bool WellFormedLines(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end - start >= sequence::kMaxLineBytes - 1) return false;
        start = end + 1;
    }
    return WellFormed(text);
}

// The fuzzing build keeps the program's literals UTF-8 (clang knows no CP932 execution
// charset), so its log lines are CP932 only in the plain build, where the labels take 11 bytes.
bool LiteralsAreCp932() { return std::string_view(console::kLabelErrorText).size() == 11; }

void CheckLogLines(const std::string& log, bool sequenceWellFormed) {
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find("\r\n", start);
        fuzz::Require(end != std::string::npos, "every log line ends in CR LF");
        const std::string_view line(log.data() + start, end - start);
        fuzz::Require(line.find_first_of("\r\n") == std::string_view::npos,
                      "a log entry stays one line");
        fuzz::Require(line.size() + 2 <= console::kSiteLogLineLimit,
                      "a log line keeps within the line limit");
        if (sequenceWellFormed && LiteralsAreCp932()) {
            fuzz::Require(WellFormed(line), "a log line of a well-formed sequence is CP932");
        }
        start = end + 2;
    }
}

// Set when the user chose the other memory as the runner's.
bool otherChosen = false;

// Moves the clock on by `milliseconds`, firing at most `budget` ticks, each of which is to run a
// bounded number of statements; returns the ticks fired.
int RunFor(std::int64_t milliseconds, int budget, sequence::SequenceRunner& runner,
           fuzz::BoundedTimers& timers, const fuzz::QuietHost& host) {
    return timers.Advance(milliseconds, budget, [&](int id) {
        const int shown = host.progressShown;
        runner.OnTimer(id);
        fuzz::Require(host.progressShown - shown <= kStatementsPerEvent,
                      "a tick runs a bounded number of statements");
    });
}

// One button or a stretch of time; returns the ticks fired.
int Act(fuzz::InputReader& input, sequence::SequenceRunner& runner, fuzz::BoundedTimers& timers,
        fuzz::QuietHost& host, int budget) {
    const std::uint8_t action = input.Byte();
    const std::uint8_t parameter = input.Byte();
    const int before = host.progressShown;
    switch (action % 12) {
        case 0:
            runner.OnStart();
            break;
        case 1:
            runner.OnSkip();
            break;
        case 2:
            runner.OnSelect(runner.StatementCount() == 0 ? -1
                                                         : parameter % runner.StatementCount());
            break;
        case 3:
            runner.SetStepExecution((parameter & 1) != 0);
            break;
        case 4:
            runner.SetAutoExecution((parameter & 1) != 0);
            break;
        case 5:
            runner.OnClose();
            runner.OnShow();
            break;
        case 6:
            if (parameter & 1) otherChosen = true;
            runner.ExecuteDef(1, parameter & 1 ? "【002】mem2" : "【001】mem1");
            break;
        default:
            return RunFor(std::int64_t{parameter} * 53, budget, runner, timers, host);
    }
    fuzz::Require(host.progressShown - before <= kStatementsPerEvent,
                  "a button runs a bounded number of statements");
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory runnerRoom(kMaxMemory);
    static fuzz::GuardedMemory otherRoom(kMaxMemory);
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);

    const std::size_t runnerSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const std::size_t otherSize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    const int autoSleep = input.Byte() % 4 * 150;
    const int expand = input.Byte() % 2;
    const std::span<std::uint8_t> runnerMemory = runnerRoom.Make(runnerSize, input.Text(64));
    const std::span<std::uint8_t> otherMemory = otherRoom.Make(otherSize, input.Text(64));

    const std::string site = fuzz::FreshFolder("site");
    const std::string img = site + "/img";
    for (const char* folder : {"/seq", "/img/fexcopy_from", "/img/fexcopy_to"})
        std::filesystem::create_directories(site + folder);
    fuzz::WriteFile(img + "/i.mng",
                    ManagementRecord(input, static_cast<std::uint32_t>(runnerSize)));
    fuzz::WriteFile(img + "/i.bin", input.Text(255));
    fuzz::WriteFile(img + "/d.bin", input.Text(64));
    fuzz::WriteFile(img + "/fexcopy_from/f", input.Text(255));
    if (input.Flag()) fuzz::WriteFile(img + "/fexcopy_to/f", input.Text(16));
    const std::string actions = input.Text(128);
    const std::string_view sequenceBytes = input.Rest();
    fuzz::WriteFile(site + "/seq/" + kSequenceName, sequenceBytes);

    const std::string& logPath = SiteLogPath(fuzz::FreshFolder("log"));
    std::remove(logPath.c_str());
    const std::string logFolder = "log";

    // What the run may change: the site log and the fexcopy destinations the sequence names.
    // The console finds a file ignoring ASCII case, as Windows did, and a copy replaces the file
    // it found under the spelling named ("f" may become "F"): a destination is any entry of
    // fexcopy_to that equals a named one ignoring ASCII case.
    const std::string destinations = "site/img/fexcopy_to/";
    std::set<std::string> named;  // folded to upper case
    const auto leftOut = [&named, &logFolder, &destinations](const std::string& name) {
        if (name.rfind(logFolder, 0) == 0) return true;
        if (name.rfind(destinations, 0) != 0) return false;
        const std::string entry = platform::cp932::FromUtf8(name.substr(destinations.size()));
        return named.count(platform::cp932::FoldAsciiCase(entry)) != 0;
    };
    const std::vector<std::uint8_t> otherBefore(otherMemory.begin(), otherMemory.end());
    // Recorded before loading: loading runs the first statement already.
    const fuzz::FolderRecord everythingBefore = fuzz::RecordTempFolder(
        [&logFolder](const std::string& name) { return name.rfind(logFolder, 0) == 0; });

    fuzz::FixedMemories memories;
    memories.memories = {
        {"M1", "mem1", runnerMemory.data(), static_cast<std::uint32_t>(runnerSize)},
        {"M2", "mem2", otherMemory.data(), static_cast<std::uint32_t>(otherSize)}};
    fuzz::BoundedTimers timers;
    fuzz::QuietHost host(timers);
    sequence::SiteTestLog log;
    sequence::SequenceRunner runner(host, log, memories, {site + "/seq", img, expand, autoSleep});
    runner.SetInitialMemory(nullptr, 0);
    runner.ExecuteDef(1, memories.Label(0));
    fuzz::Require(runner.LoadFromButton(kSequenceName), "an existing sequence file loads");
    fuzz::Require(host.progressShown <= kStatementsPerEvent, "loading runs a bounded number");

    // The other memory changes only through a memcopy or after a def chose it.
    bool otherNamed = false;
    for (const auto& statement : runner.Statements()) {
        if (statement.Type == service::kStatementFexCopy)
            named.insert(platform::cp932::FoldAsciiCase(statement.Name));
        if (statement.Type == service::kStatementMemCopy ||
            statement.Type == service::kStatementDef)
            otherNamed = true;
    }
    otherChosen = false;
    fuzz::FolderRecord filesBefore = everythingBefore;
    std::erase_if(filesBefore, [&leftOut](const auto& entry) { return leftOut(entry.first); });

    fuzz::InputReader steps(reinterpret_cast<const std::uint8_t*>(actions.data()), actions.size());
    int ticks = 0;
    while (steps.Left() > 0 && ticks < kTickBudget) {
        ticks += Act(steps, runner, timers, host, kTickBudget - ticks);
    }
    // Then the user continues until the budget is spent or time stands still.
    for (int round = 0; round < 4 && ticks < kTickBudget; ++round) {
        runner.OnStart();
        ticks += RunFor(3000, kTickBudget - ticks, runner, timers, host);
    }

    fuzz::Require(runnerRoom.SlackIntact() && otherRoom.SlackIntact(),
                  "nothing is written before a memory");
    if (!otherNamed && !otherChosen) {
        fuzz::Require(std::equal(otherMemory.begin(), otherMemory.end(), otherBefore.begin()),
                      "a memory no statement names stays as it was");
    }
    fuzz::Require(fuzz::RecordTempFolder(leftOut) == filesBefore,
                  "no file changes but the fexcopy destinations named");
    CheckLogLines(fuzz::ReadWholeFile(logPath), WellFormedLines(sequenceBytes));
    return 0;
}
