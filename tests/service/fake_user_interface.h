#pragma once
// A UserInterface that records every message and question and answers from a
// script, so tests read what the user would have seen.

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/user_interface.h"

namespace testing_support {

// Thrown by EndProcess so a test can see that the process would have ended.
struct ProcessEnded {
    int exitCode;
};

class FakeUserInterface final : public service::UserInterface {
  public:
    struct Shown {
        std::string kind;  // "ok", "yesno", "okcancel"
        std::string text;
        service::MessageIcon icon = service::MessageIcon::None;
    };

    FakeUserInterface() { service::SetUserInterface(this); }
    ~FakeUserInterface() override { service::SetUserInterface(nullptr); }

    void ShowMessage(const std::string& text, service::MessageIcon icon) override {
        shown.push_back({"ok", text, icon});
    }
    bool AskYesNo(const std::string& text) override {
        shown.push_back({"yesno", text, service::MessageIcon::Question});
        return NextAnswer();
    }
    bool AskOkCancel(const std::string& text) override {
        shown.push_back({"okcancel", text, service::MessageIcon::Exclamation});
        return NextAnswer();
    }
    [[noreturn]] void EndProcess(int exitCode) override { throw ProcessEnded{exitCode}; }

    // Answers for the next questions, in order (true = Yes/OK).
    std::deque<bool> answers;
    std::vector<Shown> shown;

  private:
    bool NextAnswer() {
        if (answers.empty()) throw std::logic_error("unscripted question");
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace testing_support
