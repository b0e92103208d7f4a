#pragma once
// What the data display and its dialogs need around them in a test: real
// shared memories, a site folder with its log and img folders, the INI model
// pointing there, message boxes and modal dialogs answered by script, service
// messages shown through those boxes, and documents recorded instead of opened.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/app/dialog_user_interface.h"
#include "console/engine/dump/dump_engine.h"
#include "console/engine/images/defined_memories.h"
#include "service/ini_model.h"
#include "service/launchers.h"
#include "service/user_interface.h"
#include "support/temp_folder.h"
#include "ui/dialog.h"
#include "ui/modal_hook.h"

namespace console_test {

// Keeps every message box's text and answers from a script: Yes/No boxes with the next answer
// (No when none is left), other boxes with OK. Each modal dialog runs the next script, which
// returns the dialog's result (Cancel when none is left).
class ScriptedModal final : public ui::ModalHook {
  public:
    using DialogScript = std::function<int(ui::Dialog&)>;

    ScriptedModal() { ui::SetModalHook(this); }
    ~ScriptedModal() override { ui::SetModalHook(nullptr); }
    ScriptedModal(const ScriptedModal&) = delete;
    ScriptedModal& operator=(const ScriptedModal&) = delete;

    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        texts.push_back(request.text);
        if (request.buttons != ui::MessageButtons::YesNo) return ui::kIdOk;
        if (answers.empty()) return ui::kIdNo;
        const bool yes = answers.front();
        answers.pop_front();
        return yes ? ui::kIdYes : ui::kIdNo;
    }
    int RunDialog(ui::Dialog& dialog) override {
        if (dialogs.empty()) return ui::kIdCancel;
        DialogScript script = std::move(dialogs.front());
        dialogs.pop_front();
        return script(dialog);
    }

    std::vector<std::string> texts;
    std::deque<bool> answers;
    std::deque<DialogScript> dialogs;
};

// Four memories: "SRC" (1000 bytes), "DST" (0x400), "SMALL" (100) and "BIG" (4 KiB), filled
// with patterns.
class WindowFixture {
  public:
    static constexpr int kSource = 0;
    static constexpr int kTarget = 1;
    static constexpr int kSmall = 2;
    static constexpr int kBig = 3;

    WindowFixture() {
        std::filesystem::create_directories(site.Path() / "log");
        std::filesystem::create_directories(site.Path() / "img");
        ini.SiteFolder = site.String();
        ini.SiteImgFolder = site / "img";
        ini.ExtMemoryCopy = 1;
        // A viewer that cannot start: its failure message shows the command it was given.
        ini.TextViewer = site / "no_viewer";
        for (int record : {kSource, kTarget, kSmall, kBig}) memories.FillPattern(record);
        service::SetUserInterface(&userInterface);
        service::SetDocumentOpener([this](const std::string& path) { opened.push_back(path); });
    }
    ~WindowFixture() {
        service::SetDocumentOpener({});
        service::SetUserInterface(nullptr);
        console::ResetDumpEngine();
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    std::string ImgFolder() const { return ini.SiteImgFolder; }

    DefinedMemories memories{{{"SRC", "def_src", 1000},
                              {"DST", "def_dst", 0x400},
                              {"SMALL", "def_small", 100},
                              {"BIG", "def_big", 4096}}};
    testing_support::TempFolder site;
    CVQM_PROG_INIFile ini;
    ScriptedModal modal;
    console::DialogUserInterface userInterface;
    std::vector<std::string> opened;  // documents and folders handed to the desktop
};

}  // namespace console_test
