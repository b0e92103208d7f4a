#include "console/engine/data_display/dump_lists.h"

#include <cerrno>
#include <cinttypes>

#include "console/engine/site/shell_file_operation.h"
#include "platform/memory_guard.h"
#include "platform/numbers.h"
#include "service/file_write_messages.h"
#include "service/launchers.h"
#include "service/user_interface.h"

namespace console {
namespace {

std::string LogFolder(const std::string& siteFolder) { return siteFolder + "/log"; }

void Show(const char* text) { service::Ui().ShowMessage(text, service::MessageIcon::Exclamation); }

// The refusal to open the dump list, with its path and why on a second line (errno tells it).
void ShowListNotOpened(const char* text) {
    const int failure = errno;
    Show(platform::Format("%s\n(%s) %s", text, GetDumpListPath().c_str(),
                          site::DescribeFileError(failure).c_str())
             .c_str());
}

std::string ModeLine(const MemoryDumpSettings& settings, const platform::LocalDateTime& now) {
    const std::string stamp =
        platform::Format("%02d/%02d/%02d %02d:%02d:%02d  ", now.year - 2000, now.month, now.day,
                         now.hour, now.minute, now.second);
    if (settings.RecordMode) {
        return platform::Format("【レコードサイズ指定:0x%08X , 0x%08X , 0x%08X】  %s",
                                settings.StartOffset, settings.RecordSize, settings.DumpSize,
                                stamp.c_str());
    }
    return platform::Format("【ダンプサイズ指定:0x%08X , 0x%08X】  %s", settings.StartOffset,
                            settings.DumpSize, stamp.c_str());
}

// The settings' refusal for a memory of `memorySize` bytes (a target may have shrunk it since the
// dialog checked them), or empty.
std::string RefusalAtSize(const MemoryDumpSettings& settings, std::uint32_t memorySize) {
    MemoryDumpSettings present = settings;
    present.MemorySize = memorySize;
    return CheckMemoryDump(FormatMemoryDumpFields(present), present);
}

}  // namespace

bool WriteMemoryDumpList(const std::string& siteFolder, const std::string& sourceName,
                         std::span<const std::uint8_t> view, const MemoryDumpSettings& settings,
                         const platform::LocalDateTime& now) {
    const platform::MemoryWatch watch(view.data());
    const auto usable = static_cast<std::uint32_t>(watch.Usable(view.data(), view.size()));
    if (const std::string refusal = RefusalAtSize(settings, usable); !refusal.empty()) {
        Show(refusal.c_str());
        return false;
    }
    SetBinaryDumpListPath(LogFolder(siteFolder));
    if (!OpenDumpListFile()) {
        ShowListNotOpened("編集中のバイナリダンプリストファイルを閉じてから再度実行してください。");
        return false;
    }
    const std::string address =
        platform::FormatAddress(reinterpret_cast<std::uintptr_t>(view.data()));
    // The first failed write ends the dump; the list then keeps its old contents.
    const bool written =
        WriteDumpText("***** 共有メモリ名称:%-32s M.Addr:%s M.Size:0x%08zX  %s \n\n",
                      sourceName.c_str(), address.c_str(), view.size(),
                      ModeLine(settings, now).c_str()) &&
        WriteDumpText("%s", kMemoryDumpRuler) &&
        DumpMemory(settings.RecordMode, view.first(usable), settings.StartOffset,
                   settings.RecordSize, settings.DumpSize) &&
        WriteDumpText("%s", kMemoryDumpRuler);
    const bool closed = CloseDumpOutput() && written;
    if (watch.Cut()) {
        // A target cut the memory while it was dumped: the list keeps none of its bytes, and the
        // dump is refused as for a memory that small.
        if (OpenDumpListFile()) CloseDumpOutput();
        const auto presentSize = static_cast<std::uint32_t>(
            platform::MemoryWatch(view.data()).Usable(view.data(), view.size()));
        std::string refusal = RefusalAtSize(settings, presentSize);
        if (refusal.empty()) refusal = RefusalAtSize(settings, 0);
        if (!refusal.empty()) Show(refusal.c_str());
        return false;
    }
    if (!closed) service::ShowNotWritten(GetDumpListPath());
    return closed;
}

void ShowMemoryDumpList(const std::string& textViewer) {
    const std::string path = GetDumpListPath();
    if (service::FileExists(path)) service::RunCommand({textViewer, path});
}

bool OpenRowDumpList(const std::string& siteFolder) {
    SetDumpListCsvPath(LogFolder(siteFolder));
    if (!OpenDumpListFile()) {
        ShowListNotOpened("編集中のダンプリストファイルを閉じてから再度実行してください。");
        return false;
    }
    return true;
}

bool ShowRowDumpList() {
    if (!CloseDumpOutput()) {
        service::ShowNotWritten(GetDumpListPath());
        return false;
    }
    service::OpenWorkbook(GetDumpListPath());
    return true;
}

}  // namespace console
