// The operation allocation file in use, and the definition files of the site.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "console/engine/site/name_checks.h"
#include "console/engine/site/shell_file_operation.h"
#include "console/engine/site/site_management.h"
#include "platform/files.h"
#include "service/ini_model.h"
#include "service/launchers.h"
#include "service/shared_memory_definitions.h"
#include "service/user_interface.h"

namespace console::site {
namespace {

using Kind = CommandResult::Kind;

constexpr int kAllocationMode = 3;
constexpr int kDefinitionMode = 4;
constexpr int kSequenceKind = 1;
constexpr int kChangeView = 0;
// Names of four bytes or fewer (".csv" alone) are not opened for editing.
constexpr std::size_t kShortestEditableName = 5;

constexpr const char* kMapWorkbookName = "共有メモリ割付定義＆サイト操作割付定義.xls";
constexpr const char* kSequenceTemplate = "シーケンス定義CSVファイル作成【原本】.xls";
constexpr const char* kSettingTemplate = "設定定義＆辞書定義CSVファイル作成【原本】.xls";

// Empties what the allocation file gives the slots of the used definition records, so the
// next load starts them afresh.
void ClearUsedSlots(CVQM_PROG_INIFile& model) {
    const int used = std::min(service::UsedDefinitionRecordCount(), service::kMaxMemorySlots);
    for (int slot = 0; slot < used; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        for (std::size_t page = 0; page < service::kMaxPagesPerSlot; ++page) {
            model.PageFileName[index][page].clear();
            model.PageTitle[index][page].clear();
            model.PagePath[index][page].clear();
        }
        model.ImageName[index].clear();
        model.ImagePath[index].clear();
        model.PageCount[index] = 0;
    }
}

}  // namespace

CommandResult SiteManagement::ChangeAllocationFile(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    if (Mode != kAllocationMode || KindChoice != kChangeView) return {};  // the .ini list
    const std::string name = LargeList.Text(selection.Large, 0);
    if (name.empty()) return {};
    SelectedFileName = name;
    if (!service::Ui().AskYesNo("指定したサイト操作割付定義ファイルに変更しますがいいですか？")) {
        return {};
    }
    const std::string path = ListFolder + "/" + name;
    if (!platform::files::IsFile(path)) {
        service::Ui().ShowMessage("ファイル【" + name + "】が存在しません。",
                                  service::MessageIcon::Exclamation);
        return {};
    }

    // The file is read into a scratch model first: a file that does not load leaves the model,
    // the system INI file and the main window exactly as they were.
    CVQM_PROG_INIFile scratch = ini_;
    scratch.SiteName = RunningSiteName();
    if (!LoadAllocationIntoScratch(scratch, name, path)) return {};

    // The selection written is the running site with the new file: a switch recorded earlier
    // but cancelled names another site's folder and is dropped with it.
    ini_.SiteName = scratch.SiteName;
    ini_.SiteIniPath = path;
    ini_.InitialFileName = ini_.SiteIniFileName = name;
    ini_.EndianType = host_.MainWindowEndianType();
    ini_.SaveSiteSelection();
    scratch.EndianType = ini_.EndianType;
    scratch.InitialComment = ini_.InitialComment;
    ini_ = std::move(scratch);

    AllocationFileName = ini_.InitialFileName;
    AllocationComment = ini_.InitialComment;
    return {Kind::ReloadMainWindow};
}

bool SiteManagement::LoadAllocationIntoScratch(CVQM_PROG_INIFile& scratch, const std::string& name,
                                               const std::string& path) const {
    scratch.SiteIniPath = scratch.LoadedSiteIniPath = path;
    scratch.InitialFileName = scratch.SiteIniFileName = name;
    ClearUsedSlots(scratch);
    std::array<int, service::kMaxMemorySlots> selectedPages;
    selectedPages.fill(-1);
    return scratch.Load(1, path, nullptr, selectedPages) == CVQM_PROG_INIFile::kLoaded;
}

CommandResult SiteManagement::CreateDefinitionFile(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    if (Mode != kDefinitionMode) return {};
    const std::string preset = LargeList.Text(selection.Large, 0);
    SelectedFileName = preset;  // the refilled list keeps this row selected
    const std::string folder = NewWorkbookFolder(KindChoice);
    const std::optional<std::string> name = host_.AskDefinitionFileName(folder, preset);
    if (!name || CheckEntryName(*name) != NameProblem::None) return {};
    const std::string target = folder + "/" + *name;
    if (service::FileExists(target)) return {};
    const char* templateName = KindChoice == kSequenceKind ? kSequenceTemplate : kSettingTemplate;
    // A template that cannot be copied makes no file, and nothing is said.
    platform::files::CopyFile(ini_.RootSysFolder + "/" + templateName, target);
    FillDefinitionFileList();
    return {};
}

CommandResult SiteManagement::DeleteDefinitionFile(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    if (Mode != kDefinitionMode) return {};
    const std::string name = LargeList.Text(selection.Large, 0);
    if (name.empty()) return {};
    if (!service::Ui().AskYesNo("ファイル【" + name + "】を削除してもいいですか。")) return {};
    BusyScope busy(*this);
    RunFileOperation(kFoDelete, {ListFolder + "/" + name}, {},
                     "ファイル【" + name + "】を削除できませんでした。");
    FillDefinitionFileList();
    return {};
}

CommandResult SiteManagement::EditDefinitionFile(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    const std::string name = LargeList.Text(selection.Large, 0);
    if (name.size() >= kShortestEditableName) {
        service::OpenIfExists(ListFolder + "/" + name, service::WhenMissing::Report);
    }
    return {};
}

CommandResult SiteManagement::OpenDefinitionAsText(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    const std::string name = LargeList.Text(selection.Large, 0);
    const std::string path = ListFolder + "/" + name;
    if (!name.empty() && service::ExistsOrReport(path)) OpenInTextViewer(path);
    return {};
}

CommandResult SiteManagement::OpenMapWorkbook() {
    if (busy_) return {Kind::Ignored};
    service::OpenWorkbookIfExists(Mode == kAllocationMode
                                      ? ini_.SiteMapFolder + "/" + kMapWorkbookName
                                      : ini_.MapWorkbookPath,
                                  service::WhenMissing::Report);
    return {};
}

CommandResult SiteManagement::OpenPageWorkbook(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    const std::string name = LowerList.Text(selection.Lower, 2);
    if (!name.empty()) service::OpenWorkbook(ini_.SiteSetFolder + "/" + name);
    return {};
}

CommandResult SiteManagement::OpenPageAsText(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    // The change view lists the allocation files: "開く" acts on the one selected there.
    const bool changeView = KindChoice == kChangeView;
    const std::string name =
        changeView ? LargeList.Text(selection.Large, 0) : LowerList.Text(selection.Lower, 2);
    const std::string path = (changeView ? ListFolder : ini_.SiteSetFolder) + "/" + name;
    if (!name.empty() && service::ExistsOrReport(path)) OpenInTextViewer(path);
    return {};
}

std::string SiteManagement::KindFolder(int kind) const {
    switch (kind) {
        case 1:
            return ini_.SiteSeqFolder;
        case 2:
            return ini_.SiteDicFolder;
        case 3:
            return ini_.SiteCodeFolder;
        default:
            return ini_.SiteSetFolder;
    }
}

std::string SiteManagement::NewWorkbookFolder(int kind) const {
    // Pattern-conversion workbooks are made among the dictionaries.
    return kind == 3 ? ini_.SiteDicFolder : KindFolder(kind);
}

}  // namespace console::site
