#pragma once
// A target that cuts a memory while a message box or question is open: the
// boxes go on to the recording fake, and the first one shown after the cut is
// armed runs it (the monitor's refresh keeps reading behind a modal box too).

#include <functional>
#include <string>
#include <utility>

#include "service/fake_user_interface.h"
#include "service/user_interface.h"

namespace console_test {

class CutDuringBox final : public service::UserInterface {
  public:
    explicit CutDuringBox(testing_support::FakeUserInterface& recorder) : recorder_(recorder) {
        service::SetUserInterface(this);
    }
    ~CutDuringBox() override { service::SetUserInterface(&recorder_); }
    CutDuringBox(const CutDuringBox&) = delete;
    CutDuringBox& operator=(const CutDuringBox&) = delete;

    // Runs `cut` once, while the next box is open.
    void Arm(std::function<void()> cut) { cut_ = std::move(cut); }

    void ShowMessage(const std::string& text, service::MessageIcon icon) override {
        recorder_.ShowMessage(text, icon);
        RunCut();
    }
    bool AskYesNo(const std::string& text) override {
        const bool answer = recorder_.AskYesNo(text);
        RunCut();
        return answer;
    }
    bool AskOkCancel(const std::string& text) override {
        const bool answer = recorder_.AskOkCancel(text);
        RunCut();
        return answer;
    }
    [[noreturn]] void EndProcess(int exitCode) override { recorder_.EndProcess(exitCode); }

  private:
    void RunCut() {
        if (cut_) std::exchange(cut_, {})();
    }

    testing_support::FakeUserInterface& recorder_;
    std::function<void()> cut_;
};

}  // namespace console_test
