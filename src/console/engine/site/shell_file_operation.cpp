/*
 * Runs one copy or delete operation on a worker thread and turns its outcome into messages for the
 * user. Run records the request, resets the outcome and starts the worker on OperationThread.
 * While the caller's waiter runs, Run publishes the object in the file-local `running` pointer,
 * then joins the worker. OperationThread hands each source to CopySource or DeleteSource, and
 * these report problems through Fail. Fail keeps only the first reason but marks Result as failed
 * every time, so later sources are still processed. DescribeFailure and DescribeFileError build
 * the text, and DescribeAbandoned reads `running` to describe the operation in progress.
 */
#include "console/engine/site/shell_file_operation.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace console::site {
namespace {

namespace files = platform::files;

// A copy source ending in this suffix names a folder's contents rather than the folder itself;
// CopySource strips the suffix before looking at the item.
constexpr std::string_view kContentsSuffix = "/*";

// The last component of a path.
std::string LastName(const std::string& path) {
    // Example: "/sites/A/ini" gives "ini". A path with no '/' is returned whole, and a path ending
    // in '/' gives an empty name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The operation whose worker runs now; only the thread that runs operations sets and reads it.
const clsSHFileOperation* running = nullptr;

// The paths of a list, joined for a message.
std::string JoinPaths(const std::vector<std::string>& paths) {
    std::string joined;
    // The separator goes only before paths after the first, because `joined` is still empty for
    // the first one. Example: {"a", "b"} gives "a、b"; an empty list gives an empty string.
    for (const std::string& path : paths) joined += (joined.empty() ? "" : "、") + path;
    return joined;
}

// 0 when folder exists or was made (with any missing folder above it), else the cause.
int EnsureFolder(const std::string& folder) {
    if (files::IsFolder(folder)) return 0;
    // A single make is tried first. Only ENOENT, meaning a folder above is missing, falls back to
    // making the whole chain. A failed chain is reported as ENOENT because the chain call gives no
    // error number. An empty name skips the chain and returns the first error.
    const int error = files::MakeFolderError(folder);
    if (error == ENOENT && !folder.empty()) return files::MakeFolderChain(folder) ? 0 : ENOENT;
    return error;
}

}  // namespace

// An error of 0 gives an empty string, so a caller can append the result unconditionally, as the
// DestinationFolder message does. A number not listed gets its value and the strerror text.
std::string DescribeFileError(int error) {
    switch (error) {
        case 0:
            return {};
        case EEXIST:
            return "同じ名前のファイルまたはフォルダが既に存在します。";
        case EACCES:
        case EPERM:
            return "アクセスが拒否されました。";
        case ENOENT:
            return "途中のフォルダが存在しません。";
        case ENOTDIR:
            return "途中にフォルダでないものがあります。";
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空き容量が不足しています。";
        case EROFS:
            return "読み取り専用のファイルシステムです。";
        case ENAMETOOLONG:
            return "名前が長すぎます。";
        case EFBIG:
            return "ファイルサイズの上限を超えます。";
        case ELOOP:
            return "シンボリックリンクです。";
        case EISDIR:
            return "フォルダです。";
        case ENXIO:
            return "通常のファイルではありません（FIFO、デバイスなど）。";
        default:
            return "システムエラー " + std::to_string(error) + "（" + std::strerror(error) + "）";
    }
}

// Only DestinationFolder uses `error`; every other reason ignores it. The return after the switch
// covers a value outside the enumerators.
std::string DescribeFailure(FileOperationFailure failure, int error) {
    switch (failure) {
        case FileOperationFailure::None:
            return {};
        case FileOperationFailure::NotStarted:
            return "作業スレッドを開始できませんでした。";
        case FileOperationFailure::UnknownFunction:
            return "不明なファイル操作です。";
        case FileOperationFailure::SourceMissing:
            return "対象のファイルまたはフォルダが存在しません。";
        case FileOperationFailure::DestinationFolder:
            return "コピー先のフォルダを作成できません。\n" + DescribeFileError(error);
        case FileOperationFailure::CopyIncomplete:
            return "コピーできなかったファイルまたはフォルダがあります。";
        case FileOperationFailure::TrashFailed:
            return "ごみ箱（" + files::TrashFolder() + "）へ移動できませんでした。";
    }
    return {};
}

bool clsSHFileOperation::Run(int function, std::vector<std::string> source,
                             std::vector<std::string> destination, const Waiter& wait) {
    // The flags are always ShellOperationFlags, whatever the caller wants.
    Operation = {function, std::move(source), std::move(destination), ShellOperationFlags};
    // Result moves from -1 to 0 and the failure fields are cleared, so the outcome reflects only
    // this run.
    Result = 0;
    failure_ = FileOperationFailure::None;
    error_ = 0;
    // The lambda captures `this`; the object outlives the worker because Run joins it below before
    // returning.
    if (!worker_.Start([this] { return OperationThread(); })) {
        // Nothing would ever finish: fail at once instead of waiting for ever.
        Fail(FileOperationFailure::NotStarted);
        return false;
    }
    // The previous running operation is saved and restored afterwards. A Run nested inside the
    // waiter therefore leaves the outer operation described again once it returns.
    const clsSHFileOperation* outer = std::exchange(running, this);
    // A null waiter goes straight to the blocking join.
    if (wait) wait([this] { return worker_.Done(); });
    worker_.Wait();  // at once after a proper wait; a waiter that gave up early still blocks here
    running = outer;
    return Result == 0;
}

// Reads the operation through `running`, so it describes only what a Run is waiting for now. Any
// function code other than kFoCopy gets the deletion text.
std::string clsSHFileOperation::DescribeAbandoned() {
    if (running == nullptr) return {};
    const OperationRecord& operation = running->Operation;
    if (operation.Function == kFoCopy) {
        return "終了要求を受けたため、実行中のコピー(" + JoinPaths(operation.Source) + " から " +
               JoinPaths(operation.Destination) +
               " へ)を中断しました。コピー先には途中までコピーされたファイルとフォルダが残ります。";
    }
    return "終了要求を受けたため、実行中の削除(" + JoinPaths(operation.Source) +
           ")を中断しました。ごみ箱へ移動されていないものは元の場所に残ります。";
}

bool clsSHFileOperation::OperationThread() {
    if (Operation.Function == kFoCopy) {
        // Only the first destination is used. An empty destination list gives an empty folder
        // name, which is passed on as is.
        const std::string destination =
            Operation.Destination.empty() ? std::string() : Operation.Destination.front();
        // Every source is tried even after an earlier one failed; Result stays 1 once any Fail has
        // run.
        for (const std::string& source : Operation.Source) CopySource(source, destination);
    } else if (Operation.Function == kFoDelete) {
        for (const std::string& source : Operation.Source) DeleteSource(source);
    } else {
        Fail(FileOperationFailure::UnknownFunction);
    }
    return Result == 0;
}

void clsSHFileOperation::Fail(FileOperationFailure failure, int error) {
    if (failure_ == FileOperationFailure::None) {  // the first failure tells the reason
        failure_ = failure;
        error_ = error;
    }
    Result = 1;
}

void clsSHFileOperation::CopySource(const std::string& source, const std::string& destination) {
    const bool contents = source.ends_with(kContentsSuffix);
    const std::string item =
        contents ? source.substr(0, source.size() - kContentsSuffix.size()) : source;
    const files::Kind kind = files::GetKind(item);
    // A contents source must be a folder; a file written with the suffix counts as missing.
    if (kind == files::Kind::Missing || (contents && kind != files::Kind::Folder)) {
        Fail(FileOperationFailure::SourceMissing);
        return;
    }
    // The destination is checked, and made if needed, once per source. A failure here skips only
    // this source.
    if (const int error = EnsureFolder(destination); error != 0) {
        Fail(FileOperationFailure::DestinationFolder, error);
        return;
    }
    bool copied = false;
    // Contents go straight into the destination. A folder or file goes into destination/its own
    // name: folder "/sites/A" with destination "/sites/B" lands in "/sites/B/A".
    if (contents) {
        copied = files::CopyFolderContents(item, destination);
    } else if (kind == files::Kind::Folder) {
        copied = files::CopyFolderContents(item, destination + "/" + LastName(item));
    } else {
        copied = files::CopyFile(item, destination + "/" + LastName(item));
    }
    if (!copied) Fail(FileOperationFailure::CopyIncomplete);
}

void clsSHFileOperation::DeleteSource(const std::string& source) {
    // A missing source fails as SourceMissing without the trash being tried.
    if (!files::Exists(source)) {
        Fail(FileOperationFailure::SourceMissing);
    } else if (!files::MoveToTrash(source)) {
        Fail(FileOperationFailure::TrashFailed);
    }
}

}  // namespace console::site
