#include "console/app/ZorvekApp.h"

#include "console/engine/site_log.h"
#include "console/windows/main/MainDialog.h"
#include "service/debug_log.h"
#include "service/user_interface.h"
#include "ui/dialog.h"

namespace {

CZORVEKApp*& CurrentAppPointer() {
    static CZORVEKApp* current = nullptr;
    return current;
}

}  // namespace

CZORVEKApp* CurrentApp() { return CurrentAppPointer(); }

CZORVEKApp::CZORVEKApp() { CurrentAppPointer() = this; }

CZORVEKApp::~CZORVEKApp() {
    if (CurrentAppPointer() == this) {
        CurrentAppPointer() = nullptr;
    }
    if (&service::Ui() == &userInterface_) {
        service::SetUserInterface(nullptr);
    }
}

bool CZORVEKApp::InitInstance() {
    // Messages of the service code are shown as this program's message boxes.
    service::SetUserInterface(&userInterface_);
    service::WriteDebugLog(service::kOskerdChannel, "CZORVEKApp クラスの初期化");
    SysLibraryLabel = "---";

    // The main window is the main window before it exists, so that its own
    // initialisation already finds itself as such.
    MainDialog = new CZORVEKDlg();
    ui::SetMainWindow(MainDialog);
    MainDialog->MemoryTable = &MemoryTable;
    MainDialog->IniFile = &IniFile;
    MainDialog->State = this;
    MainDialog->Windows = this;
    MainDialog->Create();
    MainDialog->show();

    // The sequence test window, the system-management window and the data
    // display are created here, hidden and owned by the main window, once they
    // exist; the sequence test window takes the INI model, the DPI factors,
    // the memory selected at start-up and the shared-memory table.

    // Last, so that a site log line written during the steps above is dropped.
    console::InitLog(IniFile);
    return true;
}

int CZORVEKApp::ExitInstance() { return 0; }
