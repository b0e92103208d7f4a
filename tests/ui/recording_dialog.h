/*
 * A dialog for tests that appends one text line per handler call to a log owned by the test, so a
 * test can compare the order of calls with a plain list of strings. Most handlers log first and
 * then pass the call on to ui::Dialog, so the dialog still behaves normally. OnVScroll and
 * OnDestroy only log. OnTimer logs and then runs the optional onTimer callback. Init, timer, OK,
 * cancel, close and destroy lines start with the dialog's name; command and scroll lines carry
 * only ids.
 */
#pragma once
// A dialog that writes down every handler call, for the ui layer's tests.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog.h"

namespace ui_test {

// Turns a notification code into the short word used in command log lines, for example Clicked
// gives "clicked". A value outside the listed cases gives "?".
inline std::string Describe(ui::Notification code) {
    switch (code) {
        case ui::Notification::Clicked:
            return "clicked";
        case ui::Notification::DoubleClicked:
            return "double";
        case ui::Notification::Changed:
            return "changed";
        case ui::Notification::SetFocus:
            return "setfocus";
        case ui::Notification::KillFocus:
            return "killfocus";
        case ui::Notification::SelectionChanged:
            return "selchange";
    }
    return "?";
}

class RecordingDialog : public ui::Dialog {
  public:
    // `log` may be shared by several dialogs to see the order of their calls.
    RecordingDialog(ui::DialogTemplate dialogTemplate, std::vector<std::string>& log,
                    std::string name = "dialog")
        : ui::Dialog(std::move(dialogTemplate)), log_(log), name_(std::move(name)) {}

    bool OnInitDialog() override {
        log_.push_back(name_ + " init");
        return ui::Dialog::OnInitDialog();
    }
    // Logs "<id> <word>" with no dialog name, for example "1005 clicked", so command lines from
    // dialogs sharing one log are told apart only by control id.
    void OnCommand(int id, ui::Notification code) override {
        log_.push_back(std::to_string(id) + " " + Describe(code));
        ui::Dialog::OnCommand(id, code);
    }
    // Logs "vscroll <barId> <code> <position>" and does not call the base handler.
    void OnVScroll(int code, int position, int barId) override {
        log_.push_back("vscroll " + std::to_string(barId) + " " + std::to_string(code) + " " +
                       std::to_string(position));
    }
    void OnTimer(int id) override {
        log_.push_back(name_ + " timer " + std::to_string(id));
        // The callback runs after the timer line is logged, so any lines it causes come after
        // "<name> timer <id>".
        if (onTimer) {
            onTimer(id);
        }
    }
    void OnOK() override {
        log_.push_back(name_ + " ok");
        ui::Dialog::OnOK();
    }
    void OnCancel() override {
        log_.push_back(name_ + " cancel");
        ui::Dialog::OnCancel();
    }
    void OnClose() override {
        log_.push_back(name_ + " close");
        ui::Dialog::OnClose();
    }
    void OnDestroy() override { log_.push_back(name_ + " destroy"); }

    std::function<void(int)> onTimer;

  private:
    // Only a reference is held, so the vector must outlive the dialog.
    std::vector<std::string>& log_;
    std::string name_;
};

}  // namespace ui_test
