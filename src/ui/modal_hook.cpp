#include "ui/modal_hook.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "ui/dialog.h"
#include "ui/text.h"

namespace ui {
namespace {

ModalHook defaultHook;
ModalHook* installedHook = nullptr;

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

}  // namespace

int ModalHook::ShowMessageBox(const MessageBoxRequest& request) {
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
    request.owner = owner != nullptr ? owner : QApplication::activeWindow();
    request.text = text;
    request.caption = caption.empty() ? FromQt(QCoreApplication::applicationName()) : caption;
    request.buttons = buttons;
    request.icon = ResolveIcon(icon, buttons);
    return CurrentModalHook().ShowMessageBox(request);
}

}  // namespace ui
