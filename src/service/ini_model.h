#pragma once
// The console's configuration: where it was started, every folder of the
// installation and of the current site, the system INI file and the site INI
// file (the site's operation allocation file). Load fills it at start-up and
// after an allocation change; SaveSiteSelection writes back the site choice.

#include <array>
#include <span>
#include <string>
#include <vector>

class CSharedMem_Table;

namespace service {

// How many memory slots a site can list and how many pages one slot holds.
inline constexpr int kMaxMemorySlots = 256;
inline constexpr int kMaxPagesPerSlot = 50;

}  // namespace service

class CVQM_PROG_INIFile {
  public:
    using SlotTexts = std::array<std::string, service::kMaxMemorySlots>;
    using SlotNumbers = std::array<int, service::kMaxMemorySlots>;
    using PageTexts = std::array<std::string, service::kMaxPagesPerSlot>;
    using SlotPageTexts = std::vector<PageTexts>;  // kMaxMemorySlots entries

    // Load results.
    enum LoadResult : int {
        kLoaded = 0,
        kNoCurrentFolder = 1,
        kUnknownMemory = 1,
        kNotBinFolder = 2,
        kDefinitionUnreadable = 4,
        kDefinitionMissing = 5,
        kSiteIniMissing = 6,  // INITIAL_FILENAME names no regular file in the site ini folder
    };

    CVQM_PROG_INIFile();
    virtual ~CVQM_PROG_INIFile() = default;
    virtual void Clear();

    // Mode 0 (start-up): `name` is the system INI file's name, `table` loads the
    // definition file.
    // Mode 1 (after an allocation change): `name` is the site INI file's path;
    // the table is not used. Both modes write the selected page
    // (0-based, -1 = none) of every slot they read into `selectedPageIndex`.
    // Returns one of LoadResult. A missing system INI file ends the process.
    int Load(int mode, const std::string& name, CSharedMem_Table* table,
             std::span<int> selectedPageIndex);

    // Writes INITIAL_FILENAME and ZRV_SITENAME into the system INI file when the
    // site INI path in use differs from the one last read (a failed write is
    // shown, naming the file, and leaves it as it was), and reads
    // SET_INITIAL_COMMENT again. Always 0.
    int SaveSiteSelection();

    std::string SystemIniPath;
    std::string InitialFileName;
    std::string LoadedSiteIniPath;
    std::string SiteIniPath;
    std::string SiteIniFileName;
    std::string SiteName;
    std::string StartFolder;
    std::string ManualBasePath;
    std::string SystemIniFileName;
    std::string SystemIniSection;
    std::string TextViewer;
    int SystemManagementOperation = 0;
    int SequenceExecExpand = 0;
    int ConversionDisplay = 0;
    int DisplayUpCommandButton = 0;
    int HasInitialFileName = 0;
    int KeyAutoSleepTime = 0;
    std::string RootFolder;
    std::string RootMapFolder;
    std::string RootSysFolder;
    std::string RootIniFolder;
    std::string RootLogFolder;
    std::string SiteRootFolder;
    std::string RootCodeFolder;
    std::string SiteFolder;
    std::string SiteIniFolder;
    std::string SiteSysFolder;
    std::string SiteMapFolder;
    std::string SiteSetFolder;
    std::string SiteSeqFolder;
    std::string SiteImgFolder;
    std::string SiteDicFolder;
    std::string SiteCodeFolder;
    std::string MapWorkbookPath;
    std::string SiteHistoryWorkbookPath;
    std::string SiteLogFile;
    std::string SiteLogBackupFile;
    int ViewRadix = 0;
    int EndianType = 0;
    int SameScroll = 0;
    std::string InitialComment;
    SlotNumbers MemoryRecordIndex{};
    SlotTexts MemoryName;
    SlotNumbers PageCount{};
    SlotNumbers SelectedPage{};
    SlotPageTexts PageFileName;
    SlotPageTexts PageTitle;
    SlotPageTexts PagePath;
    SlotTexts ImageName;
    SlotTexts ImagePath;
    int ExtReadPosition = 0;
    int ExtMemoryCopy = 0;

  private:
    int LoadStartup(const std::string& systemIniName, CSharedMem_Table* table);
    void LoadAfterAllocationChange(const std::string& siteIniPath);
    int LoadSiteKeys(std::span<int> selectedPageIndex);
    bool SetInstallationFolders(const std::string& startFolder);
    void SetSiteFolders();
    void ReadSystemKeys();
    void ReadDisplayKeys();
    int ReadDefinitionFile(CSharedMem_Table* table);
    int ReportSiteIniMissing() const;
    void ReadMemorySlot(int slot, std::span<int> selectedPageIndex);
    void ReadPages(int slot);
    void ReadExtensionKeys();

    std::string ReadText(const std::string& path, const std::string& key,
                         const std::string& fallback) const;
    int ReadNumber(const std::string& path, const std::string& key, int fallback) const;
};
