// The sequence test window, offscreen with its real widgets and timers:
//  - reading an 8,192-line sequence file, beside a plain read of the same file split into lines,
//    and listing it in the window's tree (the tree as data and the tree control filled and
//    painted), best of several runs;
//  - how late sleeps end and waits are evaluated against their deadlines while a sequence
//    repeats, over 1,000 ticks of the window's timers (about a minute and a half), beside a bare
//    precise timer restarted every 100 ms in the same event loop at the same time: what the
//    system itself adds. A sleep is due its milliseconds after it started; a wait is evaluated
//    at every step tick, each due one step period after the one before. The condition of each
//    wait is met by a timer of its own a while after the wait began.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/engine/sequence/sequence_parser.h"
#include "console/engine/sequence/sequence_tree.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "service/ini_model.h"
#include "service/shared_memory_table.h"

namespace {

namespace sequence = console::sequence;

constexpr int kRuns = 5;
constexpr double kParseGoal = 0.020;
constexpr double kTreeGoal = 0.200;
constexpr int kTicks = 1000;
constexpr double kLatenessGoal = 0.015;
constexpr int kBareTimerMilliseconds = 100;
constexpr std::uint32_t kMemorySize = 256;

// One line of a long sequence: an item every 32 lines, the rest of the common kinds.
std::string LongSequenceLine(int line) {
    if (line % 32 == 0) return "item," + std::to_string(line / 32 + 1) + ",0,0,項目の題名";
    switch (line % 6) {
        case 0:
            return "set," + std::to_string(line % 200) + ",W," + std::to_string(line) + ",値の設定";
        case 1:
            return "wait," + std::to_string(line % 200) + ",B,1,応答待ち";
        case 2:
            return "check," + std::to_string(line % 200) + ",L,0x" + std::to_string(line) + ",判定";
        case 3:
            return "sleep,100,,,待ち時間";
        case 4:
            return "c,説明の行";
        default:
            return "set," + std::to_string(line % 200) + ",C8,\"ABCDEFGH\",文字列";
    }
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    return static_cast<bool>(out);
}

// The window with the clock read at every tick of its timers.
class TimedWindow final : public CDIALOG_SEQTEST_dlg {
  public:
    std::vector<double> sleepLateness;
    std::vector<double> waitLateness;
    std::uint8_t* memory = nullptr;

    void StartTimer(int id, int milliseconds) override {
        if (id == sequence::kSleepTimer) sleepDue_ = bench::MonotonicSeconds() + milliseconds / 1e3;
        CDIALOG_SEQTEST_dlg::StartTimer(id, milliseconds);
    }

    void OnTimer(int id) override {
        const double now = bench::MonotonicSeconds();
        const bool waiting = Runner().State().Waiting != 0;
        if (id == sequence::kSleepTimer) sleepLateness.push_back(now - sleepDue_);
        if (id == sequence::kStepTimer) {
            if (waiting && lastStepTick_ > 0.0) {
                waitLateness.push_back(now - (lastStepTick_ + sequence::kStepPeriod / 1e3));
            }
            lastStepTick_ = now;
        }
        CDIALOG_SEQTEST_dlg::OnTimer(id);
        if (!waiting && Runner().State().Waiting != 0) MeetConditionLater();
        // Not quit(): that asks the windows to close, and this one's close box ends the program.
        if (++ticks_ == kTicks) QCoreApplication::exit(0);
    }

  private:
    // The wait just passed compares one byte with its value: a peer writes it later.
    void MeetConditionLater() {
        const int index = Runner().State().CurrentIndex - 1;
        const service::SeqStatement& wait = Runner().Statements()[static_cast<std::size_t>(index)];
        const int delay = 150 + (next_++ * 97) % 300;
        QTimer::singleShot(delay, this, [this, offset = wait.B, value = wait.C] {
            memory[offset] = static_cast<std::uint8_t>(value);
        });
    }

    double sleepDue_ = 0.0;
    double lastStepTick_ = 0.0;
    int ticks_ = 0;
    int next_ = 0;
};

// A precise timer that does nothing but restart itself, and how late it fires each time.
class BareTimer {
  public:
    BareTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            lateness.push_back(bench::MonotonicSeconds() - due_);
            Start();
        });
    }
    void Start() {
        due_ = bench::MonotonicSeconds() + kBareTimerMilliseconds / 1e3;
        timer_.start(kBareTimerMilliseconds);
    }
    std::vector<double> lateness;

  private:
    QTimer timer_;
    double due_ = 0.0;
};

// The file read whole and split into lines, a CR before LF dropped: the least any reader does.
std::vector<std::string> ReadAndSplit(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end > at && text[end - 1] == '\r' ? end - at - 1 : end - at;
        lines.emplace_back(text, at, length);
        at = end + 1;
    }
    return lines;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * values.size()));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

void PrintGoal(const char* what, double seconds, double goal) {
    std::printf("  %-44s %8.1f ms   [goal: under %.0f ms: %s]\n", what, seconds * 1e3, goal * 1e3,
                seconds < goal ? "met" : "NOT met");
}

void PrintLateness(const char* what, const std::vector<double>& lateness) {
    std::printf("  %-22s %4zu ticks   median %6.2f ms   99th %6.2f ms   max %6.2f ms\n", what,
                lateness.size(), Percentile(lateness, 0.5) * 1e3, Percentile(lateness, 0.99) * 1e3,
                Percentile(lateness, 1.0) * 1e3);
}

struct Setup {
    CVQM_PROG_INIFile ini;
    CSharedMem_Table table;
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kMemorySize);
};

// A window made as the application makes it, on a plain buffer as its memory.
template <class Window>
Window* MakeWindow(Setup& setup, const std::string& folder) {
    setup.ini.SiteSeqFolder = folder;
    setup.ini.SiteImgFolder = folder;
    auto* window = new Window();
    window->IniFile = &setup.ini;
    window->MemoryTable = &setup.table;
    window->RunnerBase = setup.memory.data();
    window->RunnerSize = kMemorySize;
    window->Create();
    window->show();
    QApplication::processEvents();
    return window;
}

bool BenchParseAndTree(const bench::ScratchFolder& folder) {
    bench::PrintTitle("sequence runner: an 8,192-line sequence read and listed in the tree");
    std::vector<std::string> lines;
    for (int line = 0; line < sequence::kMaxStatements; ++line) {
        lines.push_back(LongSequenceLine(line));
    }
    const std::string path = folder / "long.csv";
    if (!WriteLines(path, lines)) return false;

    Setup setup;
    CDIALOG_SEQTEST_dlg* window = MakeWindow<CDIALOG_SEQTEST_dlg>(setup, folder / "seq");
    bench::Figure parse;
    bench::Figure plainRead;
    bench::Figure tree;
    std::size_t statements = 0;
    std::size_t plainLines = 0;
    for (int run = 0; run < kRuns; ++run) {
        plainRead.Add(bench::Measure([&] { plainLines = ReadAndSplit(path).size(); }));
        std::vector<service::SeqStatement> parsed;
        parse.Add(bench::Measure([&] { parsed = sequence::ReadSequenceFile(path)->Statements; }));
        statements = parsed.size();
        tree.Add(bench::Measure([&] {
            window->ShowTree(sequence::BuildTreeNodes(parsed));
            QApplication::processEvents();
        }));
    }
    std::printf("  %zu statements, %zu lines\n", statements, plainLines);
    bench::PrintFigure("parse", parse);
    bench::PrintFigure("plain read and split of the file", plainRead);
    bench::PrintFigure("tree (data, control, painting)", tree);
    std::printf("  parse %s  vs  plain read and split %s:  %.1f times the plain read's time\n",
                bench::Duration(parse.Best()).c_str(), bench::Duration(plainRead.Best()).c_str(),
                plainRead.Best() > 0.0 ? parse.Best() / plainRead.Best() : 0.0);
    PrintGoal("parse", parse.Best(), kParseGoal);
    PrintGoal("tree", tree.Best(), kTreeGoal);
    window->DestroyWindow();
    delete window;
    return statements == static_cast<std::size_t>(sequence::kMaxStatements);
}

bool BenchLateness(const bench::ScratchFolder& folder) {
    bench::PrintTitle("sequence runner: lateness of sleeps and waits, real timers, 1,000 ticks");
    if (!WriteLines(folder / "seq/timing.csv",
                    {"repeat_auto", "item,1,0,0,周回", "set,0,B,0,", "set,1,B,0,", "sleep,50,,,",
                     "wait,0,B,1,相手", "sleep,100,,,", "sleep,250,,,", "wait,1,B,2,相手",
                     "sleep,300,,,", "sleep,700,,,"})) {
        return false;
    }
    Setup setup;
    TimedWindow* window = MakeWindow<TimedWindow>(setup, folder / "seq");
    window->memory = setup.memory.data();
    if (!window->Runner().LoadFromButton("timing.csv")) return false;
    // An automatic run stops once at its first item before it is started.
    for (int tick = 0; tick < 10 && window->Runner().State().Stepping != 0; ++tick) {
        window->Runner().OnTimer(sequence::kStepTimer);
    }
    window->Runner().OnStart();
    BareTimer bare;
    bare.Start();
    const double started = bench::MonotonicSeconds();
    QApplication::exec();
    std::printf("  %.1f s of running\n", bench::MonotonicSeconds() - started);

    std::vector<double> all = window->sleepLateness;
    all.insert(all.end(), window->waitLateness.begin(), window->waitLateness.end());
    PrintLateness("sleep ends", window->sleepLateness);
    PrintLateness("wait evaluations", window->waitLateness);
    PrintLateness("both", all);
    PrintLateness("bare precise timer", bare.lateness);
    PrintGoal("99th percentile of the lateness", Percentile(all, 0.99), kLatenessGoal);
    std::printf("  %-44s %8.1f ms   (reference, same run)\n",
                "99th percentile, the bare precise timer", Percentile(bare.lateness, 0.99) * 1e3);
    const bool measured =
        !window->sleepLateness.empty() && !window->waitLateness.empty() && !bare.lateness.empty();
    window->DestroyWindow();
    delete window;
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    bench::QuietQt();
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::ScratchFolder folder;
    if (!folder.Made() || !std::filesystem::create_directory(folder / "seq")) {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 1;
    }
    const bool listed = BenchParseAndTree(folder);
    const bool timed = BenchLateness(folder);
    return listed && timed ? 0 : 1;
}
