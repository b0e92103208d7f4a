// The statements of the sequence runner: one step, each statement kind, the
// for...endfor block and the runner's typed memory access.

#include <algorithm>
#include <cstring>

#include "console/engine/sequence/file_range_copy.h"
#include "console/engine/sequence/sequence_runner.h"
#include "platform/files.h"
#include "platform/memory_guard.h"
#include "platform/numbers.h"
#include "service/image_file.h"

namespace console::sequence {

using platform::Format;
using service::SeqStatement;

namespace {

bool IsWaitKind(std::int32_t type) {
    return type == service::kStatementWait || type == service::kStatementWaitAnd;
}

// Names of fexcopy and image_set are joined to the img folder: they must not lead out of it. A
// NUL would end the path the system sees before the name does, naming another file.
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos &&
           service::IsBareDataFileName(name);
}

// How many of the `size` bytes at `base` lie inside the memory object as the watch began: a
// target may have shrunk it. None without a view.
std::uint32_t UsableBytes(const platform::MemoryWatch& watch, const std::uint8_t* base,
                          std::uint32_t size) {
    return base == nullptr ? 0 : static_cast<std::uint32_t>(watch.Usable(base, size));
}

std::string MemCopyTargetRefusal(std::int32_t offset, std::uint32_t size) {
    return Format(
        "転送先の相対アドレス(%d)は\n転送先の共有メモリサイズ(%u)"
        "より小さい値を指定してください。",
        offset, size);
}

std::string MemCopySourceRefusal(std::int32_t offset, std::uint32_t size) {
    return Format(
        "転送元の相対アドレス(%d)は\n転送元の共有メモリサイズ(%u)"
        "より小さい値を指定してください。",
        offset, size);
}

}  // namespace

// ---- one step -----------------------------------------------------------------

void SequenceRunner::ExecuteStatement() {
    host_.SetTreeRedraw(false);
    HighlightStatement(state_.CurrentIndex);
    if (IsStatement(state_.CurrentIndex)) host_.EnsureNodeVisible(state_.CurrentIndex);
    ReportTestEvent(0, "");
    ShowProgress();
    if (state_.CurrentIndex >= StatementCount()) {
        EndOfSequence();
    } else {
        Dispatch(statements_[static_cast<std::size_t>(state_.CurrentIndex)]);
        if (state_.SequenceStatus == 0) {
            ++state_.CurrentIndex;
            if (state_.StepExecution != 0) StopRun(2);
        } else {
            StopRun(state_.SequenceStatus);  // the same statement is entered again next
        }
    }
    host_.SetTreeRedraw(true);
}

void SequenceRunner::EndOfSequence() {
    StopSleep();
    host_.StopTimer(kLoopTimer);
    state_.ItemEntered = 0;
    if (state_.RepeatAuto != 0 && state_.AutoExecution == 0) {
        state_.CurrentIndex = 0;
    } else if (state_.AutoExecution != 0) {
        pending_ = PendingAction::Restart;  // as the start button, at the next tick
    } else if (state_.RepeatItem != 0 && IsStatement(state_.ItemStartIndex)) {
        state_.CurrentIndex = state_.ItemStartIndex;
    } else {
        RewindToFirstItem();
        // The file is read again at the next tick and the run starts over.
        state_.Stepping = 0;
        pending_ = PendingAction::Reload;
    }
}

// A statement kind that is passed over when the previous step left the status
// set: the status is cleared and nothing else happens. True when passed over.
bool SequenceRunner::PassOverOnStatus() {
    if (state_.SequenceStatus == 0) return false;
    state_.SequenceStatus = 0;
    return true;
}

// Kinds without their own answer to the status start afresh: a status left by
// an earlier statement (a wait whose read failed) or by their own failed try
// would otherwise stop them again at every step.
void SequenceRunner::ClearLeftoverStatus() { state_.SequenceStatus = 0; }

// Memcopy and fexcopy try again when the user continues after their error. A
// run that goes on by itself passes the failed one over instead: trying again
// would fail and report the same error at every step. True when passed over.
bool SequenceRunner::PassOverWhenRunningOn() {
    if (RunsOn()) return PassOverOnStatus();
    ClearLeftoverStatus();
    return false;
}

void SequenceRunner::Dispatch(const SeqStatement& statement) {
    const int index = state_.CurrentIndex;
    switch (statement.Type) {
        case service::kStatementComment:
            state_.SequenceStatus = 0;
            break;
        case service::kStatementSet:
            if (PassOverOnStatus()) break;
            if (state_.InBlock != 0)
                EnqueueStatement(index);
            else
                ExecuteSet(statement, memory_);
            break;
        case service::kStatementDef:
            if (PassOverOnStatus()) break;
            if (state_.InBlock != 0)
                EnqueueStatement(index);
            else
                ExecuteDef(2, statement.Name);
            break;
        case service::kStatementKey:
            ExecuteKey();
            break;
        case service::kStatementItem:
            if (!PassOverOnStatus()) ExecuteItem();
            break;
        case service::kStatementSleep:
            ClearLeftoverStatus();
            ReportTestEvent(0, Format("sleep文：%d ﾐﾘ秒待ちです。", statement.C));
            StartSleep(statement.C);
            break;
        case service::kStatementWait:
        case service::kStatementWaitAnd:
            if (!PassOverOnStatus()) ExecuteWait(index);
            break;
        case service::kStatementFor:
            ClearLeftoverStatus();
            state_.InBlock = 1;
            state_.BlockQueue.clear();
            blockMemory_ = memory_;
            blockChoseMemory_ = false;
            blockChoseByteOrder_ = false;
            break;
        case service::kStatementEndFor:
            ClearLeftoverStatus();
            ExecuteEndFor();
            break;
        case service::kStatementBigEndian:
        case service::kStatementLittleEndian:
            ClearLeftoverStatus();
            if (state_.InBlock != 0)
                EnqueueStatement(index);
            else
                SetByteOrder(statement.Type == service::kStatementBigEndian);
            break;
        case service::kStatementSeparator:
        case service::kStatementSpace:
        case service::kStatementLabel:
            ClearLeftoverStatus();
            break;
        case service::kStatementRepeatAuto:
            ClearLeftoverStatus();
            state_.RepeatAuto = 1;
            break;
        case service::kStatementRepeatItem:
            ClearLeftoverStatus();
            state_.RepeatItem = 1;
            break;
        case service::kStatementSkipKey:
            ClearLeftoverStatus();
            state_.SkipKey = 1;
            break;
        case service::kStatementGoto:
            if (!PassOverOnStatus()) JumpToLabel(statement, false);
            break;
        case service::kStatementIf:
            if (PassOverOnStatus()) break;
            if (CompareStatementValue(statement, memory_) == 1) JumpToLabel(statement, true);
            break;
        case service::kStatementCheck:
            ExecuteCheck(statement);
            break;
        case service::kStatementImageSet:
            if (!PassOverOnStatus()) ExecuteImageSet(statement);
            break;
        case service::kStatementMemCopy:
            if (!PassOverWhenRunningOn()) ExecuteMemCopy(statement);
            break;
        case service::kStatementFexCopy:
            if (!PassOverWhenRunningOn()) ExecuteFexCopy(statement);
            break;
        case service::kStatementUnknown:
            if (!PassOverOnStatus()) ReportStatementError("不正な文：定義を見直してください。");
            break;
        case service::kStatementBadType:
            if (!PassOverOnStatus()) ReportStatementError("不正なデータ型：定義を見直して下さい。");
            break;
        default:
            break;
    }
}

void SequenceRunner::ReportStatementError(const std::string& text) {
    if (inBlockTick_) {
        ReportBlockError(text);
        return;
    }
    ReportTestEvent(1, text);
    state_.SequenceStatus = 1;
}

// A queued statement that fails belongs to the block, which runs beside the main run: the main
// run's status stays as it is, so none of its statements is passed over and a key's hold is not
// undone. The block repeats the failure at every tick; the log hears of it when the statement
// starts failing, and again only after it succeeded in between or the block was started anew.
void SequenceRunner::ReportBlockError(const std::string& text) {
    if (blockFailures_.insert(blockStatement_).second)
        ReportTestEvent(1, text);
    else
        ShowMessageLine(text, kWhite, kRed, true);
}

// ---- statement kinds ------------------------------------------------------------

void SequenceRunner::ExecuteItem() {
    const bool automatic = IsAutomatic();
    const int previousItemStart = state_.ItemStartIndex;
    state_.SequenceStatus = 1;
    // repeat_item in a manual run goes back to the item being repeated, when there is one.
    const bool repeating = state_.RepeatItem != 0 && !automatic && IsStatement(previousItemStart);
    if (repeating) {
        state_.CurrentIndex = previousItemStart;
    } else {
        state_.ItemStartIndex = state_.CurrentIndex;
        CollapseExpandedItem();
    }
    host_.ShowItemTitle(statements_[static_cast<std::size_t>(state_.CurrentIndex)].Text);
    if (!repeating && !(previousItemStart == -1 && state_.ItemEntered == 1))
        ExpandCurrentItemNode();
    if (!automatic) {
        state_.FirstItemStopDone = 1;
    } else if (state_.FirstItemStopDone == 0) {
        state_.SequenceStatus = 2;
        state_.FirstItemStopDone = 1;
    }
    state_.SkipKey = 0;
    state_.ItemEntered = 1;
}

void SequenceRunner::ExecuteKey() {
    if (!IsAutomatic()) {
        // The first entry stops the run; the step after it passes on.
        state_.SequenceStatus = state_.SequenceStatus == 0 ? 1 : 0;
        return;
    }
    ClearLeftoverStatus();
    if (state_.AutoSleepTime == 0) return;
    ReportTestEvent(0, Format("key文：%d ﾐﾘ秒待ち実行を継続します。", state_.AutoSleepTime));
    StartSleep(state_.AutoSleepTime);
}

void SequenceRunner::ExecuteWait(int index) {
    host_.EnableButton(RunButton::Skip, true);
    if (state_.InBlock != 0)
        EnqueueStatement(index);
    else
        StartWait();
}

void SequenceRunner::ExecuteEndFor() {
    blockFailures_.clear();
    state_.Waiting = QueueHasWait() ? 1 : 0;
    state_.BlockRunning = 1;
    host_.EnableButton(RunButton::Start, false);
    host_.EnableButton(RunButton::Select, false);
    host_.EnableButton(RunButton::Skip, true);
    host_.StartTimer(kLoopTimer, kLoopPeriod);
    state_.InBlock = 0;
}

void SequenceRunner::ExecuteCheck(const SeqStatement& statement) {
    if (state_.SequenceStatus == 0) {
        if (CompareStatementValue(statement, memory_) == 0)
            ReportStatementError("check文：判定不一致のため以降のcheck文はスキップ");
        return;
    }
    // Continued after a failed check: pass over it and the checks right after it,
    // unless only checks follow to the end.
    state_.SequenceStatus = 0;
    int next = state_.CurrentIndex + 1;
    while (IsStatement(next) &&
           statements_[static_cast<std::size_t>(next)].Type == service::kStatementCheck)
        ++next;
    if (IsStatement(next)) state_.CurrentIndex = next - 1;
}

void SequenceRunner::JumpToLabel(const SeqStatement& statement, bool isIf) {
    int target = kNoNode;
    for (int i = 0; i < StatementCount(); ++i) {
        const SeqStatement& s = statements_[static_cast<std::size_t>(i)];
        if (s.Type == service::kStatementLabel && s.Name == statement.Name) {
            target = i;
            break;
        }
    }
    if (target == kNoNode) {
        ReportStatementError("goto文：指定のラベルがありません。");
        return;
    }
    if (isIf) CollapseExpandedItem();
    state_.PreviousIndex = state_.CurrentIndex;
    state_.CurrentIndex = target;
    ReportTestEvent(8, Format(isIf ? "--> if文成立   【%04d】から【%04d】へスキップ"
                                   : "--> goto文      【%04d】から【%04d】へスキップ",
                              state_.PreviousIndex + 1, target + 1));
}

void SequenceRunner::ExecuteImageSet(const SeqStatement& statement) {
    if (!IsBareFileName(statement.Name)) {
        ReportStatementError(Format("image_set文：ファイル名にフォルダは指定できません。(%s)",
                                    statement.Name.c_str()));
        return;
    }
    // The management file is the named file with its last four characters replaced by ".mng".
    const std::size_t cut = std::min<std::size_t>(4, statement.Name.size());
    const std::string stem =
        settings_.ImgFolder + "/" + statement.Name.substr(0, statement.Name.size() - cut);
    const std::string managementPath = stem + ".mng";
    if (!platform::files::IsFile(managementPath)) {
        ReportStatementError("共有メモリイメージファイルが正しくありません。(存在しない)");
        return;
    }
    service::ImageRecord record;
    if (service::ReadImageFile(true, managementPath, record) != service::ImageReadResult::Read) {
        ReportStatementError("共有メモリイメージファイルが正しくありません。");
        return;
    }
    const std::string dataPath = record.DataFileName.empty()
                                     ? stem + ".bin"
                                     : settings_.ImgFolder + "/" + record.DataFileName;
    if (record.MemorySize != memory_.RunnerSize) {
        ReportStatementError("共有メモリイメージファイルが正しくありません。(サイズ)");
        return;
    }
    const platform::MemoryWatch watch(memory_.RunnerBase);
    const std::uint32_t usable = UsableBytes(watch, memory_.RunnerBase, memory_.RunnerSize);
    constexpr const char* kOutsideMemory =
        "共有メモリイメージファイルが正しくありません。(アドレス)";
    if (record.RelativeAddress >= usable) {
        ReportStatementError(kOutsideMemory);
        return;
    }
    // The data land from the relative address up to the end of the memory at most.
    const std::span<std::uint8_t> destination =
        RunnerSpan(memory_).first(usable).subspan(record.RelativeAddress);
    const service::ImageReadResult read = service::ReadImageFile(
        true, dataPath, destination, record.BytePosition, record, record.RangeSize);
    if (watch.Cut()) {
        // A target cut the memory while the data went in: they may be lost.
        ReportStatementError(kOutsideMemory);
        return;
    }
    switch (read) {
        case service::ImageReadResult::Read:
            return;
        case service::ImageReadResult::ShortRead:
            ReportTestEvent(
                0, "共有メモリイメージファイル読み込みサイズ不足（データ有るだけ読み出し）");
            state_.SequenceStatus = 1;
            return;
        default:
            ReportStatementError(
                "共有メモリイメージファイルが正しくありません。または指定位置にデータがありません。"
                "("
                "読込み失敗)");
            return;
    }
}

void SequenceRunner::ExecuteMemCopy(const SeqStatement& statement) {
    const MemoryMatch destination = memories_.Find(statement.Name);
    if (!destination.Found()) {
        ReportStatementError(
            Format("転写先共有メモリ(%s)が存在しません。", statement.Name.c_str()));
        return;
    }
    const auto to = static_cast<std::uint32_t>(statement.C);
    const auto from = static_cast<std::uint32_t>(statement.B);
    const platform::MemoryWatch targetWatch(destination.View);
    const platform::MemoryWatch sourceWatch(memory_.RunnerBase);
    const std::uint32_t targetSize = UsableBytes(targetWatch, destination.View, destination.Size);
    const std::uint32_t sourceSize =
        UsableBytes(sourceWatch, memory_.RunnerBase, memory_.RunnerSize);
    if (to >= targetSize) {
        ReportStatementError(MemCopyTargetRefusal(statement.C, targetSize));
        return;
    }
    if (from >= sourceSize) {
        ReportStatementError(MemCopySourceRefusal(statement.B, sourceSize));
        return;
    }
    std::uint32_t count = std::min(targetSize - to, sourceSize - from);
    if (statement.A > 0 && static_cast<std::uint32_t>(statement.A) < count)
        count = static_cast<std::uint32_t>(statement.A);
    std::memmove(destination.View + to, memory_.RunnerBase + from, count);
    // Bytes copied while a target cut either memory may be zeros or lost.
    if (targetWatch.Cut()) {
        ReportStatementError(
            MemCopyTargetRefusal(statement.C, UsableBytes(platform::MemoryWatch(destination.View),
                                                          destination.View, destination.Size)));
    } else if (sourceWatch.Cut()) {
        ReportStatementError(
            MemCopySourceRefusal(statement.B, UsableBytes(platform::MemoryWatch(memory_.RunnerBase),
                                                          memory_.RunnerBase, memory_.RunnerSize)));
    }
}

void SequenceRunner::ExecuteFexCopy(const SeqStatement& statement) {
    const char* name = statement.Name.c_str();
    if (!IsBareFileName(statement.Name)) {
        ReportStatementError(Format("fexcopy文：ファイル名にフォルダは指定できません。(%s)", name));
        return;
    }
    const int result = CopyFilePart(settings_.ImgFolder + "/fexcopy_from/" + statement.Name,
                                    settings_.ImgFolder + "/fexcopy_to/" + statement.Name,
                                    static_cast<std::uint32_t>(statement.B),
                                    static_cast<std::uint32_t>(statement.C),
                                    static_cast<std::uint32_t>(statement.A));
    switch (result) {
        case kCopyDone:
            return;
        case kCopySourceMissing:
            ReportStatementError(Format("転写元ファイル(%s)が存在しません。", name));
            return;
        case kCopySourceTooShort:
            ReportStatementError(
                Format("転写元ファイル(%s)のファイルサイズが不足しています。", name));
            return;
        case kCopyWriteFailed:
            ReportStatementError(Format("転写先ファイル(%s)の書き込みに失敗しました。", name));
            return;
        default:
            ReportStatementError(Format("転写先ファイル(%s)のファイル削除に失敗しました。", name));
            return;
    }
}

// ---- the for...endfor block ------------------------------------------------------

void SequenceRunner::EnqueueStatement(int index) {
    if (state_.BlockQueue.size() < kBlockQueueCapacity) state_.BlockQueue.push_back(index);
}

bool SequenceRunner::QueueHasWait() const {
    for (int index : state_.BlockQueue) {
        if (IsWaitKind(statements_[static_cast<std::size_t>(index)].Type)) return true;
    }
    return false;
}

// Mode 1 applies the queued set, def, bendian and lendian; mode 2 evaluates the waits.
// Both act on the block's own memory and byte order, never on the main run's.
void SequenceRunner::RunLoopQueue(int mode) {
    if (mode == 2) {
        EvaluateWaitGroup();
        return;
    }
    for (int index : state_.BlockQueue) {
        blockStatement_ = index;
        const SeqStatement& statement = statements_[static_cast<std::size_t>(index)];
        bool done = true;
        switch (statement.Type) {
            case service::kStatementSet:
                done = ExecuteSet(statement, blockMemory_);
                break;
            case service::kStatementDef:
                done = SelectMemory(blockMemory_, 2, statement.Name) == 0;
                if (done) blockChoseMemory_ = true;
                break;
            case service::kStatementBigEndian:
            case service::kStatementLittleEndian:
                blockMemory_.RunnerBigEndian =
                    statement.Type == service::kStatementBigEndian ? 1 : 0;
                blockChoseByteOrder_ = true;
                break;
            default:
                break;
        }
        if (done) blockFailures_.erase(index);
    }
    blockStatement_ = kNoNode;
}

// When the block stops holding the run, the statements after endfor work on
// the memory and byte order the block chose, as if they had been written
// outside it. Only what the block's own statements set passes: a block whose
// wait group was met before its first application hands over nothing.
void SequenceRunner::HandOverBlockChoices() {
    if (blockChoseMemory_) {
        memory_.RunnerBase = blockMemory_.RunnerBase;
        memory_.RunnerSize = blockMemory_.RunnerSize;
        memory_.Label = blockMemory_.Label;
        memory_.DefName = blockMemory_.DefName;
        ShowMemoryTexts();
    }
    if (blockChoseByteOrder_) SetByteOrder(blockMemory_.RunnerBigEndian != 0);
}

// The waits of a block form one group: an OR group is met when one of them is
// true; a waitand makes it an AND group, met when none is false. A wait that
// cannot be read makes an AND group and clears the false mark.
void SequenceRunner::EvaluateWaitGroup() {
    bool someTrue = false;
    bool someFalse = false;
    bool andGroup = false;
    for (int index : state_.BlockQueue) {
        const SeqStatement& statement = statements_[static_cast<std::size_t>(index)];
        if (!IsWaitKind(statement.Type)) continue;
        blockStatement_ = index;
        const int result = CompareStatementValue(statement, blockMemory_);
        blockStatement_ = kNoNode;
        if (result >= 0) blockFailures_.erase(index);
        if (result == 1) someTrue = true;
        if (result == 0) someFalse = true;
        if (result >= 0 && statement.Type == service::kStatementWaitAnd) andGroup = true;
        if (result < 0) {
            andGroup = true;
            someFalse = false;
        }
    }
    if (state_.BlockQueue.empty()) return;
    if (andGroup ? !someFalse : someTrue) state_.Waiting = 0;
}

// ---- memory access ----------------------------------------------------------------

std::span<std::uint8_t> SequenceRunner::RunnerSpan(const RunnerMemory& memory) {
    if (memory.RunnerBase == nullptr) return {};
    return {memory.RunnerBase, memory.RunnerSize};
}

void SequenceRunner::ShowMemoryTexts() {
    host_.ShowRunnerMemory(
        FormatMemoryTexts(memory_.Label, memory_.DefName, memory_.RunnerBase, memory_.RunnerSize));
}

void SequenceRunner::SetByteOrder(bool bigEndian) {
    memory_.RunnerBigEndian = bigEndian ? 1 : 0;
    host_.ShowByteOrder(bigEndian ? "Big" : "Little");
}

int SequenceRunner::ExecuteDef(int mode, const std::string& name) {
    const int result = SelectMemory(memory_, mode, name);
    ShowMemoryTexts();
    return result;
}

// Points `memory` at the memory that `name` names: mode 1 a list label, mode
// 2 a def name. -1 when there is none (reported; `memory` stays as it was).
int SequenceRunner::SelectMemory(RunnerMemory& memory, int mode, const std::string& name) {
    std::string key = name.substr(0, name.find(','));
    // A list label starts with its number in brackets, "【001】": 7 bytes.
    if (mode == 1) key = key.size() > 7 ? key.substr(7) : std::string();
    const MemoryMatch match = memories_.Find(key);
    if (!match.Found()) {
        ReportStatementError("def文：共有メモリが未定義です。定義を見直して下さい。");
        return -1;
    }
    memory.RunnerBase = match.View;
    memory.RunnerSize = match.Size;
    const std::string defName = mode == 1 ? match.OtherName : key;
    const std::string label = memories_.NumberedNameByDefName(defName);
    if (!label.empty()) memory.Label = label;
    memory.DefName = defName;
    return 0;
}

bool SequenceRunner::ExecuteSet(const SeqStatement& statement, const RunnerMemory& memory) {
    const AccessResult result = WriteTypedValue(
        RunnerSpan(memory), static_cast<std::uint32_t>(statement.B), statement.A,
        memory.RunnerBigEndian != 0, static_cast<std::uint32_t>(statement.C), statement.TextValue);
    if (result != AccessResult::Done) {
        ReportAccessFailure(result);
        return false;
    }
    ReportTestEvent(0, "");
    return true;
}

// 1 equal, 0 different, -1 not readable (reported, status 1).
int SequenceRunner::CompareStatementValue(const SeqStatement& statement,
                                          const RunnerMemory& memory) {
    AccessResult failure = AccessResult::Done;
    const int result =
        CompareTypedValue(RunnerSpan(memory), static_cast<std::uint32_t>(statement.B), statement.A,
                          memory.RunnerBigEndian != 0, static_cast<std::uint32_t>(statement.C),
                          statement.TextValue, &failure);
    if (result < 0) ReportAccessFailure(failure);
    return result;
}

// "set" names every statement that touches memory in these messages.
void SequenceRunner::ReportAccessFailure(AccessResult result) {
    ReportStatementError(result == AccessResult::AddressError
                             ? "set文：アドレスエラーです。定義を見直して下さい。"
                             : "set文：データ型エラーです。定義を見直して下さい。");
}

}  // namespace console::sequence
