#include "service/launchers.h"

#include <cstddef>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/process.h"
#include "service/user_interface.h"

namespace service {
namespace {

const std::vector<std::string> kDocumentExtensions = {".pdf", ".docx", ".doc"};
const std::vector<std::string> kWorkbookExtensions = {".xlsm", ".xlsx", ".xls"};

// Messages are cut to the size of the buffer the box text was formatted in.
constexpr std::size_t kMessageLimit = 2047;

// The first candidate of `path` that exists, or empty.
std::string FirstExisting(const std::string& path, const std::vector<std::string>& extensions) {
    for (const std::string& candidate : CandidateNames(path, extensions)) {
        if (FileExists(candidate)) return candidate;
    }
    return {};
}

DocumentOpener& InstalledOpener() {
    static DocumentOpener opener;
    return opener;
}

ProgramStarter& InstalledStarter() {
    static ProgramStarter starter;
    return starter;
}

platform::StartResult Start(const CommandLine& command) {
    return InstalledStarter() ? InstalledStarter()(command) : platform::StartProgram(command);
}

void ShowBox(const std::string& text) {
    Ui().ShowMessage(std::string(platform::cp932::CutToBytes(text, kMessageLimit)),
                     MessageIcon::Exclamation);
}

// A started opener or program whose end is still to be looked at.
struct Watched {
    int pid;
    std::string program;  // what was started (CP932), as the box names it
    std::string subject;  // the file opened, or the command line as shown
    bool opener;          // xdg-open on a file, or a program of RunCommand
};

std::vector<Watched>& WatchedLaunches() {
    static std::vector<Watched> launches;
    return launches;
}

bool IsDesktopOpener(const std::string& program) {
    const std::size_t slash = program.find_last_of('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1) == platform::kDesktopOpener;
}

// Why xdg-open failed, from its documented exit statuses; empty for another status.
std::string OpenerExitMeaning(int status) {
    switch (status) {
        case 1:
            return "：コマンドラインの誤り";
        case 2:
            return "：ファイルが存在しません";
        case 3:
            return "：開くためのプログラムが見つかりません";
        case 4:
            return "：開く処理が失敗しました";
        default:
            return {};
    }
}

// The reason in a failure box, or empty when the launch went well.
std::string EndReason(const platform::ChildState& state, const std::string& program) {
    using Kind = platform::ChildState::Kind;
    if (state.kind == Kind::Signalled) {
        return platform::Format("%s がシグナル %d で終了しました", program.c_str(), state.code);
    }
    if (state.kind != Kind::Exited || state.code == 0) return {};
    const std::string meaning = IsDesktopOpener(program) ? OpenerExitMeaning(state.code) : "";
    return platform::Format("%s 終了コード=%d%s", program.c_str(), state.code, meaning.c_str());
}

// The box text for a watched launch that ended with `reason`.
std::string EndFailureMessage(const Watched& launch, const std::string& reason) {
    if (launch.opener) return "ファイルを開けません。（" + reason + "）\n(" + launch.subject + ")";
    return "コマンドが失敗しました。（" + reason + "）\n(" + launch.subject + ")";
}

// The box text for an opener that could not be started.
std::string OpenerStartFailureMessage(platform::StartResult result, const std::string& path) {
    std::string reason;
    switch (result) {
        case platform::StartResult::ProgramNotFound:
        case platform::StartResult::PathNotFound:
            reason = "xdg-open が見つかりません。xdg-utils をインストールして下さい";
            break;
        case platform::StartResult::NotExecutable:
            reason = "xdg-open を実行できません";
            break;
        default:
            reason = "xdg-open を起動できません";
            break;
    }
    return "ファイルを開けません。（" + reason + "）\n(" + path + ")";
}

void Open(const std::string& path) {
    if (InstalledOpener()) {
        InstalledOpener()(path);
        return;
    }
    const platform::WatchedChild child = platform::OpenWithDesktop(path);
    if (child.result != platform::StartResult::Started) {
        ShowBox(OpenerStartFailureMessage(child.result, path));
        return;
    }
    WatchedLaunches().push_back({child.pid, platform::kDesktopOpener, path, true});
}

// Opens the first existing of the candidates; when none exists, names them all when asked to.
void OpenFirstExisting(const std::vector<std::string>& candidates, WhenMissing missing) {
    for (const std::string& candidate : candidates) {
        if (FileExists(candidate)) {
            Open(candidate);
            return;
        }
    }
    if (missing == WhenMissing::Ignore || candidates.empty()) return;
    std::string names;
    for (const std::string& candidate : candidates) names += "\n(" + candidate + ")";
    ShowBox("ファイルが存在しません。" + names);
}

// The box text for a program that did not start.
std::string StartFailureMessage(platform::StartResult result) {
    switch (result) {
        case platform::StartResult::ProgramNotFound:
            return "コマンドの起動に失敗（WinExec,ERROR_FILE_NOT_FOUND）しました。\n"
                   "ﾕｰﾃｨﾘﾃｨ(U)-環境設定(E)...のコマンド環境を見直して下さい。(";
        case platform::StartResult::PathNotFound:
            return "コマンドの起動に失敗（WinExec,ERROR_PATH_NOT_FOUND）しました。\n"
                   "ﾕｰﾃｨﾘﾃｨ(U)-環境設定(E)...のコマンド環境を見直して下さい。(";
        case platform::StartResult::NotExecutable:
            return "コマンドの起動に失敗（WinExec,ERROR_BAD_FORMAT）しました。(";
        default:
            return "コマンドの起動に失敗しました。\n"
                   "ﾕｰﾃｨﾘﾃｨ(U)-環境設定(E)...のコマンド環境を見直して下さい。(";
    }
}

}  // namespace

void SetDocumentOpener(DocumentOpener opener) { InstalledOpener() = std::move(opener); }

void SetProgramStarter(ProgramStarter starter) { InstalledStarter() = std::move(starter); }

bool FileExists(const std::string& path) { return !path.empty() && platform::files::Exists(path); }

std::vector<std::string> CandidateNames(const std::string& path,
                                        const std::vector<std::string>& extensions) {
    // The extension starts at the last dot of the file name, not of the folder.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    std::vector<std::string> candidates;
    candidates.reserve(extensions.size());
    for (const std::string& extension : extensions) candidates.push_back(stem + extension);
    return candidates;
}

std::string DisplayCommandLine(const CommandLine& command) {
    std::string text;
    for (const std::string& argument : command) {
        if (!text.empty()) text += ' ';
        text += '"' + argument + '"';
    }
    return text;
}

bool ExistsOrReport(const std::string& path) {
    if (FileExists(path)) return true;
    OpenFirstExisting({path}, WhenMissing::Report);
    return false;
}

void OpenManualDocument(const std::string& basePath, WhenMissing missing) {
    OpenFirstExisting(CandidateNames(basePath, kDocumentExtensions), missing);
}

void OpenIfExists(const std::string& path, WhenMissing missing) {
    OpenFirstExisting({path}, missing);
}

void OpenWorkbook(const std::string& path) {
    const std::string workbook = FirstExisting(path, kWorkbookExtensions);
    Open(workbook.empty() ? path : workbook);
}

void OpenWorkbookIfExists(const std::string& path, WhenMissing missing) {
    OpenFirstExisting(CandidateNames(path, kWorkbookExtensions), missing);
}

bool StartProcess(const CommandLine& command) {
    return Start(command) == platform::StartResult::Started;
}

bool RunCommand(const CommandLine& command) {
    platform::StartResult result;
    if (InstalledStarter()) {
        result = InstalledStarter()(command);
    } else {
        const platform::WatchedChild child = platform::StartWatchedProgram(command);
        result = child.result;
        if (result == platform::StartResult::Started) {
            WatchedLaunches().push_back(
                {child.pid, command.front(), DisplayCommandLine(command), false});
        }
    }
    if (result == platform::StartResult::Started) return true;
    ShowBox(StartFailureMessage(result) + DisplayCommandLine(command) + ")");
    return false;
}

void ReportEndedLaunches() {
    static bool reporting = false;
    if (reporting) return;
    // The ended launches leave the list before any box opens: the timers that keep running
    // behind a box must not see them again.
    std::vector<std::pair<Watched, std::string>> failures;
    std::vector<Watched>& launches = WatchedLaunches();
    for (auto launch = launches.begin(); launch != launches.end();) {
        const platform::ChildState state = platform::PollChild(launch->pid);
        if (state.kind == platform::ChildState::Kind::Running) {
            ++launch;
            continue;
        }
        std::string reason = EndReason(state, launch->program);
        if (!reason.empty()) failures.emplace_back(*launch, std::move(reason));
        launch = launches.erase(launch);
    }
    reporting = true;
    for (const auto& [launch, reason] : failures) ShowBox(EndFailureMessage(launch, reason));
    reporting = false;
}

}  // namespace service
