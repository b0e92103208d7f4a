#pragma once
// The sequence interpreter: it loads a sequence CSV, lists it as a tree and
// runs it one statement per tick of the window's step timer against the
// runner's current shared memory, with waits, sleeps, jumps, checks,
// for...endfor blocks, image loads and file range copies, stepping, skipping,
// selecting and repeating. It is a state machine without widgets: the window
// forwards its buttons and timer ticks here and shows what the runner tells
// its SequenceHost; test events go to the TestLog.

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "console/engine/sequence/sequence_host.h"
#include "console/engine/sequence/sequence_tree.h"
#include "console/engine/sequence/typed_access.h"
#include "service/seq_statement.h"

class CVQM_PROG_INIFile;

namespace console::sequence {

// What the runner takes from the INI model when the window is initialised.
struct RunnerSettings {
    std::string SeqFolder;       // the site seq folder: sequence files
    std::string ImgFolder;       // the site img folder: images, fexcopy_from, fexcopy_to
    int SequenceExecExpand = 0;  // SEQ_EXEC_EXPAND: 0 expands the node of the item being run
    int AutoSleepTime = 0;       // KEY_AUTOSLEEPTIME: milliseconds a key waits in an automatic run
};
RunnerSettings SettingsFromIni(const CVQM_PROG_INIFile& ini);

// The statics of a memory at `base` with `size` bytes (base "0x%08X", size in hex and decimal).
RunnerMemoryTexts FormatMemoryTexts(const std::string& label, const std::string& defName,
                                    const void* base, std::uint32_t size);

// The run state (flags are 0 or 1).
struct RunState {
    int CurrentIndex = 0;   // the statement the next step executes; StatementCount at the end
    int PreviousIndex = 0;  // where the last jump, skip, select or close left
    int SequenceStatus =
        0;                 // 0 go on, 1 stop or error, 2 stop at the first item of an automatic run
    int Stepping = 0;      // each step-timer tick executes a statement
    int Waiting = 0;       // a wait, or the wait group of a block, is pending
    int InBlock = 0;       // between for and endfor
    int BlockRunning = 0;  // from endfor until the block's first evaluation completes
    std::vector<int> BlockQueue;  // statement indices queued in the block, at most 128
    int RepeatAuto = 0;
    int RepeatItem = 0;
    int SkipKey = 0;
    int ItemStartIndex = -1;  // the item being run
    int ItemEntered = 0;      // an item statement was reached in this pass
    int FirstItemStopDone = 0;
    int ExpandedItemNode = kNoNode;  // statement index of the item node the run expanded
    int HighlightedNode = kNoNode;   // statement index of the node drawn red
    int AutoSleepTime = 0;
    int StepExecution = 0;  // check box 1624 "step実行"
    int AutoExecution = 0;  // check box 1625 "自動実行"
};

// The runner's own current memory (apart from the main window's). A
// for...endfor block keeps one of its own as well: a copy of the runner's
// taken at for, which only the block's own def, bendian and lendian change.
// The main run takes what the block chose once, when the block stops holding
// it (after the block's first evaluation, or when its wait group is met);
// later ticks of the block never change the main run's memory again.
struct RunnerMemory {
    std::uint8_t* RunnerBase = nullptr;
    std::uint32_t RunnerSize = 0;  // 0 until a memory is chosen: every access fails until then
    int RunnerBigEndian = 1;
    std::string Label;  // "【%03d】%s"
    std::string DefName;
};

inline constexpr std::size_t kBlockQueueCapacity = 128;

class SequenceRunner {
  public:
    SequenceRunner(SequenceHost& host, TestLog& log, const MemoryDirectory& memories,
                   RunnerSettings settings);

    // ---- what the window forwards -------------------------------------------
    // The main window hands over its memory when the window is created: the
    // base of its current memory, with size 0 until a memory is chosen.
    void SetInitialMemory(std::uint8_t* base, std::uint32_t size);
    // Chooses the runner's memory: mode 1 by a list label "【%03d】name" (the
    // main window), mode 2 by def name (def statements). 0, or -1 when the
    // memory is unknown (reported; the previous memory stays).
    int ExecuteDef(int mode, const std::string& name);
    // The file pick dialog's OK: loads `fileName` of the seq folder and starts
    // the run. False when the file cannot be opened (reported; the old file
    // and its statements stay).
    bool LoadFromButton(const std::string& fileName);
    void OnStart();  // 1537 / 1538
    void OnSkip();   // 1573 / 1574
    // 1575 / 1576 with the statement index of the selected node; kNoNode for
    // no selection or the count node.
    void OnSelect(int index);
    void OnClose();  // "閉じる" and Esc: the run's part (the window hides itself)
    void OnShow();   // the window was shown
    void OnTimer(int id);
    void SetStepExecution(bool on);
    void SetAutoExecution(bool on);

    // ---- what the window and tests read -----------------------------------
    const RunState& State() const { return state_; }
    const RunnerMemory& Memory() const { return memory_; }
    const std::vector<service::SeqStatement>& Statements() const { return statements_; }
    int StatementCount() const { return static_cast<int>(statements_.size()); }
    const SequenceTree& Tree() const { return tree_; }
    const std::string& SequenceFilePath() const { return sequenceFilePath_; }
    bool LoadedByButton() const { return loadedByButton_; }
    bool IsAutomatic() const { return state_.RepeatAuto != 0 || state_.AutoExecution != 0; }

  private:
    // What the interpreter asked to happen at the next step tick (never recursively).
    enum class PendingAction { None, Reload, Restart };
    enum class LoadPurpose { Start, ReloadAtEnd };

    // Loading and the tree.
    bool LoadSequence(LoadPurpose purpose);
    void BuildSequenceTree(LoadPurpose purpose);
    void RestartRun();
    // Back to the first item: the old line blackened, the first item highlighted, no title.
    void RewindToFirstItem();
    void ReloadAtEnd();

    // Timers.
    void StepTimerTick();
    void SleepTimerTick();
    void LoopTimerTick();
    bool TestPendingWait();

    // One step.
    void ExecuteStatement();
    void EndOfSequence();
    void Dispatch(const service::SeqStatement& statement);
    bool PassOverOnStatus();
    void ClearLeftoverStatus();
    bool PassOverWhenRunningOn();
    void ExecuteItem();
    void ExecuteKey();
    void ExecuteWait(int index);
    void ExecuteEndFor();
    void ExecuteCheck(const service::SeqStatement& statement);
    void JumpToLabel(const service::SeqStatement& statement, bool isIf);
    void ExecuteImageSet(const service::SeqStatement& statement);
    void ExecuteMemCopy(const service::SeqStatement& statement);
    void ExecuteFexCopy(const service::SeqStatement& statement);
    void ReportStatementError(const std::string& text);
    void ReportBlockError(const std::string& text);

    // The block.
    void EnqueueStatement(int index);
    bool QueueHasWait() const;
    void RunLoopQueue(int mode);
    void EvaluateWaitGroup();
    void HandOverBlockChoices();

    // Memory access with its reports, on the main run's memory or the block's.
    int SelectMemory(RunnerMemory& memory, int mode, const std::string& name);
    // False when the value could not be written (reported).
    bool ExecuteSet(const service::SeqStatement& statement, const RunnerMemory& memory);
    int CompareStatementValue(const service::SeqStatement& statement, const RunnerMemory& memory);
    void ReportAccessFailure(AccessResult result);
    void SetByteOrder(bool bigEndian);
    static std::span<std::uint8_t> RunnerSpan(const RunnerMemory& memory);
    void ShowMemoryTexts();

    // Stopping and going on.
    bool RunsOn() const;  // a run-on flag is set: a failed statement does not stop the run
    void StopRun(int mode);
    void StartSleep(int milliseconds);
    void StartWait();
    int FindNextItem(int start, bool& wrapped) const;
    void HighlightStatement(int index);
    void BlackenNode(int index);
    void CollapseExpandedItem();
    void ExpandCurrentItemNode();
    void StopSleep();
    void StopBlockAndTimers();
    void EnableRunButtons();
    void SetStartCaption(bool continuing);
    void ShowProgress();

    // Reports.
    void ReportTestEvent(int kind, const std::string& text);
    void ShowMessageLine(const std::string& text, ColorRef textColour, ColorRef background,
                         bool error);
    void ReportLoadError(const std::string& text);
    std::string NodeTextForLog(int index) const;
    int ReportedStatement() const;
    bool IsStatement(int index) const { return index >= 0 && index < StatementCount(); }

    SequenceHost& host_;
    TestLog& log_;
    const MemoryDirectory& memories_;
    RunnerSettings settings_;

    std::vector<service::SeqStatement> statements_;
    SequenceTree tree_;
    std::string sequenceFilePath_;
    bool loadedByButton_ = false;
    bool startCaptionContinuing_ = false;
    bool sleeping_ = false;  // the sleep timer runs
    PendingAction pending_ = PendingAction::None;
    RunState state_;
    RunnerMemory memory_;
    RunnerMemory blockMemory_;  // what the queued statements of the block act on
    // What the block's own statements changed since for: handed to the main run once.
    bool blockChoseMemory_ = false;
    bool blockChoseByteOrder_ = false;
    int blockStatement_ = kNoNode;  // the queued statement a loop-timer tick is acting on
    // Queued statements whose failure the log was told of and which have failed at every tick
    // since (emptied when the block starts anew at endfor).
    std::set<int> blockFailures_;

    // Who put the message line's text there. The block's ticks run beside the
    // main run: they take back their own error, but never clear a message of
    // the main run nor cover its error.
    enum class MessageOwner { Main, MainError, Block };
    MessageOwner messageOwner_ = MessageOwner::Main;
    bool inBlockTick_ = false;  // a loop-timer tick is applying or evaluating the block
};

}  // namespace console::sequence
