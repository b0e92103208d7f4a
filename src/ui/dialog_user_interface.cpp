/*
 * Answers the program's requests to inform the user, ask a question or quit, using message boxes.
 * Each request picks its buttons and icon, and the id of the pressed button becomes a bool.
 */
#include "ui/dialog_user_interface.h"

#include <cstdlib>

#include "ui/dialog_template.h"
#include "ui/modal_hook.h"

namespace ui {
namespace {

// Maps each service icon to the box icon of the same name. A value outside the enum falls through
// the switch to Default.
MessageIcon ToBoxIcon(service::MessageIcon icon) {
    switch (icon) {
        case service::MessageIcon::None:
            return MessageIcon::None;
        case service::MessageIcon::Information:
            return MessageIcon::Information;
        case service::MessageIcon::Exclamation:
            return MessageIcon::Exclamation;
        case service::MessageIcon::Question:
            return MessageIcon::Question;
        case service::MessageIcon::Error:
            return MessageIcon::Error;
    }
    return MessageIcon::Default;
}

}  // namespace

void DialogUserInterface::ShowMessage(const std::string& text, service::MessageIcon icon) {
    MessageBox(text, MessageButtons::Ok, ToBoxIcon(icon));
}

bool DialogUserInterface::AskYesNo(const std::string& text) {
    // Only the Yes id gives true; every other result of the box, No included, gives false.
    return MessageBox(text, MessageButtons::YesNo, MessageIcon::Question) == kIdYes;
}

bool DialogUserInterface::AskOkCancel(const std::string& text) {
    // Asking to proceed uses the exclamation icon, and only the Ok id counts as consent.
    return MessageBox(text, MessageButtons::OkCancel, MessageIcon::Exclamation) == kIdOk;
}

// std::exit runs atexit handlers and the destructors of statics, but it does not unwind the
// caller's stack.
void DialogUserInterface::EndProcess(int exitCode) { std::exit(exitCode); }

}  // namespace ui
