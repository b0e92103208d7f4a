#pragma once
// Message boxes and modal windows run through one replaceable hook, so that
// tests answer them by script and read what they said.

#include <string>

class QWidget;

namespace ui {

class Dialog;

enum class MessageButtons { Ok, YesNo, OkCancel };

// Default: the question icon on Yes/No, the exclamation icon on OK and OK/Cancel.
enum class MessageIcon { Default, None, Information, Exclamation, Question, Error };

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    std::string text;     // CP932
    std::string caption;  // CP932
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::Exclamation;  // never Default here
};

class ModalHook {
  public:
    virtual ~ModalHook() = default;
    // Shows the box and returns the button pressed: kIdOk, kIdCancel, kIdYes or kIdNo.
    virtual int ShowMessageBox(const MessageBoxRequest& request);
    // Runs the created dialog modally and returns its result.
    virtual int RunDialog(Dialog& dialog);
};

// Installs `hook` (not owned); nullptr restores the real boxes and dialogs.
void SetModalHook(ModalHook* hook);
ModalHook& CurrentModalHook();

// Counts a box or modal dialog as running on the window's thread for as long as it lives, and
// shows the normal pointer over it while a wait cursor is in place (a box that opens during a
// wait is answered as usual). MessageBox and Dialog::DoModal hold one around the hook.
class ModalScope {
  public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

  private:
    bool cursorPushed_ = false;
};

// True while a box or modal dialog runs: whoever opened it is on the stack below it and goes on
// once it is answered.
bool ModalInProgress();

// Shows a message box through the hook. The caption is the application's name
// unless one is given; the owner is the window in front (FrontWindow) unless one is given.
int MessageBox(const std::string& text, MessageButtons buttons = MessageButtons::Ok,
               MessageIcon icon = MessageIcon::Default, QWidget* owner = nullptr,
               const std::string& caption = std::string());

}  // namespace ui
