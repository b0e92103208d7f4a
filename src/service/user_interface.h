#pragma once
// What the headless service code asks of the person at the console: message
// boxes, questions and ending the process. The console installs its own
// implementation on top of the ui layer; tests install a recording fake.

#include <string>

namespace service {

enum class MessageIcon { None, Information, Exclamation, Question, Error };

class UserInterface {
  public:
    virtual ~UserInterface() = default;
    // An OK box. `text` is CP932.
    virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
    // Yes/No box with the question icon; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // OK/Cancel box with the exclamation icon; true for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // Ends the process at once with `exitCode`.
    [[noreturn]] virtual void EndProcess(int exitCode) = 0;
};

// The process-wide implementation. Until one is installed, messages go to
// standard error, questions are answered No/Cancel and EndProcess exits.
UserInterface& Ui();
// Installs `ui` (not owned); nullptr restores the standard-error fallback.
void SetUserInterface(UserInterface* ui);

}  // namespace service
