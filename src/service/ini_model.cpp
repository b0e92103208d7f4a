/*
 * Loads the console's configuration in a fixed order. Load in mode 0 takes the current directory,
 * which must end in /bin or /bin_Debug, and derives the installation folders from its parent. It
 * then reads the system INI file, builds the site folders from the site root and site name, reads
 * the display keys and loads the definition file through the table. Last it switches to the site
 * INI file that INITIAL_FILENAME names. Mode 1 only points the site INI paths at the given file.
 * Both modes then read each slot's memory name, pages and image name from the site INI file in
 * use.
 */
#include "service/ini_model.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "service/debug_log.h"
#include "service/file_write_messages.h"
#include "service/launchers.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "service/user_interface.h"

namespace {

// The start folder must end with one of these; the part before it is the root folder, so
// "/opt/z/bin" or "/opt/z/bin_Debug" both give "/opt/z".
constexpr std::string_view kBinEnding = "/bin";
constexpr std::string_view kDebugBinEnding = "/bin_Debug";
constexpr const char* kMapWorkbookName = "共有メモリ割付定義＆サイト操作割付定義.xls";
constexpr const char* kSiteHistoryWorkbookName = "サイト来歴管理.xls";
constexpr const char* kDefaultSiteName = "ZRV";
// The text viewer of this platform, when the system INI file names none.
constexpr const char* kDefaultTextViewer = "xdg-open";

// Numbers handed to service::LogMessage when the current directory cannot be read and when it is
// not a bin folder.
constexpr int kMessageNoCurrentFolder = 6;
constexpr int kMessageNotBinFolder = 7;

// The separator is always added: a folder that already ends in '/' gives "//", and an empty folder
// gives "/name".
std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The process's current directory as CP932 text; empty when it cannot be read.
std::string CurrentFolder() {
    // getcwd with a null buffer and size 0 allocates a buffer of the right length, which the
    // unique_ptr frees with std::free on every return path.
    std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder) return {};
    return platform::cp932::FromUtf8(folder.get());
}

// The slot is 0-based but the key is 1-based with three digits: ("INITIAL_ZRV_NAME", 0) gives
// "INITIAL_ZRV_NAME_001". Longer results are cut to fit the 64-byte buffer.
std::string SlotKey(const char* name, int slot) {
    char key[64];
    std::snprintf(key, sizeof key, "%s_%03d", name, slot + 1);
    return key;
}

// The slot is shifted to 1-based but the page is used as given (ReadPages passes 1-based pages):
// ("INITIAL_FILE_NAME", 2, 5) gives "INITIAL_FILE_NAME_003_05".
std::string PageKey(const char* name, int slot, int page) {
    char key[64];
    std::snprintf(key, sizeof key, "%s_%03d_%02d", name, slot + 1, page);
    return key;
}

// Index of the first used definition record shown under `displayName`, or -1.
int FindRecordByDisplayName(const std::string& displayName) {
    // Only the used records are searched, and the first match wins when two records share a
    // display name.
    const int used = service::UsedDefinitionRecordCount();
    for (int index = 0; index < used; ++index) {
        if (service::DefinitionRecords[index].DisplayName == displayName) return index;
    }
    return -1;
}

}  // namespace

// The three page tables are vectors and must be sized to kMaxMemorySlots before Clear indexes
// them. The qualified call runs this class's Clear rather than any override.
CVQM_PROG_INIFile::CVQM_PROG_INIFile()
    : PageFileName(service::kMaxMemorySlots),
      PageTitle(service::kMaxMemorySlots),
      PagePath(service::kMaxMemorySlots) {
    CVQM_PROG_INIFile::Clear();
}

// Resets the paths, flags and per-slot tables listed here. SystemIniSection, SystemIniFileName,
// TextViewer, MemoryName, the workbook paths and the display keys are not among them and keep
// their values.
void CVQM_PROG_INIFile::Clear() {
    for (std::string* text :
         {&SystemIniPath,   &InitialFileName,  &LoadedSiteIniPath, &SiteIniPath,
          &SiteIniFileName, &SiteName,         &StartFolder,       &ManualBasePath,
          &RootFolder,      &RootMapFolder,    &RootSysFolder,     &RootIniFolder,
          &RootLogFolder,   &RootCodeFolder,   &SiteRootFolder,    &SiteFolder,
          &SiteIniFolder,   &SiteSysFolder,    &SiteMapFolder,     &SiteSetFolder,
          &SiteSeqFolder,   &SiteImgFolder,    &SiteDicFolder,     &SiteCodeFolder,
          &SiteLogFile,     &SiteLogBackupFile}) {
        text->clear();
    }
    HasInitialFileName = 0;
    KeyAutoSleepTime = 0;
    SystemManagementOperation = 0;
    SequenceExecExpand = 0;
    ConversionDisplay = 0;
    DisplayUpCommandButton = 0;
    ExtReadPosition = 0;
    for (int slot = 0; slot < service::kMaxMemorySlots; ++slot) {
        // -1 marks a slot that has no definition record.
        MemoryRecordIndex[slot] = -1;
        PageCount[slot] = 0;
        SelectedPage[slot] = 0;
        ImageName[slot].clear();
        ImagePath[slot].clear();
        for (int page = 0; page < service::kMaxPagesPerSlot; ++page) {
            PageFileName[slot][page].clear();
            PageTitle[slot][page].clear();
            PagePath[slot][page].clear();
        }
    }
}

// Any mode other than 0 is treated as mode 1. A failed start-up returns before any site key is
// read.
int CVQM_PROG_INIFile::Load(int mode, const std::string& name, CSharedMem_Table* table,
                            std::span<int> selectedPageIndex) {
    if (mode == 0) {
        const int result = LoadStartup(name, table);
        if (result != kLoaded) return result;
    } else {
        LoadAfterAllocationChange(name);
    }
    return LoadSiteKeys(selectedPageIndex);
}

int CVQM_PROG_INIFile::SaveSiteSelection() {
    // A failed write leaves the system INI file as it was and is shown; the site name is not
    // written without the file name it belongs to.
    if (SiteIniPath != LoadedSiteIniPath &&
        (!platform::WriteProfileString(SystemIniSection, "INITIAL_FILENAME", SiteIniFileName,
                                       SystemIniPath) ||
         !platform::WriteProfileString(SystemIniSection, "ZRV_SITENAME", SiteName,
                                       SystemIniPath))) {
        service::ShowNotWritten(SystemIniPath);
    }
    // Read from SiteIniPath, so after a site change the comment comes from the newly chosen file.
    InitialComment = ReadText(SiteIniPath, "SET_INITIAL_COMMENT", "");
    return 0;
}

int CVQM_PROG_INIFile::LoadStartup(const std::string& systemIniName, CSharedMem_Table* table) {
    const std::string currentFolder = CurrentFolder();
    if (currentFolder.empty()) {
        service::LogMessage(kMessageNoCurrentFolder);
        return kNoCurrentFolder;
    }
    StartFolder = currentFolder;
    if (!SetInstallationFolders(StartFolder)) {
        service::LogMessage(kMessageNotBinFolder);
        return kNotBinFolder;
    }

    // The system INI path is first held in LoadedSiteIniPath so ROOT_SITE_DIRECTORY can be read
    // from it before the other paths are set.
    LoadedSiteIniPath = Join(RootIniFolder, systemIniName);
    // The folder may have been written on Windows.
    SiteRootFolder =
        platform::cp932::WindowsPathToPosix(ReadText(LoadedSiteIniPath, "ROOT_SITE_DIRECTORY", ""));
    if (SiteRootFolder.empty()) SiteRootFolder = Join(RootFolder, "site");
    // All three paths start at the system INI file. ReadDisplayKeys therefore reads that file, and
    // SaveSiteSelection writes nothing until SiteIniPath is changed.
    SiteIniPath = SystemIniPath = LoadedSiteIniPath;
    SiteIniFileName = systemIniName;

    // Only a regular file can be read: a FIFO or a folder in its place counts as missing.
    if (!platform::files::IsFile(SystemIniPath)) {
        // The box names no folder; standard error tells where the file was looked for.
        std::fprintf(stderr, "zorvek: ZORVEK_SYS.ini not found in %s (started in %s)\n",
                     platform::cp932::ToSystemName(RootIniFolder).c_str(),
                     platform::cp932::ToSystemName(StartFolder).c_str());
        service::Ui().ShowMessage(
            "システムINIファイル(ZORVEK_SYS.ini)がありません。\n再セットアップして下さい。",
            service::MessageIcon::Exclamation);
        service::Ui().EndProcess(1);
    }
    ReadSystemKeys();
    SetSiteFolders();
    ReadDisplayKeys();

    const int definitionResult = ReadDefinitionFile(table);
    if (definitionResult != kLoaded) return definitionResult;

    // Both LoadedSiteIniPath and SiteIniPath move to the site file together, so they still compare
    // equal after a normal start.
    if (HasInitialFileName == 1) {
        LoadedSiteIniPath = SiteIniPath = Join(SiteIniFolder, InitialFileName);
        SiteIniFileName = InitialFileName;
        if (!platform::files::IsFile(SiteIniPath)) return ReportSiteIniMissing();
    }
    return kLoaded;
}

// Reading on would give a site without memories that looks like a good start. The paths stay
// as named, so the end of the run writes nothing back into the system INI file.
int CVQM_PROG_INIFile::ReportSiteIniMissing() const {
    std::fprintf(stderr, "zorvek: site INI file %s (INITIAL_FILENAME) is missing or not a file\n",
                 platform::cp932::ToSystemName(SiteIniPath).c_str());
    service::Ui().ShowMessage("サイト操作割付定義ファイル(" + InitialFileName +
                                  ")が存在しません。\n"
                                  "システム管理操作からサイト操作割付をしてください。",
                              service::MessageIcon::Exclamation);
    return kSiteIniMissing;
}

// The INITIAL_FILENAME from the last start-up stays as SiteIniFileName; it is not taken from the
// name in `siteIniPath`. The history workbook name comes from the definition header here, not from
// the built-in name that SetSiteFolders uses.
void CVQM_PROG_INIFile::LoadAfterAllocationChange(const std::string& siteIniPath) {
    MapWorkbookPath = Join(SiteMapFolder, kMapWorkbookName);
    SiteHistoryWorkbookPath =
        Join(SiteSysFolder, service::DefinitionHeader.SiteHistoryWorkbookName);
    LoadedSiteIniPath = SiteIniPath = siteIniPath;
    SiteIniFileName = InitialFileName;
}

// For example, "/opt/z/bin" gives RootFolder "/opt/z" and RootIniFolder "/opt/z/ini". Any other
// ending leaves every root folder as it was and returns false.
bool CVQM_PROG_INIFile::SetInstallationFolders(const std::string& startFolder) {
    const std::string_view folder = startFolder;
    if (folder.ends_with(kDebugBinEnding)) {
        RootFolder = folder.substr(0, folder.size() - kDebugBinEnding.size());
    } else if (folder.ends_with(kBinEnding)) {
        RootFolder = folder.substr(0, folder.size() - kBinEnding.size());
    } else {
        return false;
    }
    RootMapFolder = Join(RootFolder, "map");
    RootSysFolder = Join(RootFolder, "sys");
    RootIniFolder = Join(RootFolder, "ini");
    RootLogFolder = Join(RootFolder, "log");
    RootCodeFolder = Join(RootFolder, "code");
    return true;
}

// HasInitialFileName is only ever raised here, never lowered. An empty viewer or site name leaves
// TextViewer or SiteName as it was. KEY_AUTOSLEEPTIME defaults to 3000.
void CVQM_PROG_INIFile::ReadSystemKeys() {
    InitialFileName = ReadText(SystemIniPath, "INITIAL_FILENAME", "");
    if (!InitialFileName.empty()) HasInitialFileName = 1;
    const std::string viewer = ReadText(SystemIniPath, "TEXT_PROGNAME", kDefaultTextViewer);
    if (!viewer.empty()) TextViewer = viewer;
    const std::string site = ReadText(SystemIniPath, "ZRV_SITENAME", kDefaultSiteName);
    if (!site.empty()) SiteName = site;
    SystemManagementOperation = ReadNumber(SystemIniPath, "SYSTEM_MNGOPE", 0);
    SequenceExecExpand = ReadNumber(SystemIniPath, "SEQ_EXEC_EXPAND", 0);
    ConversionDisplay = ReadNumber(SystemIniPath, "CONVERSION_DISPLAY", 0);
    DisplayUpCommandButton = ReadNumber(SystemIniPath, "DISP_UP_CMD_BUTTON", 0);
    KeyAutoSleepTime = ReadNumber(SystemIniPath, "KEY_AUTOSLEEPTIME", 3000);
}

void CVQM_PROG_INIFile::SetSiteFolders() {
    SiteFolder = Join(SiteRootFolder, SiteName);
    SiteIniFolder = Join(SiteFolder, "ini");
    SiteSysFolder = Join(SiteFolder, "sys");
    SiteMapFolder = Join(SiteFolder, "map");
    SiteSetFolder = Join(SiteFolder, "set");
    SiteSeqFolder = Join(SiteFolder, "seq");
    SiteImgFolder = Join(SiteFolder, "img");
    SiteDicFolder = Join(SiteFolder, "dic");
    SiteCodeFolder = Join(SiteFolder, "code");
    const std::string siteLogFolder = Join(SiteFolder, "log");
    SiteLogFile = Join(siteLogFolder, "zorvek_log.txt");
    SiteLogBackupFile = Join(siteLogFolder, "zorvek_log.bak");
    MapWorkbookPath = Join(SiteMapFolder, kMapWorkbookName);
    SiteHistoryWorkbookPath = Join(SiteSysFolder, kSiteHistoryWorkbookName);
}

void CVQM_PROG_INIFile::ReadDisplayKeys() {
    // Values outside the accepted set fall back to the default: the radix becomes 10 unless it is
    // 10 or 16, and the endian type becomes 0 unless it is 0 or 1. SameScroll is reduced to 0 or
    // 1.
    ViewRadix = ReadNumber(SiteIniPath, "SET_VIEW_TYPE", 10);
    if (ViewRadix != 10 && ViewRadix != 16) ViewRadix = 10;
    EndianType = ReadNumber(SiteIniPath, "SET_ENDIAN_TYPE", 0);
    if (EndianType != 0 && EndianType != 1) EndianType = 0;
    SameScroll = ReadNumber(SiteIniPath, "SET_SAME_SCROLL_FLAG", 1) != 0 ? 1 : 0;
}

// A null table gives kDefinitionUnreadable even when the file exists, and so does a
// LoadSharedMemDefinitions result of 0.
int CVQM_PROG_INIFile::ReadDefinitionFile(CSharedMem_Table* table) {
    const std::string path = Join(SiteMapFolder, service::kDefinitionFileName);
    if (!service::FileExists(path)) {
        service::Ui().ShowMessage(
            "共有メモリ割付定義ファイル(SharedMem_Define.dat)が存在しません。\n"
            "システム管理操作から共有メモリ割付定義をしてください。",
            service::MessageIcon::Exclamation);
        return kDefinitionMissing;
    }
    if (table == nullptr || table->LoadSharedMemDefinitions(path) == 0) {
        return kDefinitionUnreadable;
    }
    return kLoaded;
}

// Slots are read in order until the first empty name, and never more than the used record count or
// kMaxMemorySlots. An unknown name stops the load with kUnknownMemory: earlier slots stay filled
// and the extension keys are not read.
int CVQM_PROG_INIFile::LoadSiteKeys(std::span<int> selectedPageIndex) {
    InitialComment = ReadText(SiteIniPath, "SET_INITIAL_COMMENT", "");
    for (std::string& name : MemoryName) name.clear();
    const int used = service::UsedDefinitionRecordCount();
    for (int slot = 0; slot < used && slot < service::kMaxMemorySlots; ++slot) {
        const std::string name = ReadText(SiteIniPath, SlotKey("INITIAL_ZRV_NAME", slot), "");
        if (name.empty()) break;
        const int record = FindRecordByDisplayName(name);
        if (record < 0) {
            service::Ui().ShowMessage(
                "共有メモリ割付定義＆サイト操作割付定義ファイルに指定した共有メモリ【" + name +
                    "】は共有メモリ割付に存在しません。",
                service::MessageIcon::Exclamation);
            return kUnknownMemory;
        }
        MemoryName[slot] = name;
        MemoryRecordIndex[slot] = record;
        ReadMemorySlot(slot, selectedPageIndex);
    }
    ReadExtensionKeys();
    return kLoaded;
}

void CVQM_PROG_INIFile::ReadMemorySlot(int slot, std::span<int> selectedPageIndex) {
    ReadPages(slot);
    // INITIAL_SEL_INDEX is 1-based with 0 meaning none, so 0 becomes -1 in `selectedPageIndex`.
    // Slots beyond the span's size are not written.
    SelectedPage[slot] = ReadNumber(SiteIniPath, SlotKey("INITIAL_SEL_INDEX", slot), 0);
    if (static_cast<std::size_t>(slot) < selectedPageIndex.size()) {
        selectedPageIndex[slot] = SelectedPage[slot] - 1;
    }
    const std::string image = ReadText(SiteIniPath, SlotKey("INITIAL_IMAGE_NAME", slot), "");
    ImageName[slot] = image;
    // An empty image name gives an empty path rather than the bare img folder.
    ImagePath[slot] = image.empty() ? std::string() : Join(SiteImgFolder, image);
}

void CVQM_PROG_INIFile::ReadPages(int slot) {
    // Pages are read until the first one that lacks a file name or a title. A missing CSV file
    // only raises a warning; the page is still stored and counted.
    for (int page = 1; page <= service::kMaxPagesPerSlot; ++page) {
        const std::string file =
            ReadText(SiteIniPath, PageKey("INITIAL_FILE_NAME", slot, page), "");
        const std::string title =
            ReadText(SiteIniPath, PageKey("INITIAL_TITLE_NAME", slot, page), "");
        if (file.empty() || title.empty()) return;
        PageFileName[slot][page - 1] = file;
        PagePath[slot][page - 1] = Join(SiteSetFolder, file);
        if (!service::FileExists(PagePath[slot][page - 1])) {
            service::Ui().ShowMessage("csvファイルが存在しません。\n\n CSVファイル：(" + file + ")",
                                      service::MessageIcon::Question);
        }
        PageTitle[slot][page - 1] = title;
        ++PageCount[slot];
    }
}

void CVQM_PROG_INIFile::ReadExtensionKeys() {
    // These keys come from the system INI file, not from the site INI file in use.
    ExtReadPosition = ReadNumber(SystemIniPath, "EXT_READ_POSITION", 0);
    ExtMemoryCopy = ReadNumber(SystemIniPath, "EXT_MEMORY_COPY", 0);
}

// Every read uses SystemIniSection as its section, whichever file it reads.
std::string CVQM_PROG_INIFile::ReadText(const std::string& path, const std::string& key,
                                        const std::string& fallback) const {
    return platform::ReadProfileString(SystemIniSection, key, fallback, path);
}

int CVQM_PROG_INIFile::ReadNumber(const std::string& path, const std::string& key,
                                  int fallback) const {
    return platform::ReadProfileInt(SystemIniSection, key, fallback, path);
}
