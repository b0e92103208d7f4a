#pragma once
// A modal hook for tests: it records every message box and answers with
// `answer`; modal dialogs run through `script` (cancelled when none is set).

#include <functional>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/modal_hook.h"

namespace ui_test {

class ScriptedHook : public ui::ModalHook {
  public:
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        boxes.push_back(request);
        return answer;
    }
    int RunDialog(ui::Dialog& dialog) override { return script ? script(dialog) : ui::kIdCancel; }

    std::vector<ui::MessageBoxRequest> boxes;
    int answer = ui::kIdOk;
    std::function<int(ui::Dialog&)> script;
};

}  // namespace ui_test
