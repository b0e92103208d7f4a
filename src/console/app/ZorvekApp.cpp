#include "console/app/ZorvekApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "console/engine/site_log.h"
#include "console/windows/data_display/DataDisplay.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "console/windows/system/SystemDialog.h"
#include "platform/cp932.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "service/user_interface.h"
#include "ui/dialog.h"

namespace {

CZORVEKApp*& CurrentAppPointer() {
    static CZORVEKApp* current = nullptr;
    return current;
}

// A start that found no installation leaves nothing but the red banner (the debug log lies in
// the installation that was not found): standard error says which file was not loaded, where the
// console looked and where it must be started.
void ReportInstallationNotFound(const CVQM_PROG_INIFile& ini) {
    if (!ini.RootFolder.empty()) {
        return;
    }
    if (ini.StartFolder.empty()) {
        std::fputs("zorvek: ZORVEK_SYS.ini not loaded: the current folder cannot be read\n",
                   stderr);
        return;
    }
    std::fprintf(stderr,
                 "zorvek: ZORVEK_SYS.ini not loaded: started in %s, which is not the bin or "
                 "bin_Debug folder of an installation (the console is started in "
                 "<installation>/bin and reads <installation>/ini/ZORVEK_SYS.ini)\n",
                 platform::cp932::ToSystemName(ini.StartFolder).c_str());
}

// The process may end while the application object lives (the sequence window's close box, a
// request to end during a box of the start): its memories are closed then as at a normal end,
// so an object no other process holds does not outlive the console. Ending inside the opening
// of all memories, the removals that opening would make at its end are made at once.
void CloseMemoriesAtExit() {
    if (CZORVEKApp* app = CurrentAppPointer()) app->CloseMemories();
}

}  // namespace

CZORVEKApp* CurrentApp() { return CurrentAppPointer(); }

CZORVEKApp::CZORVEKApp() {
    CurrentAppPointer() = this;
    static const bool closingRegistered = std::atexit(CloseMemoriesAtExit) == 0;
    (void)closingRegistered;
}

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
    // The console ends only by its own roads (終了, the close boxes, Esc, the termination
    // signals), never because for a moment no window of it is shown: the system-management and
    // sequence windows hide the main window, and a box may close while no window is active.
    QApplication::setQuitOnLastWindowClosed(false);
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
    ReportInstallationNotFound(IniFile);
    MainDialog->show();

    // The sequence test window starts on the view of the memory selected at
    // start-up, without a size until its memory is chosen. Its close box saves
    // the site selection and ends the process at once.
    SequenceDialog = new CDIALOG_SEQTEST_dlg();
    SequenceDialog->IniFile = &IniFile;
    SequenceDialog->MemoryTable = &MemoryTable;
    SequenceDialog->Windows = this;
    SequenceDialog->DpiScaleX = MainDialog->DpiScaleX;
    SequenceDialog->DpiScaleY = MainDialog->DpiScaleY;
    SequenceDialog->RunnerBase = Memory.CurrentMemoryBase;
    SequenceDialog->RunnerSize = 0;
    SequenceDialog->MainMemory = &Memory;
    SequenceDialog->EndProgram = [this] {
        if (MainDialog) MainDialog->SaveSettingsToIni();
        service::Ui().EndProcess(0);
    };
    SequenceDialog->ShowDataDisplay = [this](const SequenceDataDisplayRequest& request) {
        if (DataDisplay) {
            DataDisplay->ShowFor(request.SourceName, request.SourceBase, request.SourceSize,
                                 request.PageStart, {request.TopLeft, true});
        }
    };
    SequenceDialog->HideDataDisplay = [this] {
        if (DataDisplay) DataDisplay->hide();
    };
    SequenceDialog->Create(MainDialog);
    SequenceDialog->hide();

    SystemDialog = new CDIALOG_SITEMAKE_dlg();
    SystemDialog->IniFile = &IniFile;
    SystemDialog->MemoryTable = &MemoryTable;
    SystemDialog->State = this;
    SystemDialog->Windows = this;
    SystemDialog->Create(MainDialog);
    SystemDialog->hide();

    // The data display starts without a source memory; its openers give it one.
    DataDisplay = new CDIALOG_IMAGEDISP(MemoryTable, IniFile);
    DataDisplay->Create(MainDialog);

    ConnectWindows();

    // Last, so that a site log line written during the steps above is dropped.
    console::InitLog(IniFile);
    started_ = true;
    return true;
}

// What one window asks of another goes through these hooks, so that no window
// needs to know the others' classes.
void CZORVEKApp::ConnectWindows() {
    DataDisplay->WriteMonitorRows = [this] {
        if (MainDialog && MainDialog->Monitor) MainDialog->Monitor->DumpRowsToList();
    };
    SystemDialog->ShowDataDisplay = [this](const console::site::CommandResult& request) {
        if (!DataDisplay || !SystemDialog) return;
        const QPoint beside = SystemDialog->frameGeometry().topLeft() + QPoint(372, 100);
        const bool keep = request.Placement == console::site::DisplayPlacement::KeepWhenPlaced;
        DataDisplay->ShowFor(request.SourceName, request.SourceBase, request.SourceSize, 0,
                             {beside, false, keep});
    };
    SystemDialog->HideDataDisplay = [this] {
        if (DataDisplay) DataDisplay->hide();
    };
    SystemDialog->ReloadMainWindow = [this] {
        if (MainDialog) MainDialog->TakeOverAllocation();
    };
}

int CZORVEKApp::ExitInstance() { return 0; }

// Ending inside the opening of all memories, the removals that opening would make at its end are
// made at once.
void CZORVEKApp::CloseMemories() {
    MemoryTable.CloseAll();
    platform::SharedMemoryBatch::RemoveClosedNow();
}
