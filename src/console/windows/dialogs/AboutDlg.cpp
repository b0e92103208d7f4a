#include "console/windows/dialogs/AboutDlg.h"

#include <QLabel>

#include "console/windows/dialogs/AboutDlgTemplate.h"

CAboutDlg::CAboutDlg() : ui::Dialog(console::AboutDlgTemplate()) {}

bool CAboutDlg::OnInitDialog() {
    // The icon of the owner's window, which is the application's.
    if (auto* icon = Item<QLabel>(console::about_id::kIcon)) {
        icon->setPixmap(windowIcon().pixmap(icon->size()));
    }
    return true;
}
