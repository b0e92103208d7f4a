#pragma once
// Helpers the benchmark programs share: timing (best of several runs, the first
// run shown beside the best), running another program with its output in a
// file, a scratch folder, quiet Qt, and the lines that print a figure beside the
// figure it is compared with.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Seconds on a monotonic clock. (<chrono> does not compile with the CP932 execution
// character set: its unit suffixes hold a character CP932 lacks.)
inline double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds (user and system) used so far by this process, all its threads, and the
// children it has waited for.
inline double ProcessorSeconds() {
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// One measurement: the time it took and the processor time it used. The processor time
// changes less when the machine is busy with other work.
struct Sample {
    double wall = 0.0;
    double processor = 0.0;
};

// Measures fn once.
template <typename Function>
Sample Measure(Function&& fn) {
    const double wallStart = MonotonicSeconds();
    const double processorStart = ProcessorSeconds();
    fn();
    return {MonotonicSeconds() - wallStart, ProcessorSeconds() - processorStart};
}

// A figure measured several times: the best run counts, the others show the spread.
struct Figure {
    std::vector<Sample> runs;
    void Add(const Sample& sample) { runs.push_back(sample); }
    double Best() const { return Pick(&Sample::wall, true); }
    double Worst() const { return Pick(&Sample::wall, false); }
    double BestProcessor() const { return Pick(&Sample::processor, true); }
    // The first run pays for what later runs find ready (pages, caches, fonts).
    double First() const { return runs.empty() ? 0.0 : runs.front().wall; }
    double FirstProcessor() const { return runs.empty() ? 0.0 : runs.front().processor; }

  private:
    double Pick(double Sample::*field, bool smallest) const {
        if (runs.empty()) return 0.0;
        double chosen = runs.front().*field;
        for (const Sample& run : runs) {
            chosen = smallest ? std::min(chosen, run.*field) : std::max(chosen, run.*field);
        }
        return chosen;
    }
};

// True when program is found in PATH.
inline bool HaveProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs arguments[0] (searched in PATH) with its standard output in the file outputPath, and
// waits for it; true when it ran and ended with status 0.
inline bool RunProgram(const std::vector<std::string>& arguments, const std::string& outputPath) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh folder under $TMPDIR (or /tmp), removed with its contents at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                              "/zorvek_bench_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Keeps Qt's own notices (fonts, the offscreen platform) out of a benchmark's output, and lets a
// benchmark with windows run without a display. Call before the application object is made;
// settings already in the environment stay.
inline void QuietQt() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false", 0);
}

// "12.345 ms" below a second, else "1.234 s".
inline std::string Duration(double seconds) {
    char text[32];
    if (seconds < 1.0) {
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    }
    return text;
}

// Prints the title of a benchmark.
inline void PrintTitle(const std::string& title) { std::printf("\n== %s\n", title.c_str()); }

// One time per tick: judged against "under goalMilliseconds", or shown for comparison only.
inline void PrintTick(const char* what, double milliseconds, double goalMilliseconds, bool judged) {
    std::printf("  %-48s %8.4f ms", what, milliseconds);
    if (judged) {
        std::printf("   [goal: under %.0f ms: %s]", goalMilliseconds,
                    milliseconds < goalMilliseconds ? "met" : "NOT met");
    } else {
        std::printf("   (for comparison)");
    }
    std::printf("\n");
}

// Prints one figure: its best run, its first run, and the processor time of both.
inline void PrintFigure(const std::string& what, const Figure& figure) {
    std::printf(
        "  %-34s best %10s  first %10s   (processor: best %s, first %s; %zu runs, "
        "worst %s)\n",
        what.c_str(), Duration(figure.Best()).c_str(), Duration(figure.First()).c_str(),
        Duration(figure.BestProcessor()).c_str(), Duration(figure.FirstProcessor()).c_str(),
        figure.runs.size(), Duration(figure.Worst()).c_str());
}

// What a goal against another program is judged by.
enum class JudgedBy {
    Clock,      // the time it took
    Processor,  // the processor time it used: the work itself, whatever the other load
};

// Prints ours beside theirs, measured in the same run: how many times as fast ours is by the
// clock and by processor time (best runs) and, when goalFactor > 0, whether the figure judged
// reaches it.
inline void PrintComparison(const std::string& ours, const Figure& oursFigure,
                            const std::string& theirs, const Figure& theirsFigure,
                            double goalFactor = 0.0, JudgedBy judged = JudgedBy::Clock) {
    const auto ratio = [](double theirsSeconds, double oursSeconds) {
        return oursSeconds > 0.0 ? theirsSeconds / oursSeconds : 0.0;
    };
    const double clock = ratio(theirsFigure.Best(), oursFigure.Best());
    const double processor = ratio(theirsFigure.BestProcessor(), oursFigure.BestProcessor());
    std::printf("  %s %s  vs  %s %s:  %.1f times as fast (processor time: %s vs %s, %.1f times)",
                ours.c_str(), Duration(oursFigure.Best()).c_str(), theirs.c_str(),
                Duration(theirsFigure.Best()).c_str(), clock,
                Duration(oursFigure.BestProcessor()).c_str(),
                Duration(theirsFigure.BestProcessor()).c_str(), processor);
    if (goalFactor > 0.0) {
        const bool processorJudged = judged == JudgedBy::Processor;
        const double factor = processorJudged ? processor : clock;
        std::printf("  [goal: at least %.0f times%s: %s]", goalFactor,
                    processorJudged ? " in processor time" : "",
                    factor >= goalFactor ? "met" : "NOT met");
    }
    std::printf("\n");
}

}  // namespace bench

// ---- Painted ticks (the data display and monitor benchmarks) ---------------------------------
namespace bench {

// A refresh tick followed by Qt's repaint of what it changed, judged against "under
// goalMilliseconds", beside the same tick without the repaint, measured in the same run; each
// with the processor time it used (the work itself: on a busy machine the clock also counts the
// waits for a core).
inline void PrintPaintedTick(const char* what, const Sample& painted, const Sample& unpainted,
                             double goalMilliseconds) {
    std::printf(
        "  %-48s %8.4f ms  (processor %.4f ms; tick alone %.4f ms, processor %.4f ms)"
        "   [goal: under %g ms: %s]\n",
        what, painted.wall, painted.processor, unpainted.wall, unpainted.processor,
        goalMilliseconds, painted.wall < goalMilliseconds ? "met" : "NOT met");
}

// A check that every tick makes (its time is part of the tick's), beside the tick alone.
inline void PrintCheckInTick(const char* what, double milliseconds, double tickMilliseconds) {
    std::printf("  %-48s %8.4f ms  (%.1f %% of the tick alone, %.4f ms)\n", what, milliseconds,
                tickMilliseconds > 0.0 ? milliseconds * 100.0 / tickMilliseconds : 0.0,
                tickMilliseconds);
}

}  // namespace bench
