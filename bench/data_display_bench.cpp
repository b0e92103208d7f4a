// The data display: one refresh tick of the full grid (400 byte cells) offscreen, while every
// shown byte changes between ticks, with Qt's paint of what it changed (judged) beside the tick
// alone, with nobody listening and with a screen reader listening; the transfer of 64 MiB between
// two real shared memories against memcpy between the same two memories; and an image of 64 MiB
// saved from a memory and loaded back into it, against cp of the same data file followed by a sync
// of the copy (an image reaches the disk before it replaces the old one, so the reference does that
// work too); then the console's processor load on the demo installation while the demo target
// changes its values, with the main window alone and with the data display open. Everything is
// measured in the same run; the best of several runs counts.

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <signal.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/app/ZorvekApp.h"
#include "console/engine/data_display/data_display_model.h"
#include "console/engine/images/image_load.h"
#include "console/engine/images/image_save.h"
#include "console/engine/site_log.h"
#include "console/windows/data_display/DataDisplay.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "service/ini_model.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "service/user_interface.h"
#include "ui/modal_hook.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBigSize = std::uint32_t{64} << 20;
constexpr int kSource = 0;
constexpr int kTarget = 1;
constexpr const char* kSourceName = "BENCH_SRC";
constexpr const char* kTargetName = "BENCH_DST";
constexpr const char* kImageName = "bench_image";

constexpr double kTickGoalMilliseconds = 2.0;
constexpr int kTicksPerRun = 1000;
constexpr int kTickRuns = 5;
constexpr int kCopyRuns = 5;
constexpr double kTransferGoal = 0.5;  // of memcpy's speed
constexpr double kImageGoal = 0.8;     // of the speed of cp + sync
constexpr int kLoadSettleSeconds = 2;
constexpr int kLoadSeconds = 20;
constexpr double kLoadGoalPercent = 1.0;

// Two 64 MiB memories defined in a scratch folder and opened by a table, removed at the end.
class BenchMemories {
  public:
    explicit BenchMemories(const std::string& folder) {
        service::SharedMemDefinitionHeader header;
        header.SystemTitle = "BENCH";
        service::SharedMemDefinitionRecords records;
        const char* const names[] = {kSourceName, kTargetName};
        for (int i : {kSource, kTarget}) {
            service::SharedMemDefinitionRecord& record = records[static_cast<std::size_t>(i)];
            record.InUse = 1;
            record.MappingName = "zorvek_bench_" + std::to_string(::getpid()) + "_" + names[i];
            record.MutexName = record.MappingName + "_mt";
            record.Size = kBigSize;
            record.DisplayName = names[i];
            record.DefName = std::string("def_") + names[i];
            written_.push_back(record);
        }
        const std::vector<std::byte> bytes = service::EncodeSharedMemDefinitions(header, records);
        const std::string path = folder + "/" + service::kDefinitionFileName;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        opened_ = !bytes.empty() && table.LoadSharedMemDefinitions(path) == 1 &&
                  table.CreateAll() == 1 && View(kSource) != nullptr && View(kTarget) != nullptr;
    }
    ~BenchMemories() {
        table.CloseAll();
        for (const service::SharedMemDefinitionRecord& record : written_) {
            platform::SharedMemory::Remove(record.MappingName);
            platform::NamedMutex::Remove(record.MutexName);
        }
        service::ClearSharedMemDefinitions();
        service::CloseDebugLogs();
    }
    BenchMemories(const BenchMemories&) = delete;
    BenchMemories& operator=(const BenchMemories&) = delete;

    bool Opened() const { return opened_; }
    std::uint8_t* View(int record) const {
        return static_cast<std::uint8_t*>(table.Views[static_cast<std::size_t>(record)]);
    }
    std::string Label(int record) const {
        return service::MakeNumberedLabel(record + 1,
                                          written_[static_cast<std::size_t>(record)].DisplayName);
    }

    CSharedMem_Table table;

  private:
    std::vector<service::SharedMemDefinitionRecord> written_;
    bool opened_ = false;
};

// Questions are answered Yes (the overwrite of the previous run's data file); any message
// means something went wrong and is shown.
class BenchUserInterface final : public service::UserInterface {
  public:
    void ShowMessage(const std::string& text, service::MessageIcon) override {
        std::fprintf(stderr, "bench: message: %s\n", text.c_str());
        ++messages;
    }
    bool AskYesNo(const std::string&) override { return true; }
    bool AskOkCancel(const std::string&) override { return true; }
    [[noreturn]] void EndProcess(int exitCode) override { std::_Exit(exitCode); }
    int messages = 0;
};

// Answers every box with OK and counts them: opening and refreshing must need none.
class CountedBoxes final : public ui::ModalHook {
  public:
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        std::fprintf(stderr, "bench: box: %s\n", request.text.c_str());
        ++count;
        return ui::kIdOk;
    }
    int count = 0;
};

void FillPattern(std::uint8_t* bytes, std::uint32_t size, std::uint8_t seed) {
    for (std::uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + seed);
}

// ---- The grid -------------------------------------------------------------------------------

// Milliseconds per tick by the clock and in processor time, the best of kTickRuns runs; between
// ticks every shown byte changes (or
// none does).
template <typename Tick>
bench::Sample MillisecondsPerTick(std::uint8_t* view, bool change, Tick&& tick) {
    bench::Figure runs;
    for (int run = 0; run < kTickRuns; ++run) {
        const double start = bench::MonotonicSeconds();
        const double processorStart = bench::ProcessorSeconds();
        for (int i = 0; i < kTicksPerRun; ++i) {
            if (change) std::memset(view, i, console::kDisplayPageSize);
            tick();
        }
        runs.Add({(bench::MonotonicSeconds() - start) * 1000.0 / kTicksPerRun,
                  (bench::ProcessorSeconds() - processorStart) * 1000.0 / kTicksPerRun});
    }
    return {runs.Best(), runs.BestProcessor()};
}

// A screen reader listening, as far as the widgets can tell: the platform's accessibility is on
// (offscreen nothing switches it on) and every event it is told of is counted, as a bridge to
// the reader would take each one.
class ScreenReaderListening {
  public:
    ScreenReaderListening() {
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->accessibleInterface() != nullptr) ++told;
        });
        SetActive(true);
    }
    ~ScreenReaderListening() {
        SetActive(false);
        QAccessible::installUpdateHandler(previous_);
    }
    ScreenReaderListening(const ScreenReaderListening&) = delete;
    ScreenReaderListening& operator=(const ScreenReaderListening&) = delete;
    static inline long told = 0;

  private:
    static void SetActive(bool active) {
        if (QPlatformAccessibility* platform =
                QGuiApplicationPrivate::platformIntegration()->accessibility()) {
            platform->setActive(active);
        }
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

// A figure shown for comparison only: the goal judges the painted tick.
void PrintTick(const char* what, double milliseconds) {
    bench::PrintTick(what, milliseconds, kTickGoalMilliseconds, false);
}

bool MeasureGrid(BenchMemories& memories, const CVQM_PROG_INIFile& ini) {
    bench::PrintTitle("data display: one refresh tick of the full grid (400 byte cells)");
    CountedBoxes boxes;
    ui::SetModalHook(&boxes);
    std::uint8_t* view = memories.View(kSource);
    bool ok = false;
    {
        CDIALOG_IMAGEDISP window(memories.table, ini);
        window.Create();
        if (window.ShowFor(memories.Label(kSource), view, kBigSize, 0, {}) && boxes.count == 0) {
            // The window's own timer would tick in between.
            window.KillTimer(CDIALOG_IMAGEDISP::kRefreshTimer);
            QApplication::processEvents();

            console::DataDisplayModel engine(memories.table);
            engine.Initialise({}, nullptr, 0);
            engine.Open(memories.Label(kSource), view, kBigSize, 0);
            const auto engineTick = [&engine] { engine.Tick(); };
            const auto windowTick = [&window] { window.OnTimer(CDIALOG_IMAGEDISP::kRefreshTimer); };
            const auto paintedTick = [&window] {
                window.OnTimer(CDIALOG_IMAGEDISP::kRefreshTimer);
                QApplication::processEvents();
            };
            // The tick alone and the tick with its paint, one after the other in the same run.
            const bench::Sample changedTick = MillisecondsPerTick(view, true, windowTick);
            const bench::Sample changedPainted = MillisecondsPerTick(view, true, paintedTick);
            const bench::Sample sameTick = MillisecondsPerTick(view, false, windowTick);
            const bench::Sample samePainted = MillisecondsPerTick(view, false, paintedTick);
            PrintTick("engine tick, 400 cells changed",
                      MillisecondsPerTick(view, true, engineTick).wall);
            bench::PrintPaintedTick("tick + Qt's paint, 400 cells changed", changedPainted,
                                    changedTick, kTickGoalMilliseconds);
            bench::PrintPaintedTick("tick + Qt's paint, nothing changed", samePainted, sameTick,
                                    kTickGoalMilliseconds);
            {
                const ScreenReaderListening listening;
                const bench::Sample heardTick = MillisecondsPerTick(view, true, windowTick);
                const bench::Sample heardPainted = MillisecondsPerTick(view, true, paintedTick);
                bench::PrintPaintedTick("same, 400 changed, a screen reader listening",
                                        heardPainted, heardTick, kTickGoalMilliseconds);
                std::printf("  (the screen reader was told %.1f things a tick)\n",
                            static_cast<double>(ScreenReaderListening::told) /
                                (2.0 * kTickRuns * kTicksPerRun));
            }
            // Whether the memory's name still denotes the object mapped: one look per tick.
            const auto followCheck = [view] { platform::FollowRecreatedMemory(view); };
            bench::PrintCheckInTick("follow check, once per tick",
                                    MillisecondsPerTick(view, false, followCheck).wall,
                                    sameTick.wall);
            std::printf("  (%d ticks a run, best of %d runs)\n", kTicksPerRun, kTickRuns);
            ok = boxes.count == 0;
        } else {
            std::fprintf(stderr, "bench: the data display did not open\n");
        }
        window.hide();
    }
    ui::SetModalHook(nullptr);
    return ok;
}

// ---- Copies ---------------------------------------------------------------------------------

// Prints ours beside theirs, and whether ours reaches `goal` (a share of theirs' speed).
void PrintShare(const std::string& ours, const bench::Figure& oursFigure, const std::string& theirs,
                const bench::Figure& theirsFigure, double goal) {
    const double share = oursFigure.Best() > 0.0 ? theirsFigure.Best() / oursFigure.Best() : 0.0;
    const double mebibytes = static_cast<double>(kBigSize >> 20);
    std::printf("  %s %.4f s (%.0f MiB/s)  vs  %s %.4f s (%.0f MiB/s):  %.0f %% of its speed",
                ours.c_str(), oursFigure.Best(), mebibytes / oursFigure.Best(), theirs.c_str(),
                theirsFigure.Best(), mebibytes / theirsFigure.Best(), share * 100.0);
    if (goal > 0.0) {
        std::printf("  [goal: at least %.0f %%: %s]", goal * 100.0,
                    share >= goal ? "met" : "NOT met");
    }
    std::printf("\n");
}

bool MeasureTransfer(BenchMemories& memories) {
    bench::PrintTitle("data display: transfer of 64 MiB between two shared memories");
    std::uint8_t* source = memories.View(kSource);
    std::uint8_t* target = memories.View(kTarget);
    FillPattern(source, kBigSize, 1);

    console::DataDisplayModel model(memories.table);
    model.Initialise({}, nullptr, 0);
    if (!model.Open(memories.Label(kSource), source, kBigSize, 0)) return false;
    model.TargetOffsetText = "0";
    const console::Checked<console::TransferPlan> plan =
        model.PlanTransfer(memories.Label(kTarget));
    if (!plan.Value || plan.Value->Length != kBigSize) {
        std::fprintf(stderr, "bench: no transfer plan: %s\n", plan.Message.c_str());
        return false;
    }
    bench::Figure transfer, copy;
    bool same = true;
    for (int run = 0; run < kCopyRuns; ++run) {
        std::memset(target, 0, kBigSize);
        transfer.Add(bench::Measure([&] { model.Transfer(*plan.Value); }));
        same = same && std::memcmp(source, target, kBigSize) == 0;
        copy.Add(bench::Measure([&] { std::memcpy(target, source, kBigSize); }));
    }
    bench::PrintFigure("transfer (64 MiB)", transfer);
    bench::PrintFigure("memcpy (64 MiB)", copy);
    PrintShare("transfer", transfer, "memcpy", copy, kTransferGoal);
    if (!same) std::fprintf(stderr, "bench: the transfer did not copy the bytes\n");
    return same;
}

bool MeasureImages(BenchMemories& memories, const CVQM_PROG_INIFile& ini,
                   const BenchUserInterface& userInterface) {
    bench::PrintTitle("images: save and load of 64 MiB");
    const std::string folder = ini.SiteImgFolder;
    std::uint8_t* view = memories.View(kSource);
    FillPattern(view, kBigSize, 3);
    const std::vector<std::uint8_t> expected(view, view + kBigSize);

    // The choices as the dialogs hand them over.
    console::ImageSaveDialogModel saveDialog(memories.table, folder, memories.Label(kSource), view,
                                             kBigSize);
    saveDialog.Fields.FileName = kImageName;
    const console::Checked<console::ImageSaveChoice> saveChoice = saveDialog.Confirm();
    if (!saveChoice.Value) {
        std::fprintf(stderr, "bench: no save choice: %s\n", saveChoice.Message.c_str());
        return false;
    }
    const std::string dataPath = folder + "/" + kImageName + ".bin";
    const std::string managementPath = folder + "/" + kImageName + ".mng";
    const std::string copyPath = folder + "/copy.bin";

    bench::Figure save, load, roundTrip, cp;
    bool ok = true;
    for (int run = 0; run < kCopyRuns && ok; ++run) {
        std::error_code ignored;
        fs::remove(dataPath, ignored);
        fs::remove(managementPath, ignored);
        const bench::Sample saved = bench::Measure([&] {
            ok = console::SaveImage(memories.table, ini, folder, *saveChoice.Value) ==
                 console::ImageSaveResult::Saved;
        });
        if (!ok) break;

        std::memset(view, 0, kBigSize);
        console::ImageLoadDialogModel loadDialog(memories.table, folder, kSource);
        const console::Checked<console::ImageLoadChoice> loadChoice =
            loadDialog.Confirm(std::string(kImageName) + ".bin", "0");
        if (!loadChoice.Value || !loadChoice.Value->HasManagementFile) {
            std::fprintf(stderr, "bench: no load choice: %s\n", loadChoice.Message.c_str());
            return false;
        }
        const bench::Sample loaded = bench::Measure([&] {
            ok = console::LoadImage(memories.table, folder, *loadChoice.Value, kSource).has_value();
        });
        ok = ok && std::memcmp(view, expected.data(), kBigSize) == 0;
        save.Add(saved);
        load.Add(loaded);
        roundTrip.Add({saved.wall + loaded.wall, saved.processor + loaded.processor});

        fs::remove(copyPath, ignored);
        cp.Add(bench::Measure([&] {
            ok = ok && bench::RunProgram({"cp", dataPath, copyPath}, "/dev/null") &&
                 bench::RunProgram({"sync", copyPath}, "/dev/null");
        }));
    }
    if (!ok || userInterface.messages != 0) {
        std::fprintf(stderr, "bench: an image save, load or copy failed\n");
        return false;
    }
    bench::PrintFigure("save (64 MiB from the memory)", save);
    bench::PrintFigure("load (64 MiB into the memory)", load);
    bench::PrintFigure("save and load", roundTrip);
    bench::PrintFigure("cp + sync of the data file", cp);
    PrintShare("save and load", roundTrip, "cp + sync", cp, kImageGoal);
    PrintShare("save", save, "cp + sync", cp, 0.0);
    PrintShare("load", load, "cp + sync", cp, 0.0);
    return true;
}

// ---- The console's processor load ----------------------------------------------------------

// Share of one core this process used while its event loop ran for `seconds`.
double ProcessorPercentOver(int seconds) {
    const double wallStart = bench::MonotonicSeconds();
    const double processorStart = bench::ProcessorSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return (bench::ProcessorSeconds() - processorStart) / (bench::MonotonicSeconds() - wallStart) *
           100.0;
}

// The demo target of the build, holding the demo site's memories until it is ended.
class DemoTarget {
  public:
    explicit DemoTarget(const std::string& root) {
        const std::string program = root + "/bin/demo_target";
        char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(root.c_str()),
                             nullptr};
        // Its reports of the memories it made are not the bench's output.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~DemoTarget() {
        if (pid_ == 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    DemoTarget(const DemoTarget&) = delete;
    DemoTarget& operator=(const DemoTarget&) = delete;

    bool Started() const { return pid_ != 0; }

  private:
    pid_t pid_ = 0;
};

// The console as its program builds it (the application object and its windows), in the demo
// installation with the demo target running; the data display is opened as the main window's
// button opens it.
bool MeasureConsoleLoad(const std::string& root) {
    bench::PrintTitle("console processor load, demo target running (" +
                      std::to_string(kLoadSeconds) + " s each)");
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    if (!bench::RunProgram({"bash", ZORVEK_SOURCE_DIR "/demo/install", build.string(), root},
                           "/dev/null")) {
        std::fprintf(stderr, "bench: the demo installation failed\n");
        return false;
    }
    DemoTarget target(root);
    if (!target.Started()) {
        std::fprintf(stderr, "bench: the demo target did not start\n");
        return false;
    }
    ::sleep(kLoadSettleSeconds);
    CountedBoxes boxes;
    ui::SetModalHook(&boxes);
    const fs::path startFolder = fs::current_path();
    fs::current_path(root + "/bin");
    bool ok = false;
    {
        CZORVEKApp app;
        app.InitInstance();
        if (app.StartupState == kStartupClean && app.MainDialog != nullptr && boxes.count == 0) {
            ProcessorPercentOver(kLoadSettleSeconds);
            const double mainOnly = ProcessorPercentOver(kLoadSeconds);
            app.MainDialog->SendCommand(console::main_id::kBinaryDisplay);
            ok = app.DataDisplay != nullptr && app.DataDisplay->isVisible();
            if (ok) {
                ProcessorPercentOver(kLoadSettleSeconds);
                const double withDisplay = ProcessorPercentOver(kLoadSeconds);
                std::printf(
                    "  %-48s %8.3f %%   (main window alone %.3f %%)   "
                    "[goal: under %g %%: %s]\n",
                    "console, data display open", withDisplay, mainOnly, kLoadGoalPercent,
                    withDisplay < kLoadGoalPercent ? "met" : "NOT met");
            } else {
                std::fprintf(stderr, "bench: the data display did not open\n");
            }
            app.MainDialog->DestroyWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            std::fprintf(stderr, "bench: the console did not start cleanly\n");
        }
        console::ResetLog();
    }
    fs::current_path(startFolder);
    ui::SetModalHook(nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScratchFolder scratch;
    if (!scratch.Made()) return 1;
    const std::string site = scratch / "site";
    fs::create_directories(site + "/img");
    fs::create_directories(site + "/log");
    fs::create_directories(scratch / "map");

    BenchUserInterface userInterface;
    service::SetUserInterface(&userInterface);
    bool ok = false;
    {
        BenchMemories memories(scratch / "map");
        CVQM_PROG_INIFile ini;
        ini.SiteFolder = site;
        ini.SiteImgFolder = site + "/img";
        ini.ExtMemoryCopy = 1;
        ini.MemoryName[0] = kSourceName;
        ini.MemoryName[1] = kTargetName;
        if (!memories.Opened()) {
            std::fprintf(stderr, "bench: the shared memories did not open\n");
        } else {
            int qtArgumentCount = argc > 0 ? 1 : 0;
            QApplication application(qtArgumentCount, argv);
            ok = MeasureGrid(memories, ini);
            ok = MeasureTransfer(memories) && ok;
            ok = MeasureImages(memories, ini, userInterface) && ok;
        }
    }
    service::SetUserInterface(nullptr);
    {
        int qtArgumentCount = argc > 0 ? 1 : 0;
        QApplication application(qtArgumentCount, argv);
        ok = MeasureConsoleLoad(scratch / "demo") && ok;
    }
    return ok ? 0 : 1;
}
