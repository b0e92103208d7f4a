#include "console/engine/sequence/sequence_runner.h"

#include <algorithm>
#include <optional>

#include "console/engine/sequence/sequence_parser.h"
#include "console/engine/site_log.h"
#include "platform/numbers.h"
#include "service/ini_model.h"

namespace console::sequence {

using platform::Format;

RunnerSettings SettingsFromIni(const CVQM_PROG_INIFile& ini) {
    return {ini.SiteSeqFolder, ini.SiteImgFolder, ini.SequenceExecExpand, ini.KeyAutoSleepTime};
}

RunnerMemoryTexts FormatMemoryTexts(const std::string& label, const std::string& defName,
                                    const void* base, std::uint32_t size) {
    return {label, defName, platform::FormatAddress(reinterpret_cast<std::uintptr_t>(base)),
            Format("0x%08X", size), Format("%10u", size)};
}

SequenceRunner::SequenceRunner(SequenceHost& host, TestLog& log, const MemoryDirectory& memories,
                               RunnerSettings settings)
    : host_(host), log_(log), memories_(memories), settings_(std::move(settings)) {
    state_.AutoSleepTime = settings_.AutoSleepTime;
}

// ---- loading ------------------------------------------------------------------

void SequenceRunner::SetInitialMemory(std::uint8_t* base, std::uint32_t size) {
    memory_.RunnerBase = base;
    memory_.RunnerSize = size;
    ShowMemoryTexts();
}

bool SequenceRunner::LoadFromButton(const std::string& fileName) {
    const std::string previousPath = sequenceFilePath_;
    sequenceFilePath_ = settings_.SeqFolder + "/" + fileName;
    if (!LoadSequence(LoadPurpose::Start)) {
        sequenceFilePath_ = previousPath;  // the old statements stay with their file
        return false;
    }
    host_.ShowFileName(fileName);
    SetStartCaption(false);
    loadedByButton_ = true;
    return true;
}

bool SequenceRunner::LoadSequence(LoadPurpose purpose) {
    pending_ = PendingAction::None;
    // A sleep or block of the old run must not wake the new one.
    StopSleep();
    host_.StopTimer(kLoopTimer);
    state_.BlockRunning = 0;
    state_.InBlock = 0;
    state_.BlockQueue.clear();
    state_.RepeatItem = 0;
    state_.SkipKey = 0;
    state_.ItemStartIndex = -1;
    state_.ItemEntered = 0;
    state_.FirstItemStopDone = 0;

    std::optional<ParsedSequence> parsed = ReadSequenceFile(sequenceFilePath_);
    if (!parsed) {
        ReportLoadError(Format("シーケンスファイル(%s)を開けません。", sequenceFilePath_.c_str()));
        return false;
    }
    statements_ = std::move(parsed->Statements);
    if (parsed->LinesDropped) {
        log_.Write(kMaxStatements + 1, kLabelMessageText,
                   Format("シーケンス定義は%d行までです。%d行目以降は読み込んでいません。",
                          kMaxStatements, kMaxStatements + 1));
    }
    BuildSequenceTree(purpose);
    if (statements_.empty()) {
        // Nothing to run: stopped, with the run buttons off.
        host_.StopTimer(kStepTimer);
        for (RunButton button : {RunButton::Start, RunButton::Skip, RunButton::Select})
            host_.EnableButton(button, false);
        return true;
    }
    host_.StartTimer(kStepTimer, kStepPeriod);
    EnableRunButtons();
    host_.FocusStartButton();
    return true;
}

void SequenceRunner::BuildSequenceTree(LoadPurpose purpose) {
    state_.HighlightedNode = kNoNode;
    tree_ = BuildTreeNodes(statements_);
    host_.ShowTree(tree_);
    state_.RepeatAuto = tree_.HasRepeatAuto ? 1 : 0;
    state_.ExpandedItemNode = kNoNode;
    state_.ItemEntered = 0;
    state_.FirstItemStopDone = 0;
    state_.CurrentIndex = 0;
    // A new run starts clean: no status or wait left over from the previous file.
    state_.SequenceStatus = 0;
    state_.Waiting = 0;
    SetByteOrder(true);
    state_.Stepping = 0;
    if (statements_.empty()) {
        ShowProgress();
        return;
    }
    if (purpose == LoadPurpose::ReloadAtEnd && !tree_.HasItem && !IsAutomatic()) {
        // Without an item nothing would stop the next pass: the run ends at its first statement.
        HighlightStatement(0);
        ShowProgress();
        return;
    }
    state_.Stepping = 1;
    ExecuteStatement();
}

void SequenceRunner::RewindToFirstItem() {
    BlackenNode(state_.CurrentIndex - 1);
    bool wrapped = false;
    state_.CurrentIndex = FindNextItem(0, wrapped);
    host_.ShowItemTitle("");
    HighlightStatement(state_.CurrentIndex);
    ShowProgress();
}

void SequenceRunner::RestartRun() {
    pending_ = PendingAction::None;
    host_.StopTimer(kStepTimer);
    RewindToFirstItem();
    SetStartCaption(false);
    if (settings_.SequenceExecExpand != 0 && IsStatement(state_.ExpandedItemNode))
        host_.ExpandNode(state_.ExpandedItemNode);
    if (!LoadSequence(LoadPurpose::Start)) state_.Stepping = 0;
    if (statements_.empty()) return;
    EnableRunButtons();
    host_.FocusStartButton();
}

// A manual run that reached its end starts over from the file: the next
// press begins a new run, and its start line marks the boundary in the log.
void SequenceRunner::ReloadAtEnd() {
    SetStartCaption(false);
    if (!LoadSequence(LoadPurpose::ReloadAtEnd)) {
        host_.StopTimer(kStepTimer);
        state_.Stepping = 0;
    }
    if (statements_.empty()) return;
    EnableRunButtons();
    host_.FocusStartButton();
}

// ---- buttons ------------------------------------------------------------------

void SequenceRunner::OnStart() {
    if (state_.BlockRunning != 0 || state_.CurrentIndex >= StatementCount()) {
        RestartRun();
        return;
    }
    // A sleep cut short by continuing must not wake the run later: its tick
    // would pass a key or an error stop that the user never continued.
    StopSleep();
    state_.Stepping = 1;
    if (!startCaptionContinuing_) {
        ReportTestEvent(9, Format(">>> テスト開始 ｼｰｹﾝｽﾌｧｲﾙ【%s】", sequenceFilePath_.c_str()));
    }
    SetStartCaption(true);
    host_.EnableButton(RunButton::Start, false);
    host_.EnableButton(RunButton::Select, false);
    host_.EnableButton(RunButton::Skip, true);
}

void SequenceRunner::OnSkip() {
    if (statements_.empty()) return;
    pending_ = PendingAction::None;
    state_.PreviousIndex = state_.CurrentIndex;
    BlackenNode(state_.CurrentIndex - 1);
    CollapseExpandedItem();
    bool wrapped = false;
    state_.CurrentIndex = FindNextItem(state_.CurrentIndex, wrapped);
    state_.SequenceStatus = 0;
    if (wrapped) {
        host_.ShowItemTitle("");
        SetStartCaption(false);
        host_.EnableButton(RunButton::Skip, true);
    }
    ReportTestEvent(8, Format("--> テストスキップ【%04d】から【%04d】へスキップ",
                              state_.PreviousIndex + 1, state_.CurrentIndex + 1));
    ExpandCurrentItemNode();
    StopBlockAndTimers();
    EnableRunButtons();
    host_.FocusStartButton();
    if (state_.RepeatItem != 0 && !IsAutomatic()) {
        state_.RepeatItem = 0;
        state_.SkipKey = 0;
    }
    ExecuteStatement();
}

void SequenceRunner::OnSelect(int index) {
    if (!IsStatement(index)) return;
    state_.PreviousIndex = state_.CurrentIndex;
    const bool isItem =
        statements_[static_cast<std::size_t>(index)].Type == service::kStatementItem;
    if (!isItem && state_.StepExecution == 0) return;
    pending_ = PendingAction::None;
    if (isItem) state_.ItemStartIndex = state_.CurrentIndex;
    state_.SequenceStatus = 0;
    BlackenNode(state_.CurrentIndex);
    CollapseExpandedItem();
    state_.CurrentIndex = index;
    ReportTestEvent(8, Format("--> テスト選択    【%04d】から【%04d】へスキップ",
                              state_.PreviousIndex + 1, state_.CurrentIndex + 1));
    ExpandCurrentItemNode();
    StopBlockAndTimers();
    EnableRunButtons();
    host_.FocusStartButton();
    ExecuteStatement();
}

void SequenceRunner::OnClose() {
    state_.PreviousIndex = state_.CurrentIndex;
    // A sleep or block cut short holds the run until the user continues: the
    // buttons they had disabled come back, or nothing could continue it.
    const bool held = sleeping_ || state_.BlockRunning != 0;
    StopSleep();
    host_.StopTimer(kLoopTimer);
    if (held) {
        host_.EnableButton(RunButton::Start, true);
        host_.EnableButton(RunButton::Select, true);
    }
    ReportTestEvent(9, Format("<<- テスト中断    【%04d】", state_.CurrentIndex + 1));
}

void SequenceRunner::OnShow() {
    if (!sequenceFilePath_.empty())
        ReportTestEvent(9, Format("->> テスト再開    【%04d】", state_.CurrentIndex + 1));
    host_.FocusStartButton();
}

void SequenceRunner::SetStepExecution(bool on) { state_.StepExecution = on ? 1 : 0; }
void SequenceRunner::SetAutoExecution(bool on) { state_.AutoExecution = on ? 1 : 0; }

// ---- timers -------------------------------------------------------------------

void SequenceRunner::OnTimer(int id) {
    switch (id) {
        case kStepTimer:
            StepTimerTick();
            break;
        case kSleepTimer:
            SleepTimerTick();
            break;
        case kLoopTimer:
            LoopTimerTick();
            break;
        default:
            break;
    }
}

void SequenceRunner::StepTimerTick() {
    if (pending_ != PendingAction::None) {
        const PendingAction action = pending_;
        pending_ = PendingAction::None;
        if (action == PendingAction::Restart)
            RestartRun();
        else
            ReloadAtEnd();
        return;
    }
    if (!TestPendingWait()) return;
    if (state_.Stepping != 0 && state_.BlockRunning == 0) ExecuteStatement();
}

// A wait the run has passed holds it until its condition is met. A wait that
// cannot be read fails as a statement of its own: the error names the wait's
// line, and the run stops on the wait as on any failed statement (or, when it
// runs on, passes the wait over at the next step); the statement after the
// wait then runs as usual. False when the read failed: the tick ends there.
bool SequenceRunner::TestPendingWait() {
    const int waitIndex = state_.CurrentIndex - 1;
    if (state_.Waiting == 0 || !IsStatement(waitIndex)) return true;
    const service::SeqStatement& statement = statements_[static_cast<std::size_t>(waitIndex)];
    if (statement.Type != service::kStatementWait && statement.Type != service::kStatementWaitAnd)
        return true;
    state_.CurrentIndex = waitIndex;
    const int result = CompareStatementValue(statement, memory_);
    if (result >= 0) state_.CurrentIndex = waitIndex + 1;
    if (result == 0) return true;
    if (state_.BlockRunning == 0) state_.Stepping = 1;
    state_.Waiting = 0;
    if (result > 0) return true;
    StopRun(state_.SequenceStatus);
    return false;
}

void SequenceRunner::SleepTimerTick() {
    StopSleep();
    state_.Stepping = 1;
}

void SequenceRunner::LoopTimerTick() {
    // The wait group belongs to the block while it runs; afterwards a pending
    // wait is a top-level one, which the step timer tests.
    inBlockTick_ = true;
    RunLoopQueue(state_.BlockRunning != 0 && state_.Waiting != 0 ? 2 : 1);
    inBlockTick_ = false;
    if (state_.Waiting != 0) return;
    if (state_.BlockRunning != 0) HandOverBlockChoices();
    state_.BlockRunning = 0;
    host_.EnableButton(RunButton::Start, true);
    host_.FocusStartButton();
}

// ---- stopping and going on ----------------------------------------------------

bool SequenceRunner::RunsOn() const {
    return state_.SkipKey != 0 || state_.RepeatItem != 0 || state_.AutoExecution != 0 ||
           state_.RepeatAuto != 0;
}

void SequenceRunner::StopRun(int mode) {
    if (mode != 2 && RunsOn()) return;  // the status stays set: the next step passes the statement
    state_.Stepping = 0;
    EnableRunButtons();
    host_.FocusStartButton();
}

void SequenceRunner::StartSleep(int milliseconds) {
    state_.Stepping = 0;
    // Kept off the step timer's beat.
    if (milliseconds == 100) milliseconds = 101;
    if (milliseconds == 300) milliseconds = 301;
    host_.EnableButton(RunButton::Start, false);
    host_.EnableButton(RunButton::Select, false);
    host_.StartTimer(kSleepTimer, std::max(milliseconds, 0));
    sleeping_ = true;
}

void SequenceRunner::StopSleep() {
    host_.StopTimer(kSleepTimer);
    sleeping_ = false;
}

void SequenceRunner::StartWait() {
    state_.Waiting = 1;
    ReportTestEvent(0, "wait文：条件成立待ちです。");
    if (state_.BlockRunning == 0) state_.Stepping = 0;
}

int SequenceRunner::FindNextItem(int start, bool& wrapped) const {
    wrapped = false;
    for (int i = std::max(start, 0); i < StatementCount(); ++i) {
        if (statements_[static_cast<std::size_t>(i)].Type != service::kStatementItem) continue;
        // The item at start counts only while no item was entered in this pass.
        if (i != start || state_.ItemEntered == 0) {
            if (i != 0) return i;
            break;
        }
    }
    wrapped = true;
    for (int i = 0; i < std::min(state_.CurrentIndex, StatementCount()); ++i) {
        if (statements_[static_cast<std::size_t>(i)].Type == service::kStatementItem) return i;
    }
    return 0;
}

void SequenceRunner::HighlightStatement(int index) {
    if (IsStatement(state_.HighlightedNode)) host_.SetNodeColour(state_.HighlightedNode, kBlack);
    state_.HighlightedNode = kNoNode;
    if (!IsStatement(index)) return;
    host_.SetNodeColour(index, kRed);
    state_.HighlightedNode = index;
}

void SequenceRunner::BlackenNode(int index) {
    if (IsStatement(index)) host_.SetNodeColour(index, kBlack);
}

void SequenceRunner::CollapseExpandedItem() {
    if (IsStatement(state_.ExpandedItemNode)) host_.CollapseNode(state_.ExpandedItemNode);
    state_.ExpandedItemNode = kNoNode;
}

void SequenceRunner::ExpandCurrentItemNode() {
    if (!IsStatement(state_.CurrentIndex)) return;
    state_.ExpandedItemNode = state_.CurrentIndex;
    if (settings_.SequenceExecExpand == 0) host_.ExpandNode(state_.CurrentIndex);
}

// Skip and select take the run out of any sleep or block.
void SequenceRunner::StopBlockAndTimers() {
    host_.StopTimer(kLoopTimer);
    StopSleep();
    state_.BlockRunning = 0;
    state_.InBlock = 0;
    state_.BlockQueue.clear();
    state_.Stepping = 0;
    state_.Waiting = 0;
}

void SequenceRunner::EnableRunButtons() {
    for (RunButton button : {RunButton::Start, RunButton::Skip, RunButton::Select})
        host_.EnableButton(button, true);
}

void SequenceRunner::SetStartCaption(bool continuing) {
    startCaptionContinuing_ = continuing;
    host_.SetStartCaption(continuing);
}

void SequenceRunner::ShowProgress() {
    const int shown = statements_.empty() ? 0 : state_.CurrentIndex + 1;
    host_.ShowProgress(Format("%04d/%04d", shown, StatementCount()));
}

// ---- reports ------------------------------------------------------------------

std::string SequenceRunner::NodeTextForLog(int index) const {
    std::string text = tree_.NodeText(index);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// The statement a report is about: the block's statement while a loop-timer
// tick acts on it (the main run may be anywhere, or past its end), else the
// main run's current one.
int SequenceRunner::ReportedStatement() const {
    return inBlockTick_ && IsStatement(blockStatement_) ? blockStatement_ : state_.CurrentIndex;
}

// Kind 0: a notice in the message line; 1: an error in the message line and
// the log; 8: a jump in the log; 9: a notice in the log.
void SequenceRunner::ReportTestEvent(int kind, const std::string& text) {
    const int statement = ReportedStatement();
    const int line = statement + 1;
    switch (kind) {
        case 0:
            ShowMessageLine(text, kMessageBlue, kWhite, false);
            break;
        case 1:
            ShowMessageLine(text, kWhite, kRed, true);
            if (IsStatement(state_.ExpandedItemNode))
                log_.Write(line, kLabelTestItem, "->" + NodeTextForLog(state_.ExpandedItemNode));
            log_.Write(line, kLabelSequenceLine, "     " + NodeTextForLog(statement));
            log_.Write(line, kLabelErrorText, "            " + text);
            break;
        case 8: {
            const bool leftItem =
                IsStatement(state_.PreviousIndex) &&
                statements_[static_cast<std::size_t>(state_.PreviousIndex)].Type ==
                    service::kStatementItem;
            log_.Write(line, kLabelItemBefore,
                       (leftItem ? "--" : "--   ") + NodeTextForLog(state_.PreviousIndex));
            log_.Write(line, kLabelMessageText, text);
            log_.Write(line, kLabelItemAfter, "--" + NodeTextForLog(state_.CurrentIndex));
            break;
        }
        case 9:
            log_.Write(line, kLabelMessageText, text);
            break;
        default:
            break;
    }
}

// A block's tick shows its own error unless the main run's error is on the
// line, and clears only an error of its own: a failed check stays readable
// while the block writes on.
void SequenceRunner::ShowMessageLine(const std::string& text, ColorRef textColour,
                                     ColorRef background, bool error) {
    if (!inBlockTick_) {
        messageOwner_ = error ? MessageOwner::MainError : MessageOwner::Main;
    } else if (messageOwner_ == MessageOwner::MainError ||
               (text.empty() && messageOwner_ != MessageOwner::Block)) {
        return;
    } else {
        messageOwner_ = text.empty() ? MessageOwner::Main : MessageOwner::Block;
    }
    host_.ShowMessage(text, textColour, background);
}

// A file that cannot be read belongs to no statement: the message and one log line.
void SequenceRunner::ReportLoadError(const std::string& text) {
    ShowMessageLine(text, kWhite, kRed, true);
    log_.Write(state_.CurrentIndex + 1, kLabelErrorText, "            " + text);
}

}  // namespace console::sequence
