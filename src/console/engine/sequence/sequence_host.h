#pragma once
// What the sequence runner needs from the world around it: the window that
// shows the run (tree, statics, message line, buttons) and owns its timers,
// the test log, and the shared memories it reaches by name. The sequence test
// window implements SequenceHost; tests give fakes with a byte buffer as
// memory, a fake clock for the timers and a captured log.

#include <cstdint>
#include <string>

#include "console/engine/sequence/sequence_tree.h"

namespace console::sequence {

// Colours as 0x00BBGGRR.
using ColorRef = std::uint32_t;
inline constexpr ColorRef kBlack = 0x000000;
inline constexpr ColorRef kWhite = 0xFFFFFF;
inline constexpr ColorRef kRed = 0x0000FF;
inline constexpr ColorRef kMessageBlue = 0xC00000;  // RGB 0, 0, 192

// The window's timers and their periods.
inline constexpr int kStepTimer = 2011;   // one statement per tick
inline constexpr int kSleepTimer = 2012;  // end of a sleep (stops itself)
inline constexpr int kLoopTimer = 2013;   // the for...endfor block
inline constexpr int kStepPeriod = 100;
inline constexpr int kLoopPeriod = 311;

// The run buttons; each stands for the bottom-row button and its top-row twin.
enum class RunButton {
    Start,   // 1537 "テスト開始" and 1538
    Skip,    // 1573 "テストスキップ" and 1574
    Select,  // 1575 "テスト選択" and 1576
};

// The texts of the runner's memory statics.
struct RunnerMemoryTexts {
    std::string Label;        // 1545 "【%03d】%s"
    std::string DefName;      // 1700
    std::string Base;         // 1560 the view address, "0x%08X" (wider when needed)
    std::string SizeHex;      // 1561 "0x%08X"
    std::string SizeDecimal;  // 1562 "%10d"
};

class SequenceHost {
  public:
    virtual ~SequenceHost() = default;

    // Refills the tree control from `tree` (the count node, then one node per statement).
    virtual void ShowTree(const SequenceTree& tree) = 0;
    // Suspends (false) and resumes (true) the tree's drawing around one step.
    virtual void SetTreeRedraw(bool enabled) = 0;
    // Node of statement `index`; the runner passes only indices inside the sequence.
    virtual void SetNodeColour(int index, ColorRef colour) = 0;
    virtual void ExpandNode(int index) = 0;
    virtual void CollapseNode(int index) = 0;
    virtual void EnsureNodeVisible(int index) = 0;

    // The message line 1623 with its colours.
    virtual void ShowMessage(const std::string& text, ColorRef textColour, ColorRef background) = 0;
    // Progress 1572 "%04d/%04d".
    virtual void ShowProgress(const std::string& text) = 0;
    // Title of the current item, 1547.
    virtual void ShowItemTitle(const std::string& text) = 0;
    // Byte order 1551, "Big" or "Little".
    virtual void ShowByteOrder(const std::string& text) = 0;
    virtual void ShowRunnerMemory(const RunnerMemoryTexts& texts) = 0;
    // Name of the loaded file, 1571.
    virtual void ShowFileName(const std::string& name) = 0;

    virtual void EnableButton(RunButton button, bool enabled) = 0;
    virtual void FocusStartButton() = 0;
    // "テスト継続" / "ﾃｽﾄ継続" when continuing, else "テスト開始" / "ﾃｽﾄ開始".
    virtual void SetStartCaption(bool continuing) = 0;

    // Starts (or restarts) the window's timer `id`; its ticks come back through
    // SequenceRunner::OnTimer until it is stopped.
    virtual void StartTimer(int id, int milliseconds) = 0;
    virtual void StopTimer(int id) = 0;
};

// The test log: one line per call with the statement line number and a
// fixed-width label (site_log.h). `text` is ready text, never a format.
class TestLog {
  public:
    virtual ~TestLog() = default;
    virtual void Write(int lineNumber, const char* label, const std::string& text) = 0;
};

// A shared memory found by name.
struct MemoryMatch {
    std::uint8_t* View = nullptr;  // null when not found or not mapped
    std::uint32_t Size = 0;
    std::string OtherName;  // the def name for a display name, the display name for a def name
    bool Found() const { return View != nullptr; }
};

// The site's shared memories by display name or def name.
class MemoryDirectory {
  public:
    virtual ~MemoryDirectory() = default;
    virtual MemoryMatch Find(const std::string& name) const = 0;
    // "【%03d】%s" of the memory with that def name; empty when there is none.
    virtual std::string NumberedNameByDefName(const std::string& defName) const = 0;
};

}  // namespace console::sequence
