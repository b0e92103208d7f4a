#pragma once
// Real message boxes and real modal dialogs, each in its own event loop, answered from a timer
// as a user would: a box with its default button, a dialog through the next scripted step.
// What happens only when a real modal window closes (no window is active for a moment, the
// application asks whether its last window closed) happens here as on a desktop. Run the
// clicks that open them inside RunInEventLoop, so that the application's own loop runs too.

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/modal_hook.h"

namespace console_test {

class AnsweringHook final : public ui::ModalHook {
  public:
    using DialogStep = std::function<void(ui::Dialog&)>;

    AnsweringHook() { ui::SetModalHook(this); }
    ~AnsweringHook() override { ui::SetModalHook(nullptr); }

    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        boxes.push_back(request);
        QTimer::singleShot(0, [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(window);
                if (box != nullptr && box->isVisible() && box->defaultButton() != nullptr) {
                    box->defaultButton()->click();
                    return;
                }
            }
        });
        return ui::ModalHook::ShowMessageBox(request);
    }

    int RunDialog(ui::Dialog& dialog) override {
        owners.push_back(dialog.parentWidget());
        DialogStep step;
        if (!steps.empty()) {
            step = steps.front();
            steps.pop_front();
        }
        QTimer::singleShot(0, &dialog, [&dialog, step] {
            if (step) step(dialog);
            if (dialog.isVisible()) dialog.SendCommand(ui::kIdCancel);
        });
        return ui::ModalHook::RunDialog(dialog);
    }

    // Types `text` into edit `edit` and presses OK.
    static DialogStep Type(int edit, std::string text) {
        return [edit, text](ui::Dialog& dialog) {
            dialog.SetItemText(edit, text);
            dialog.SendCommand(ui::kIdOk);
        };
    }

    std::vector<ui::MessageBoxRequest> boxes;
    std::vector<QWidget*> owners;  // of each dialog run
    std::deque<DialogStep> steps;
};

// Runs `body` inside the application's event loop and returns once the events it left behind
// (a quit posted when a window closed, among them) have been handled.
inline void RunInEventLoop(const std::function<void()>& body) {
    QTimer::singleShot(0, [&body] {
        body();
        QCoreApplication::processEvents();
        QCoreApplication::exit(0);
    });
    QApplication::exec();
}

}  // namespace console_test
