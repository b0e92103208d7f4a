// Commands of the main window and its roads out. Command ids reach their
// handlers through one routing table.

#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "service/launchers.h"
#include "ui/wait.h"

namespace id = console::main_id;

void CZORVEKDlg::EnableCsvXlsButtons() {
    const bool pageExists = service::FileExists(CurrentPagePath);
    EnableItem(id::kPageCsv, pageExists);
    EnableItem(id::kPageXls, pageExists);
}

const CZORVEKDlg::CommandRoute CZORVEKDlg::kCommandRoutes[] = {
    {id::kExit, id::kExit, ui::Notification::Clicked, &CZORVEKDlg::OnExitCommand},
};

void CZORVEKDlg::OnCommand(int controlId, ui::Notification code) {
    for (const CommandRoute& route : kCommandRoutes) {
        if (controlId >= route.firstId && controlId <= route.lastId && code == route.code) {
            (this->*route.handler)(controlId - route.firstId);
            return;
        }
    }
    ui::Dialog::OnCommand(controlId, code);
}

void CZORVEKDlg::OnExitCommand(int) { OnBnClickedExit(); }

void CZORVEKDlg::OnBnClickedExit() {
    SaveBeforeClosing();
    DestroyWindow();
}

// The close box saves as "終了" does, then goes the way of the Cancel command.
void CZORVEKDlg::OnClose() {
    SaveBeforeClosing();
    ui::Dialog::OnClose();
}

void CZORVEKDlg::SaveBeforeClosing() {
    IniFile->ViewRadix = DisplayRadix;
    IniFile->EndianType = EndianType;
    ui::WaitCursor wait;
    SaveSettingsToIni();
}

// Esc: the window goes at once; nothing is stored or saved.
void CZORVEKDlg::OnCancel() { DestroyWindow(); }

// The per-memory choices join the copy-back here with the page lists and the image load.
void CZORVEKDlg::SaveSettingsToIni() {
    IniFile->EndianType = EndianType;
    IniFile->SaveSiteSelection();
}
