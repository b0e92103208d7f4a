#pragma once
// What the service code asks of the person at the console, shown as real
// message boxes of this layer.

#include <string>

#include "service/user_interface.h"

namespace console {

class DialogUserInterface final : public service::UserInterface {
  public:
    void ShowMessage(const std::string& text, service::MessageIcon icon) override;
    bool AskYesNo(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    [[noreturn]] void EndProcess(int exitCode) override;
};

}  // namespace console
