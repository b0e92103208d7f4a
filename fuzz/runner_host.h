#pragma once
// The sequence runner's world without windows: timers on a clock that only moves when the target
// moves it, a host that keeps nothing but the count of statements shown, and memories found by
// name among a fixed few.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/engine/sequence/sequence_host.h"
#include "platform/numbers.h"

namespace fuzz {

namespace sequence = console::sequence;

// Window timers on a clock of their own: Advance fires every tick that falls due, in time order
// (the lower id first at the same moment), and stops early once `budget` ticks have fired.
class BoundedTimers {
  public:
    void Start(int id, int period) {
        timers_[id] = {std::max(period, 1), now_ + std::max(period, 1)};
    }
    void Stop(int id) { timers_.erase(id); }

    // Returns how many ticks fired.
    int Advance(std::int64_t milliseconds, int budget, const std::function<void(int)>& fire) {
        const std::int64_t end = now_ + milliseconds;
        int fired = 0;
        while (fired < budget) {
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
            timers_[id].due += timers_[id].period;
            ++fired;
            fire(id);
        }
        now_ = end;
        return fired;
    }

  private:
    struct Timer {
        int period = 1;
        std::int64_t due = 0;
    };
    std::map<int, Timer> timers_;
    std::int64_t now_ = 0;
};

// The window as the runner sees it: every call is accepted and forgotten, except that the
// statements executed are counted (each execution shows its progress once).
class QuietHost final : public sequence::SequenceHost {
  public:
    explicit QuietHost(BoundedTimers& timers) : timers_(timers) {}

    void ShowTree(const sequence::SequenceTree&) override {}
    void SetTreeRedraw(bool) override {}
    void SetNodeColour(int, sequence::ColorRef) override {}
    void ExpandNode(int) override {}
    void CollapseNode(int) override {}
    void EnsureNodeVisible(int) override {}
    void ShowMessage(const std::string&, sequence::ColorRef, sequence::ColorRef) override {}
    void ShowProgress(const std::string&) override { ++progressShown; }
    void ShowItemTitle(const std::string&) override {}
    void ShowByteOrder(const std::string&) override {}
    void ShowRunnerMemory(const sequence::RunnerMemoryTexts&) override {}
    void ShowFileName(const std::string&) override {}
    void EnableButton(sequence::RunButton, bool) override {}
    void FocusStartButton() override {}
    void SetStartCaption(bool) override {}
    void StartTimer(int id, int milliseconds) override { timers_.Start(id, milliseconds); }
    void StopTimer(int id) override { timers_.Stop(id); }

    int progressShown = 0;

  private:
    BoundedTimers& timers_;
};

// Memories found by display name or def name.
class FixedMemories final : public sequence::MemoryDirectory {
  public:
    struct Memory {
        std::string DefName;
        std::string DisplayName;
        std::uint8_t* View = nullptr;
        std::uint32_t Size = 0;
    };

    sequence::MemoryMatch Find(const std::string& name) const override {
        for (const Memory& memory : memories) {
            if (memory.DisplayName != name && memory.DefName != name) continue;
            sequence::MemoryMatch match;
            match.View = memory.View;
            match.Size = memory.Size;
            match.OtherName = memory.DisplayName == name ? memory.DefName : memory.DisplayName;
            return match;
        }
        return {};
    }
    std::string NumberedNameByDefName(const std::string& defName) const override {
        for (std::size_t i = 0; i < memories.size(); ++i) {
            if (memories[i].DefName == defName) return Label(i);
        }
        return {};
    }
    std::string Label(std::size_t i) const {
        return platform::Format("【%03d】%s", static_cast<int>(i + 1),
                                memories[i].DisplayName.c_str());
    }

    std::vector<Memory> memories;
};

}  // namespace fuzz
