#pragma once
// Fakes around the sequence runner: a window that records what it is shown
// and keeps its timers on a fake clock, memories made of byte buffers, and a
// log that writes the real site log and hands each new line to a transcript.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/engine/sequence/sequence_host.h"
#include "console/engine/sequence/site_test_log.h"
#include "platform/numbers.h"
#include "support/file_bytes.h"

namespace sequence_testing {

using namespace console::sequence;

// "hh:mm:ss.mmm" of a fake time in milliseconds.
inline std::string ClockText(std::int64_t ms) {
    return platform::Format("%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                            static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                            static_cast<int>(ms % 1000));
}

// Window timers on a fake clock: Advance fires every tick that falls due, in
// time order (the lower id first at the same moment), as often as it falls due.
class FakeTimers {
  public:
    std::int64_t Now() const { return now_; }
    void Start(int id, int period) { timers_[id] = {period, now_ + period}; }
    void Stop(int id) { timers_.erase(id); }
    bool Running(int id) const { return timers_.count(id) != 0; }

    void Advance(std::int64_t milliseconds, const std::function<void(int)>& fire) {
        const std::int64_t end = now_ + milliseconds;
        for (;;) {
            int id = 0;
            std::int64_t due = end + 1;
            for (const auto& [timerId, timer] : timers_) {
                if (timer.due < due) {
                    due = timer.due;
                    id = timerId;
                }
            }
            if (due > end) break;
            now_ = due;
            Timer& timer = timers_[id];
            timer.due += std::max(timer.period, 1);
            fire(id);
        }
        now_ = end;
    }

  private:
    struct Timer {
        int period = 0;
        std::int64_t due = 0;
    };
    std::map<int, Timer> timers_;
    std::int64_t now_ = 0;
};

// The window as the runner sees it. Every notice worth reading goes to the transcript.
class FakeHost : public SequenceHost {
  public:
    FakeHost(FakeTimers& timers, std::vector<std::string>& transcript)
        : timers_(timers), transcript_(transcript) {}

    void ShowTree(const SequenceTree& tree) override { nodeCount = tree.Nodes.size(); }
    void SetTreeRedraw(bool) override {}
    void SetNodeColour(int index, ColorRef colour) override {
        if (colour == kRed)
            red.insert_or_assign(index, true);
        else
            red.erase(index);
    }
    void ExpandNode(int index) override { expanded[index] = true; }
    void CollapseNode(int index) override { expanded.erase(index); }
    void EnsureNodeVisible(int) override {}
    void ShowMessage(const std::string& text, ColorRef textColour, ColorRef) override {
        message = text;
        messageIsError = textColour == kWhite;
        if (!text.empty())
            Note(std::string(textColour == kWhite ? "msg[red] " : "msg[blue] ") + text);
    }
    void ShowProgress(const std::string& text) override { progress = text; }
    void ShowItemTitle(const std::string& text) override { title = text; }
    void ShowByteOrder(const std::string& text) override { byteOrder = text; }
    void ShowRunnerMemory(const RunnerMemoryTexts& texts) override { memoryTexts = texts; }
    void ShowFileName(const std::string& name) override { fileName = name; }
    void EnableButton(RunButton button, bool enabled) override {
        enabledButtons[static_cast<int>(button)] = enabled;
    }
    void FocusStartButton() override {}
    void SetStartCaption(bool isContinuing) override { continuing = isContinuing; }
    void StartTimer(int id, int milliseconds) override {
        timers_.Start(id, milliseconds);
        Note(platform::Format("timer %d %d", id, milliseconds));
    }
    void StopTimer(int id) override { timers_.Stop(id); }

    void Note(const std::string& text) {
        transcript_.push_back("-- " + ClockText(timers_.Now()) + " " + text);
    }

    std::size_t nodeCount = 0;
    std::map<int, bool> red, expanded;
    std::string message, progress, title, byteOrder, fileName;
    RunnerMemoryTexts memoryTexts;
    bool messageIsError = false;
    bool enabledButtons[3] = {false, false, false};
    bool continuing = false;

  private:
    FakeTimers& timers_;
    std::vector<std::string>& transcript_;
};

// Memories made of byte buffers, found by display name or def name.
class FakeMemories : public MemoryDirectory {
  public:
    struct Memory {
        std::string defName, displayName;
        std::vector<std::uint8_t> bytes;
    };

    MemoryMatch Find(const std::string& name) const override {
        for (const Memory& m : memories) {
            if (m.displayName == name || m.defName == name) {
                MemoryMatch match;
                match.View = const_cast<std::uint8_t*>(m.bytes.data());
                match.Size = static_cast<std::uint32_t>(m.bytes.size());
                match.OtherName = m.displayName == name ? m.defName : m.displayName;
                return match;
            }
        }
        return {};
    }
    std::string NumberedNameByDefName(const std::string& defName) const override {
        for (std::size_t i = 0; i < memories.size(); ++i) {
            if (memories[i].defName == defName) return Label(i);
        }
        return {};
    }
    std::string Label(std::size_t i) const {
        return platform::Format("【%03d】%s", static_cast<int>(i + 1),
                                memories[i].displayName.c_str());
    }

    std::vector<Memory> memories;
};

// The real site log; every line it gains goes into the transcript as well.
class TranscriptLog : public TestLog {
  public:
    TranscriptLog(std::string logPath, std::function<void(const std::string&)> addLine)
        : logPath_(std::move(logPath)), addLine_(std::move(addLine)) {}

    void Write(int lineNumber, const char* label, const std::string& text) override {
        site_.Write(lineNumber, label, text);
        const std::string bytes = testing_support::ReadFileBytes(logPath_);
        std::string fresh = bytes.substr(std::min(read_, bytes.size()));
        read_ = bytes.size();
        for (std::size_t end; (end = fresh.find("\r\n")) != std::string::npos;) {
            addLine_(fresh.substr(0, end));
            fresh.erase(0, end + 2);
        }
    }

  private:
    SiteTestLog site_;
    std::string logPath_;
    std::function<void(const std::string&)> addLine_;
    std::size_t read_ = 0;
};

}  // namespace sequence_testing
