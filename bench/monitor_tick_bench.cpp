// One refresh tick of the monitor over a full page of 48 cells (B, W, L, D, C16, four code-table
// and eight conversion-library cells) on a real shared memory: the engine alone, the main window
// (engine and cell texts) and the window with the repaint that follows; then the processor load
// of the real console program, idle offscreen with its refresh running, over 60 seconds.
//
// Everything runs on a small installation in a scratch folder. Between two ticks every value of
// the page changes, so each tick rewrites all 48 cells; the tick without changes is shown too.

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/app/ZorvekApp.h"
#include "console/engine/conversion_binding.h"
#include "console/engine/monitor/monitor.h"
#include "console/engine/site_log.h"
#include "console/windows/main/MainDialog.h"
#include "platform/dynamic_library.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/shared_memory_definitions.h"
#include "ui/modal_hook.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTickGoalMilliseconds = 1.5;
constexpr double kIdleGoalPercent = 1.0;
constexpr int kIdleSeconds = 60;
constexpr int kStartSeconds = 3;
constexpr int kTicksPerRun = 2000;
constexpr int kRuns = 5;
constexpr std::uint32_t kMemorySize = 4096;
constexpr const char* kSite = "BENCH";
constexpr const char* kMemoryName = "BENCH_MEM";

// The page: 8 B, 8 W, 8 L, the 8 bits of one byte, 4 C16, 4 code-table and 8 conversion cells.
std::string PageText() {
    std::string page = "comment,offset,type,name,initial,comment\r\n";
    const auto row = [&page](unsigned offset, const std::string& type, const std::string& name) {
        page += std::to_string(offset);
        page += ',' + type + ',' + name + ",0," + name + "\r\n";
    };
    const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    for (unsigned i = 0; i < 8; ++i) row(i, "B", std::string("byte") + digits[i]);
    for (unsigned i = 0; i < 8; ++i) row(8 + 2 * i, "W", std::string("word") + digits[i]);
    for (unsigned i = 0; i < 8; ++i) row(24 + 4 * i, "L", std::string("long") + digits[i]);
    for (unsigned i = 0; i < 8; ++i) row(56, std::string("D") + digits[i], "bit");
    for (unsigned i = 0; i < 4; ++i) row(64 + 16 * i, "C16", std::string("text") + digits[i]);
    row(128, "PB001", "codeB");
    row(130, "PW001", "codeW");
    row(132, "PL001", "codeL");
    row(136, "PD0002", "codeD");
    row(140, "TB001", "binaryB");
    row(142, "TW001", "binaryW");
    row(144, "TL000", "seconds");
    row(148, "TL034", "signed");
    row(152, "TD0034", "bitValue");
    row(156, "TL014", "dateTime");
    row(164, "TL034", "signed2");
    row(172, "TL500", "user");
    return page;
}

// Two states of the memory in which every value of the page differs.
std::array<std::vector<std::uint8_t>, 2> MemoryStates() {
    std::array<std::vector<std::uint8_t>, 2> states;
    for (int s = 0; s < 2; ++s) {
        std::vector<std::uint8_t>& bytes = states[static_cast<std::size_t>(s)];
        bytes.assign(256, 0);
        for (std::size_t i = 0; i < 64; ++i) bytes[i] = static_cast<std::uint8_t>(s == 0 ? i : ~i);
        for (std::size_t t = 0; t < 4; ++t) {
            const std::string text = (s == 0 ? "ALPHA-" : "OMEGA-") + std::to_string(t);
            std::memcpy(&bytes[64 + 16 * t], text.data(), text.size());
        }
        // Code-table cells 0 and 1, both in their tables.
        for (std::size_t i : {128u, 130u, 132u}) bytes[i] = static_cast<std::uint8_t>(s);
        bytes[136] = static_cast<std::uint8_t>(s);
        for (std::size_t i = 140; i < 180; ++i) bytes[i] = static_cast<std::uint8_t>(i * (s + 3));
        // Plausible dates and times for the date conversions of the system library (156) and
        // the user library (172): year (W), month, day, h, m, s. A year of five digits would
        // make a text wider than its cell, which no target holds at every tick.
        for (const std::size_t at : {156u, 172u}) {
            const std::uint16_t year = static_cast<std::uint16_t>(2025 + s - (at == 172u ? 30 : 0));
            std::memcpy(&bytes[at], &year, sizeof year);
            const std::uint8_t rest[] = {static_cast<std::uint8_t>(11 + s), 14, 9, 30,
                                         static_cast<std::uint8_t>(s * 7)};
            std::memcpy(&bytes[at + 2], rest, sizeof rest);
        }
    }
    return states;
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string IniText(const std::vector<std::string>& lines) {
    std::string text = "[ZORVEK_SYS]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The console's installation: root/bin (the start folder), root/ini, one site with one memory
// of one page, and its code tables.
bool WriteInstallation(const fs::path& root, const std::string& mappingName) {
    for (const char* folder : {"bin", "ini", "sys", "map", "code", "log"}) {
        fs::create_directories(root / folder);
    }
    const fs::path site = root / "site" / kSite;
    for (const char* folder : {"ini", "map", "set", "img", "sys", "seq", "dic", "code", "log"}) {
        fs::create_directories(site / folder);
    }
    WriteText(root / "ini" / "ZORVEK_SYS.ini",
              IniText({std::string("ZRV_SITENAME=") + kSite, "INITIAL_FILENAME=site.ini",
                       "CONVERSION_DISPLAY=1"}));
    WriteText(site / "ini" / "site.ini",
              IniText({std::string("INITIAL_ZRV_NAME_001=") + kMemoryName,
                       "INITIAL_FILE_NAME_001_01=page.csv", "INITIAL_TITLE_NAME_001_01=page",
                       "INITIAL_SEL_INDEX_001=1"}));
    WriteText(site / "set" / "page.csv", PageText());
    WriteText(site / "code" / "CodeConversion001.csv", "code,text\r\n0,停止\r\n1,運転\r\n");
    WriteText(site / "code" / "CodeConversion002.csv", "code,text\r\n0,OFF\r\n1,ON\r\n");

    service::SharedMemDefinitionHeader header;
    header.SystemTitle = "BENCH";
    service::SharedMemDefinitionRecords records;
    records[0].InUse = 1;
    records[0].MappingName = mappingName;
    records[0].MutexName = mappingName + "_mt";
    records[0].Size = kMemorySize;
    records[0].DisplayName = kMemoryName;
    records[0].DefName = "bench";
    const std::vector<std::byte> bytes = service::EncodeSharedMemDefinitions(header, records);
    if (bytes.empty()) return false;
    WriteText(site / "map" / service::kDefinitionFileName,
              std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

// The folder the console program and the conversion libraries are built into.
fs::path BuildBinFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

// Binds the two conversion libraries of the build, wherever the bench program lives.
bool BindBuiltLibraries(const fs::path& bin) {
    static platform::DynamicLibrary sys;
    static platform::DynamicLibrary user;
    if (!sys.Load((bin / console::kSysLibraryFileName).string()) ||
        !user.Load((bin / console::kUserLibraryFileName).string())) {
        return false;
    }
    console::SysValueToTextEntry =
        reinterpret_cast<ValueToTextFunction>(sys.Symbol("ValueToTextSYS"));
    console::UserValueToTextEntry =
        reinterpret_cast<ValueToTextFunction>(user.Symbol("ValueToTextUSER"));
    return console::SysValueToTextEntry != nullptr && console::UserValueToTextEntry != nullptr;
}

// Answers every box with OK and counts them: the start must need none.
class CountedBoxes final : public ui::ModalHook {
  public:
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        std::fprintf(stderr, "bench: box: %s\n", request.text.c_str());
        ++count;
        return ui::kIdOk;
    }
    int count = 0;
};

// Milliseconds per tick by the clock and in processor time: the best of several runs of
// kTicksPerRun ticks, each after the memory
// changed to the other state (or not at all).
template <typename Tick>
bench::Sample MillisecondsPerTick(std::uint8_t* view, bool change, Tick&& tick) {
    static const std::array<std::vector<std::uint8_t>, 2> states = MemoryStates();
    bench::Figure runs;
    for (int run = 0; run < kRuns; ++run) {
        const double start = bench::MonotonicSeconds();
        const double processorStart = bench::ProcessorSeconds();
        for (int i = 0; i < kTicksPerRun; ++i) {
            if (change || i == 0) {
                const std::vector<std::uint8_t>& state = states[static_cast<std::size_t>(i % 2)];
                std::memcpy(view, state.data(), state.size());
            }
            tick();
        }
        runs.Add({(bench::MonotonicSeconds() - start) * 1000.0 / kTicksPerRun,
                  (bench::ProcessorSeconds() - processorStart) * 1000.0 / kTicksPerRun});
    }
    return {runs.Best(), runs.BestProcessor()};
}

// The engine's share, for comparison: the goal judges the window's tick followed by Qt's
// repaint of what it changed (the repaint runs after the handler, in the event loop).
void PrintTick(const char* what, double milliseconds) {
    bench::PrintTick(what, milliseconds, kTickGoalMilliseconds, false);
}

// utime + stime of a process, in seconds.
double ProcessorSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::vector<std::string> fields;
    std::size_t position = close + 2;
    while (position < text.size()) {
        const std::size_t end = text.find(' ', position);
        fields.push_back(text.substr(position, end - position));
        if (end == std::string::npos) break;
        position = end + 1;
    }
    if (fields.size() < 13) return -1.0;
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool MeasureTicks(const fs::path& root, const fs::path& bin, std::uint32_t& cells) {
    CountedBoxes boxes;
    ui::SetModalHook(&boxes);
    fs::current_path(root / "bin");
    CZORVEKApp app;
    app.InitInstance();
    CZORVEKDlg* window = app.MainDialog;
    if (app.StartupState != kStartupClean || window == nullptr || boxes.count != 0 ||
        !BindBuiltLibraries(bin)) {
        std::fprintf(stderr, "bench: the console did not start cleanly\n");
        return false;
    }
    cells = static_cast<std::uint32_t>(window->Monitor->Rows.Count());
    std::uint8_t* view = app.Memory.CurrentMemoryBase;

    // The engine alone: its own monitor on the same memory and page.
    console::CurrentMemory memory;
    memory.Select(view, kMemorySize);
    console::monitor::Monitor engine(
        memory, {&app.CodeTables, app.IniFile.SiteCodeFolder, app.IniFile.RootCodeFolder});
    engine.ConversionDisplay = 1;
    engine.LoadDefinitionPage(window->CurrentPagePath, true);
    const auto engineTick = [&engine] {
        engine.OnTimer();
        engine.TakeChanges();
    };
    const auto windowTick = [window] { window->OnTimer(CZORVEKDlg::kRefreshTimer); };
    const auto paintedTick = [window] {
        window->OnTimer(CZORVEKDlg::kRefreshTimer);
        QApplication::processEvents();
    };
    // The window's own timer would tick in between.
    window->KillTimer(CZORVEKDlg::kRefreshTimer);
    QApplication::processEvents();

    // The tick alone and the tick with its paint, one after the other in the same run.
    const bench::Sample changedTick = MillisecondsPerTick(view, true, windowTick);
    const bench::Sample changedPainted = MillisecondsPerTick(view, true, paintedTick);
    const bench::Sample sameTick = MillisecondsPerTick(view, false, windowTick);
    const bench::Sample samePainted = MillisecondsPerTick(view, false, paintedTick);
    PrintTick("engine tick, 48 cells changed", MillisecondsPerTick(view, true, engineTick).wall);
    PrintTick("engine tick, nothing changed", MillisecondsPerTick(view, false, engineTick).wall);
    bench::PrintPaintedTick("tick + Qt's paint, 48 cells changed", changedPainted, changedTick,
                            kTickGoalMilliseconds);
    bench::PrintPaintedTick("tick + Qt's paint, nothing changed", samePainted, sameTick,
                            kTickGoalMilliseconds);
    // Whether the memory's name still denotes the object mapped: one look per tick.
    const auto followCheck = [view] { platform::FollowRecreatedMemory(view); };
    bench::PrintCheckInTick("follow check, once per tick",
                            MillisecondsPerTick(view, false, followCheck).wall, sameTick.wall);

    window->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    console::ResetLog();
    ui::SetModalHook(nullptr);
    return true;
}

// The real console, started offscreen in the installation, idle for kIdleSeconds.
bool MeasureIdleLoad(const fs::path& root, const fs::path& bin) {
    const fs::path program = root / "bin" / "zorvek";
    std::error_code ignored;
    fs::create_symlink(bin / "zorvek", program, ignored);
    fs::current_path(root / "bin");
    pid_t child = 0;
    char* arguments[] = {const_cast<char*>("./zorvek"), nullptr};
    if (::posix_spawn(&child, "./zorvek", nullptr, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "bench: %s did not start\n", program.c_str());
        return false;
    }
    ::sleep(kStartSeconds);
    const double startWall = bench::MonotonicSeconds();
    const double startProcessor = ProcessorSecondsOf(child);
    ::sleep(kIdleSeconds);
    const double wall = bench::MonotonicSeconds() - startWall;
    const double processor = ProcessorSecondsOf(child) - startProcessor;
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (startProcessor < 0.0 || processor < 0.0) {
        std::fprintf(stderr, "bench: the console ended early\n");
        return false;
    }
    const double percent = processor / wall * 100.0;
    std::printf("  %-46s %8.3f %%   (%.2f s of processor in %.0f s)   [goal: under %.0f %%: %s]\n",
                "idle console, refresh running", percent, processor, wall, kIdleGoalPercent,
                percent < kIdleGoalPercent ? "met" : "NOT met");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScratchFolder scratch;
    if (!scratch.Made()) return 1;
    const fs::path root = scratch / "root";
    const fs::path bin = BuildBinFolder();
    const std::string mappingName = "zorvek_bench_" + std::to_string(::getpid());
    if (!WriteInstallation(root, mappingName)) return 1;

    bench::PrintTitle("Monitor refresh: one tick of a full page; the idle console");
    bool ok = false;
    {
        int qtArgumentCount = argc > 0 ? 1 : 0;
        QApplication application(qtArgumentCount, argv);
        std::uint32_t cells = 0;
        ok = MeasureTicks(root, bin, cells);
        if (ok)
            std::printf("  (%u rows on the page, %d ticks a run, best of %d runs)\n", cells,
                        kTicksPerRun, kRuns);
    }
    ok = ok && MeasureIdleLoad(root, bin);
    // The console removes its memory when it ends; the lock file of the memory's mutex stays.
    platform::SharedMemory::Remove(mappingName);
    platform::NamedMutex::Remove(mappingName + "_mt");
    return ok ? 0 : 1;
}
