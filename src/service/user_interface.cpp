/*
 * Ui() returns the installed UserInterface if there is one. Otherwise it returns a file-local
 * fallback that writes each message and question to standard error, declines both kinds of
 * question and ends the process through std::exit.
 */
#include "service/user_interface.h"

#include <cstdio>
#include <cstdlib>

namespace service {
namespace {

class StandardErrorInterface final : public UserInterface {
  public:
    void ShowMessage(const std::string& text, MessageIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    bool AskYesNo(const std::string& text) override {
        std::fprintf(stderr, "%s [No]\n", text.c_str());
        return false;
    }
    bool AskOkCancel(const std::string& text) override {
        std::fprintf(stderr, "%s [Cancel]\n", text.c_str());
        return false;
    }
    // std::exit runs atexit handlers and destroys static objects before the process ends.
    [[noreturn]] void EndProcess(int exitCode) override { std::exit(exitCode); }
};

StandardErrorInterface fallbackInterface;
UserInterface* installedInterface = nullptr;

}  // namespace

UserInterface& Ui() { return installedInterface ? *installedInterface : fallbackInterface; }

void SetUserInterface(UserInterface* ui) { installedInterface = ui; }

}  // namespace service
