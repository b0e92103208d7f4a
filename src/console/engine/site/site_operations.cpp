// Site operations of the system-management window: switch, create, copy and delete.

#include <array>
#include <cerrno>
#include <optional>
#include <utility>

#include "console/engine/site/name_checks.h"
#include "console/engine/site/shell_file_operation.h"
#include "console/engine/site/site_management.h"
#include "platform/files.h"
#include "service/ini_model.h"
#include "service/launchers.h"
#include "service/user_interface.h"

namespace console::site {
namespace {

using Kind = CommandResult::Kind;

// Every site command returns an empty result without acting unless Mode equals this, because only
// in mode 1 does the upper list hold sites.
constexpr int kSiteMode = 1;
namespace files = platform::files;

// The folders of a new site, made in this order.
constexpr std::array<const char*, 8> kSiteFolders = {"dic", "img", "ini", "log",
                                                     "map", "seq", "set", "sys"};

// The templates of the root sys folder copied into a new site, in this order.
struct SiteTemplate {
    const char* source;  // in the root sys folder
    const char* folder;  // sub-folder of the new site
    const char* target;  // the template's name without "【原本】"
};
// CopyTemplates copies these in order. Each target is its source name with "【原本】" removed, placed
// in the named sub-folder; for example "サイト来歴管理【原本】.xls" becomes "<site>/sys/サイト来歴管理.xls".
constexpr std::array<SiteTemplate, 15> kSiteTemplates = {{
    {"共有メモリ割付定義＆サイト操作割付定義【原本】.xls", "map",
     "共有メモリ割付定義＆サイト操作割付定義.xls"},
    {"サイト来歴管理【原本】.xls", "sys", "サイト来歴管理.xls"},
    {"_ZORVEK-BIT【原本】.xls", "set", "_ZORVEK-BIT.xls"},
    {"_ZORVEK-BYTE【原本】.xls", "set", "_ZORVEK-BYTE.xls"},
    {"_ZORVEK-WORD【原本】.xls", "set", "_ZORVEK-WORD.xls"},
    {"_ZORVEK-LONG【原本】.xls", "set", "_ZORVEK-LONG.xls"},
    {"_ZORVEK-SAMPLE【原本】.xls", "set", "_ZORVEK-SAMPLE.xls"},
    {"_ZORVEK-BIT【原本】.csv", "set", "_ZORVEK-BIT.csv"},
    {"_ZORVEK-BYTE【原本】.csv", "set", "_ZORVEK-BYTE.csv"},
    {"_ZORVEK-WORD【原本】.csv", "set", "_ZORVEK-WORD.csv"},
    {"_ZORVEK-LONG【原本】.csv", "set", "_ZORVEK-LONG.csv"},
    {"_ZORVEK-SAMPLE【原本】.csv", "set", "_ZORVEK-SAMPLE.csv"},
    {"ValueKIND【USER-500-999】【原本】.xls", "ini", "ValueKIND【USER-500-999】.xls"},
    {"CodeConversionNNN【USER-500-999】【原本】.xls", "ini",
     "CodeConversionNNN【USER-500-999】.xls"},
    {"dmyサイト操作定義ファイル【原本】.ini", "ini", "dmyサイト操作定義ファイル.ini"},
}};

// Every message of these site operations is shown with the exclamation icon.
void ShowMessage(const std::string& text) {
    service::Ui().ShowMessage(text, service::MessageIcon::Exclamation);
}

std::string SiteExistsMessage(const std::string& name) {
    return "サイト【" + name + "】は既に存在します。";
}

// The new site's name from the prompt, checked again here: it becomes a folder of the site
// root, so nothing but one plain entry name may pass.
std::optional<std::string> AskNewSiteName(SiteManagementHost& host) {
    // A cancelled prompt ends the command with no message.
    const std::optional<std::string> typed = host.AskSiteName();
    if (!typed) return std::nullopt;
    const PromptDecision decision = DecideSiteName(*typed);
    if (!decision.Accept) {
        // A rejected name with an empty message is dropped silently.
        if (!decision.Message.empty()) ShowMessage(decision.Message);
        return std::nullopt;
    }
    // The name DecideSiteName returns is used, not the typed text, so any change it made reaches
    // the folder path.
    return decision.Name;
}

}  // namespace

CommandResult SiteManagement::ChangeSite(const ListSelection& selection) {
    // While a copy or delete runs, the window is told that nothing was done.
    if (busy_) return {Kind::Ignored};
    if (Mode != kSiteMode) return {};  // the upper list holds sites only in mode 1
    const std::string site = UpperList.Text(selection.Upper, 0);
    // An empty site text ends the command without a message.
    if (site.empty()) return {};
    SelectedSite = site;
    const std::string file = LowerList.Text(selection.Lower, 0);
    // SelectedSite has already been taken at this point, but the INI model stays unchanged until a
    // file is chosen.
    if (file.empty()) {
        ShowMessage("サイト操作割付定義ファイルを選択してください。");
        return {};
    }
    SelectedFileName = file;
    // Site, allocation file and its path are recorded together, as one selection.
    ini_.SiteName = site;
    ini_.SiteIniFileName = file;
    // For example, site "A" with file "x.ini" gives SitePath("A") + "/ini/x.ini".
    ini_.SiteIniPath = SitePath(site) + "/ini/" + file;
    const bool exit = service::Ui().AskOkCancel(
        "サイト【" + site +
        "】に変更します。\nサイトを切り替える場合、ZORVEKコマンドを再起動が必要です。\n"
        "終了してもいいですか？");
    return {exit ? Kind::ExitConsole : Kind::Done};
}

CommandResult SiteManagement::CreateSite() {
    if (busy_) return {Kind::Ignored};
    if (Mode != kSiteMode) return {};
    const std::optional<std::string> name = AskNewSiteName(host_);
    if (!name) return {};
    const std::string sitePath = SitePath(*name);
    // This check runs before the question. MakeFolderError's EEXIST below catches a folder that
    // appeared after it, with the same message.
    if (service::FileExists(sitePath)) {
        ShowMessage(SiteExistsMessage(*name));
        return {};
    }
    if (!service::Ui().AskYesNo("サイト【" + *name + "】のサイトの新規作成を実行します。\n")) {
        return {};
    }
    if (const int error = files::MakeFolderError(sitePath); error != 0) {
        ShowMessage(error == EEXIST ? SiteExistsMessage(*name)
                                    : "サイト【" + *name + "】のフォルダを作成できません。\n" +
                                          DescribeFileError(error));
        return {};
    }
    // The site list is refilled only when all eight sub-folders were made. The templates are
    // copied either way.
    if (CreateSubFolders(sitePath)) FillSiteList();
    CopyTemplates(sitePath);
    return {};
}

// Tries every folder even after a failure and shows all failures in one message, one line per path
// with its reason.
bool SiteManagement::CreateSubFolders(const std::string& sitePath) {
    std::string failures;
    for (const char* folder : kSiteFolders) {
        const std::string path = sitePath + "/" + folder;
        if (const int error = files::MakeFolderError(path); error != 0) {
            failures += "\n" + path + "：" + DescribeFileError(error);
        }
    }
    if (failures.empty()) return true;
    ShowMessage("サイト作成に失敗しました。" + failures);
    return false;
}

void SiteManagement::CopyTemplates(const std::string& sitePath) {
    // A missing template (or sub-folder) skips that one file; the user is not told.
    for (const SiteTemplate& file : kSiteTemplates) {
        // The copy's result is ignored.
        files::CopyFile(ini_.RootSysFolder + "/" + file.source,
                        sitePath + "/" + file.folder + "/" + file.target);
    }
}

CommandResult SiteManagement::CopySite(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    if (Mode != kSiteMode) return {};  // the upper list holds sites only in mode 1
    const std::string site = UpperList.Text(selection.Upper, 0);
    if (site.empty()) return {};
    SelectedSite = site;
    const std::optional<std::string> name = AskNewSiteName(host_);
    if (!name) return {};
    const std::string target = SitePath(*name);
    if (service::FileExists(target)) {
        ShowMessage(SiteExistsMessage(*name));
        return {};
    }
    if (!service::Ui().AskYesNo("サイト【" + site + "】をコピーしてサイト【" + *name +
                                "】の作成を実行します。\n")) {
        return {};
    }
    // Keeps busy_ set until this function returns, which is after FillSiteList. Its destructor
    // then calls EndOperation, which runs what WhenIdle deferred.
    BusyScope busy(*this);
    RunFileOperation(kFoCopy, {SitePath(site) + "/*"}, {target},
                     "サイト【" + site + "】をサイト【" + *name + "】にコピーできませんでした。");
    FillSiteList();
    return {};
}

CommandResult SiteManagement::DeleteSite(const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    if (Mode != kSiteMode) return {};  // the upper list holds sites only in mode 1
    const std::string site = UpperList.Text(selection.Upper, 0);
    if (site.empty()) return {};
    SelectedSite = site;
    if (!service::Ui().AskYesNo("サイト【" + site + "】の削除を実行してもいいですか？\n")) {
        return {};
    }
    BusyScope busy(*this);
    // The whole site folder is the source, and there is no destination.
    RunFileOperation(kFoDelete, {SitePath(site)}, {},
                     "サイト【" + site + "】を削除できませんでした。");
    FillSiteList();
    return {};
}

bool SiteManagement::RunFileOperation(int function, std::vector<std::string> source,
                                      std::vector<std::string> destination,
                                      const std::string& failureHead) {
    // The worker's wait is handed to the host, so WaitForWorker keeps the window alive until
    // isDone() holds.
    clsSHFileOperation operation;
    const bool done =
        operation.Run(function, std::move(source), std::move(destination),
                      [this](const std::function<bool()>& isDone) { host_.WaitForWorker(isDone); });
    // The failure head and the operation's reason are shown on two lines. The caller still gets
    // false.
    if (!done) ShowMessage(failureHead + "\n" + operation.FailureReason());
    return done;
}

}  // namespace console::site
