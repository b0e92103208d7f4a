#include "service/launchers.h"

#include <cstddef>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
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

void Open(const std::string& path) {
    if (InstalledOpener()) {
        InstalledOpener()(path);
    } else {
        platform::OpenWithDesktop(path);
    }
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

void OpenManualDocument(const std::string& basePath) {
    const std::string document = FirstExisting(basePath, kDocumentExtensions);
    if (!document.empty()) Open(document);
}

void OpenIfExists(const std::string& path) {
    if (FileExists(path)) Open(path);
}

void OpenWorkbook(const std::string& path) {
    const std::string workbook = FirstExisting(path, kWorkbookExtensions);
    Open(workbook.empty() ? path : workbook);
}

void OpenWorkbookIfExists(const std::string& path) {
    const std::string workbook = FirstExisting(path, kWorkbookExtensions);
    if (!workbook.empty()) Open(workbook);
}

bool StartProcess(const CommandLine& command) {
    return Start(command) == platform::StartResult::Started;
}

bool RunCommand(const CommandLine& command) {
    const platform::StartResult result = Start(command);
    if (result == platform::StartResult::Started) return true;
    const std::string message = StartFailureMessage(result) + DisplayCommandLine(command) + ")";
    Ui().ShowMessage(std::string(platform::cp932::CutToBytes(message, kMessageLimit)),
                     MessageIcon::Exclamation);
    return false;
}

}  // namespace service
