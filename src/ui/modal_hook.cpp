#include "ui/modal_hook.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <string_view>

#include "platform/cp932.h"
#include "ui/dialog.h"
#include "ui/text.h"

namespace ui {
namespace {

ModalHook defaultHook;
ModalHook* installedHook = nullptr;
// Boxes and modal dialogs running one inside another; only the window's thread opens them.
int modalsInProgress = 0;

MessageIcon ResolveIcon(MessageIcon icon, MessageButtons buttons) {
    if (icon != MessageIcon::Default) {
        return icon;
    }
    return buttons == MessageButtons::YesNo ? MessageIcon::Question : MessageIcon::Exclamation;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Default:
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The text with each line break (CR LF, CR or LF) made one blank. CR and LF are never the trail
// byte of a double-byte character, so this is safe on CP932 bytes.
std::string OnOneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += ' ';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
        }
    }
    return line;
}

// Every box also goes to standard error as one UTF-8 line, so that a box nobody can see or
// answer (no display, a session nobody watches) leaves a word of why the program waits.
void EchoToStandardError(const MessageBoxRequest& request) {
    const std::string line = platform::cp932::ToUtf8(OnOneLine(request.caption)) + ": " +
                             platform::cp932::ToUtf8(OnOneLine(request.text)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

ModalScope::ModalScope() {
    ++modalsInProgress;
    if (QApplication::overrideCursor() != nullptr) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        cursorPushed_ = true;
    }
}

ModalScope::~ModalScope() {
    if (cursorPushed_) QApplication::restoreOverrideCursor();
    --modalsInProgress;
}

bool ModalInProgress() { return modalsInProgress > 0; }

int ModalHook::ShowMessageBox(const MessageBoxRequest& request) {
    EchoToStandardError(request);
    QMessageBox box(ToQtIcon(request.icon), ToQt(request.caption), ToQt(request.text),
                    QMessageBox::NoButton, request.owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* first = nullptr;
    switch (request.buttons) {
        case MessageButtons::Ok:
            first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            break;
        case MessageButtons::YesNo:
            first = box.addButton(ToQt("はい(&Y)"), QMessageBox::YesRole);
            box.addButton(ToQt("いいえ(&N)"), QMessageBox::NoRole);
            break;
        case MessageButtons::OkCancel:
            first = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.addButton(ToQt("キャンセル"), QMessageBox::RejectRole);
            break;
    }
    box.setDefaultButton(first);
    box.exec();
    const bool firstPressed = box.clickedButton() == first;
    switch (request.buttons) {
        case MessageButtons::Ok:
            return kIdOk;
        case MessageButtons::YesNo:
            return firstPressed ? kIdYes : kIdNo;
        case MessageButtons::OkCancel:
            break;
    }
    return firstPressed ? kIdOk : kIdCancel;
}

int ModalHook::RunDialog(Dialog& dialog) { return dialog.exec(); }

void SetModalHook(ModalHook* hook) { installedHook = hook; }

ModalHook& CurrentModalHook() { return installedHook != nullptr ? *installedHook : defaultHook; }

int MessageBox(const std::string& text, MessageButtons buttons, MessageIcon icon, QWidget* owner,
               const std::string& caption) {
    MessageBoxRequest request;
    request.owner = owner != nullptr ? owner : FrontWindow();
    request.text = text;
    request.caption = caption.empty() ? FromQt(QCoreApplication::applicationName()) : caption;
    request.buttons = buttons;
    request.icon = ResolveIcon(icon, buttons);
    const ModalScope modal;
    return CurrentModalHook().ShowMessageBox(request);
}

}  // namespace ui
