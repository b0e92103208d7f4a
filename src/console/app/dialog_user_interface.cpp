/*
 * Puts the service layer's requests to the person at the console as modal message boxes: each
 * request picks its buttons and icon, and a Yes or OK press answers true.
 */
#include "console/app/dialog_user_interface.h"

#include <cstdlib>

#include "ui/dialog_template.h"
#include "ui/modal_hook.h"

namespace console {
namespace {

ui::MessageIcon ToBoxIcon(service::MessageIcon icon) {
    switch (icon) {
        case service::MessageIcon::None:
            return ui::MessageIcon::None;
        case service::MessageIcon::Information:
            return ui::MessageIcon::Information;
        case service::MessageIcon::Exclamation:
            return ui::MessageIcon::Exclamation;
        case service::MessageIcon::Question:
            return ui::MessageIcon::Question;
        case service::MessageIcon::Error:
            return ui::MessageIcon::Error;
    }
    // An icon value outside the listed cases gets the box's default icon.
    return ui::MessageIcon::Default;
}

}  // namespace

void DialogUserInterface::ShowMessage(const std::string& text, service::MessageIcon icon) {
    ui::MessageBox(text, ui::MessageButtons::Ok, ToBoxIcon(icon));
}

bool DialogUserInterface::AskYesNo(const std::string& text) {
    // Any answer but Yes, a box closed another way included, counts as no.
    return ui::MessageBox(text, ui::MessageButtons::YesNo, ui::MessageIcon::Question) == ui::kIdYes;
}

bool DialogUserInterface::AskOkCancel(const std::string& text) {
    return ui::MessageBox(text, ui::MessageButtons::OkCancel, ui::MessageIcon::Exclamation) ==
           ui::kIdOk;
}

// std::exit runs atexit handlers and static destructors but unwinds no stack objects.
void DialogUserInterface::EndProcess(int exitCode) { std::exit(exitCode); }

}  // namespace console
