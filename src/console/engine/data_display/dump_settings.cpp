/*
 * Turns the file and memory dump dialogs' text fields into settings and back, and checks them
 * before a dump runs. PrepareFileDump builds a file request whose dump size is the whole file,
 * FormatFileDumpFields fills the dialog, CheckFileDump reads the fields back and returns the first
 * rule broken, and FileDumpParametersOf passes the checked values on. Memory dumps take the same
 * path through InitialMemoryDumpSettings, FormatMemoryDumpFields and CheckMemoryDump, which
 * dump_lists reruns at a memory's present size. The checks store each value as they read it, so a
 * refusal leaves the settings partly updated.
 */
#include "console/engine/data_display/dump_settings.h"

#include <cinttypes>

#include "platform/files.h"
#include "platform/numbers.h"
#include "service/launchers.h"
#include "service/user_interface.h"

namespace console {
namespace {

// Fields are read with base 0, so hexadecimal needs "0x"; only the parsed value is taken from the
// parser's result.
std::uint64_t Read64(const std::string& text) { return platform::ParseUnsigned64(text, 0).value; }
std::uint32_t Read32(const std::string& text) { return platform::ParseUnsigned32(text, 0).value; }

std::string Show64(std::uint64_t value, bool hex) {
    return hex ? platform::FormatHex64(value, 1) : platform::FormatUnsignedDecimal64(value);
}

std::string Show32(std::uint32_t value, bool hex) {
    // Decimal values are padded to ten columns, the width of 4294967295; hexadecimal ones take
    // eight digits after "0x".
    return platform::Format(hex ? "0x%08X" : "%10u", value);
}

std::string RecordSizeOutOfRange() {
    return platform::Format("レコードサイズは1～%u (byte)の範囲で指定してください。",
                            kLargestDumpRecord);
}

bool RecordSizeAccepted(std::uint32_t recordSize) {
    return recordSize >= 1 && recordSize <= kLargestDumpRecord;
}

// The checks of the record modes, after the start position has passed its own.
std::string CheckRecordFields(const FileDumpFields& fields, FileDumpSettings& settings) {
    if (fields.RecordSize.empty()) return "レコードサイズを指定してください。";
    if (fields.FileDumpSize.empty()) return "ファイルダンプサイズを指定してください。";
    settings.RecordSize = Read32(fields.RecordSize);
    // This cannot wrap, because CheckFileDump has already refused a start at or past the file
    // size, so rest is at least 1: a 1000-byte file dumped from 900 gives a rest of 100.
    const std::uint64_t rest = settings.FileSize - settings.StartPosition;
    if (settings.RecordSize > rest) {
        return "ファイルダンプ開始位置＋レコードサイズがファイルサイズを超えています。";
    }
    if (settings.RecordSize > settings.FileDumpSize) {
        return "レコードサイズはファイルダンプサイズより小さい値を指定してください。";
    }
    if (settings.FileDumpSize > rest) {
        return "ファイルダンプサイズはファイルサイズ－ファイルダンプ開始位置より小さい値を"
               "指定してください。";
    }
    if (!RecordSizeAccepted(settings.RecordSize)) return RecordSizeOutOfRange();
    // Plain record dumps stop here; only the within-records mode reads and checks the two
    // in-record fields.
    if (settings.DumpMode != kDumpWithinRecords) return {};
    if (fields.RecordDumpStart.empty()) return "レコード内ダンプ開始位置を指定してください。";
    settings.RecordDumpStart = Read32(fields.RecordDumpStart);
    if (fields.RecordDumpSize.empty()) return "レコードダンプサイズを指定してください。";
    settings.RecordDumpSize = Read32(fields.RecordDumpSize);
    // The sum is taken in 64 bits so that a huge start cannot wrap. With a record of 100, start 90
    // and size 20 give 110 and are refused, while start 80 and size 20 pass.
    if (std::uint64_t{settings.RecordDumpStart} + settings.RecordDumpSize > settings.RecordSize) {
        return "レコード内ダンプ開始位置＋レコードダンプサイズがレコードサイズを超えています。";
    }
    return {};
}

}  // namespace

// A new dialog dumps the whole file from position 0; the record fields keep their defaults.
FileDumpSettings InitialFileDumpSettings(std::uint64_t fileSize) {
    FileDumpSettings settings;
    settings.FileSize = fileSize;
    settings.FileDumpSize = fileSize;
    return settings;
}

FileDumpFields FormatFileDumpFields(const FileDumpSettings& settings) {
    const bool hex = settings.HexDisplay;
    return {Show64(settings.FileSize, hex),      Show64(settings.StartPosition, hex),
            Show64(settings.FileDumpSize, hex),  Show32(settings.StartRecord, hex),
            Show32(settings.RecordSize, hex),    Show32(settings.RecordDumpStart, hex),
            Show32(settings.RecordDumpSize, hex)};
}

void ReadFileDumpFields(const FileDumpFields& fields, FileDumpSettings& settings) {
    settings.FileSize = Read64(fields.FileSize);
    settings.StartPosition = Read64(fields.StartPosition);
    settings.FileDumpSize = Read64(fields.FileDumpSize);
    settings.StartRecord = Read32(fields.StartRecord);
    settings.RecordSize = Read32(fields.RecordSize);
    settings.RecordDumpStart = Read32(fields.RecordDumpStart);
    settings.RecordDumpSize = Read32(fields.RecordDumpSize);
}

// The first two flags enable the record fields in both record modes, the last two only in the
// within-records mode; any other mode enables none.
FileDumpEnables FileDumpFieldsEnabled(int mode) {
    const bool records = mode == kRecordDump || mode == kDumpWithinRecords;
    const bool within = mode == kDumpWithinRecords;
    return {records, records, within, within};
}

std::string CheckFileDump(const FileDumpFields& fields, FileDumpSettings& settings) {
    // The file size is taken from its field as the dialog shows it, not from the request.
    settings.FileSize = Read64(fields.FileSize);
    if (fields.StartPosition.empty()) return "ファイルダンプ開始位置を指定してください。";
    settings.StartPosition = Read64(fields.StartPosition);
    // This check comes before every subtraction from the file size, here and in CheckRecordFields,
    // so none of them wraps.
    if (settings.StartPosition >= settings.FileSize) {
        return "ファイルダンプ開始位置指定に誤りがあります。";
    }
    settings.FileDumpSize = Read64(fields.FileDumpSize);
    settings.StartRecord = Read32(fields.StartRecord);
    // The record modes leave the rest of the checks to CheckRecordFields; the dump size and start
    // record are read first, so both paths have them.
    if (settings.DumpMode != kDumpWithinFile) return CheckRecordFields(fields, settings);
    if (fields.FileDumpSize.empty()) return "ファイルダンプサイズを指定してください。";
    if (settings.FileDumpSize > settings.FileSize - settings.StartPosition) {
        return platform::Format(
            "ファイルダンプ開始位置＋ファイルダンプサイズがファイルサイズを超えています。\n"
            "ファイルサイズ：%" PRIu64 " (byte)\nファイルダンプ開始位置：%" PRIu64
            " (byte)\nファイルダンプサイズ：%" PRIu64 " (byte)",
            settings.FileSize, settings.StartPosition, settings.FileDumpSize);
    }
    return {};
}

FileDumpParameters FileDumpParametersOf(const FileDumpSettings& settings,
                                        const std::string& inputPath,
                                        const std::string& outputPath) {
    FileDumpParameters parameters;
    parameters.DumpMode = settings.DumpMode;
    parameters.InputPath = inputPath;
    parameters.OutputPath = outputPath;
    parameters.StartPosition = settings.StartPosition;
    parameters.FileDumpSize = settings.FileDumpSize;
    parameters.StartRecord = settings.StartRecord;
    parameters.RecordSize = settings.RecordSize;
    parameters.RecordDumpStart = settings.RecordDumpStart;
    parameters.RecordDumpSize = settings.RecordDumpSize;
    return parameters;
}

Checked<FileDumpRequest> PrepareFileDump(const std::string& folder, const std::string& listedName) {
    if (listedName.empty()) return {"ファイルを選択してください。", std::nullopt};
    // Names of four characters or fewer, and paths that do not exist, return a default result
    // without the message an empty name gets.
    if (listedName.size() <= 4) return {};
    const std::string path = folder + "/" + listedName;
    if (!platform::files::Exists(path)) return {};
    const platform::files::Info info = platform::files::GetInfo(path);
    // An existing path that is not a regular file, such as a folder, is refused.
    if (info.kind != platform::files::Kind::File) {
        return {"指定ファイルが存在しません。", std::nullopt};
    }
    FileDumpRequest request;
    request.Caption = "バイナリダンプ指定表示";
    request.FileNameText = listedName;
    request.InputPath = path;
    // The dump is written beside the input, its name with "_bin.txt" appended: "a.dat" gives
    // "a.dat_bin.txt".
    request.OutputPath = path + "_bin.txt";
    request.Settings = InitialFileDumpSettings(info.size);
    return {{}, std::move(request)};
}

void ShowFileDumpOutput(const std::string& outputPath) {
    if (!service::FileExists(outputPath)) {
        service::Ui().ShowMessage("ファイルが作成できませんでした。",
                                  service::MessageIcon::Exclamation);
        return;
    }
    service::OpenIfExists(outputPath);
}

MemoryDumpSettings InitialMemoryDumpSettings(std::uint32_t startOffset, std::uint32_t memorySize) {
    MemoryDumpSettings settings;
    settings.StartOffset = startOffset;
    settings.MemorySize = memorySize;
    settings.DumpSize = memorySize;
    settings.RecordSize = memorySize;
    return settings;
}

// Lowercase hexadecimal with "0x" reads back unchanged through Read32, which lets dump_lists
// recheck saved settings from these texts.
MemoryDumpFields FormatMemoryDumpFields(const MemoryDumpSettings& settings) {
    return {platform::Format("0x%08x", settings.StartOffset),
            platform::Format("0x%08x", settings.RecordSize),
            platform::Format("0x%08x", settings.DumpSize)};
}

std::string CheckMemoryDump(const MemoryDumpFields& fields, MemoryDumpSettings& settings) {
    if (fields.StartOffset.empty()) return "相対アドレスを指定してください。";
    settings.StartOffset = Read32(fields.StartOffset);
    const std::uint32_t size = settings.MemorySize;
    const std::uint32_t start = settings.StartOffset;
    if (!settings.RecordMode) {
        if (fields.DumpSize.empty()) return "ダンプサイズを指定してください。";
        settings.DumpSize = Read32(fields.DumpSize);
        // The sum is taken in 64 bits, so start 0xFFFFFFF0 with size 0x20 is refused rather than
        // wrapping to 0x10.
        if (std::uint64_t{start} + settings.DumpSize > size) {
            return platform::Format(
                "ダンプ開始位置＋ダンプサイズが共有メモリサイズを超えています。\n"
                "共有メモリサイズ：%u (byte)\nダンプ開始位置：%u (byte)\nダンプサイズ：%u (byte)",
                size, start, settings.DumpSize);
        }
        return {};
    }
    if (fields.RecordSize.empty()) return "レコードサイズを指定してください。";
    if (fields.DumpSize.empty()) return "ダンプサイズを指定してください。";
    settings.DumpSize = Read32(fields.DumpSize);
    settings.RecordSize = Read32(fields.RecordSize);
    // What lies after the start; negative for a start beyond the memory.
    const std::int64_t rest = std::int64_t{size} - start;
    // RecordSize widens to 64 bits for this compare, so a negative rest refuses every record size:
    // memory 100 with start 120 gives a rest of -20. At a start equal to the size, rest 0 lets
    // only record size 0 pass here, and RecordSizeAccepted then refuses it.
    if (settings.RecordSize > rest) {
        return platform::Format(
            "ダンプ開始位置＋レコードサイズが共有メモリサイズを超えています。\n"
            "共有メモリサイズ：%u (byte)\nダンプ開始位置：%u (byte)\nレコードサイズ：%u (byte)",
            size, start, settings.RecordSize);
    }
    if (settings.RecordSize > settings.DumpSize) {
        return "レコードサイズはダンプサイズより小さい値を指定してください。";
    }
    // For example, memory 0x100, start 0x80, record 0x20 and dump 0x90 give a rest of 0x80; the
    // record checks pass, but the dump size exceeds the rest and is refused.
    if (settings.DumpSize > rest) {
        return platform::Format(
            "ダンプサイズは共有メモリサイズ－相対アドレスより小さい値を指定してください。\n"
            "共有メモリサイズ：%u (byte)\n相対アドレス：%u (byte)\nダンプサイズ：%u (byte)",
            size, start, settings.DumpSize);
    }
    if (!RecordSizeAccepted(settings.RecordSize)) return RecordSizeOutOfRange();
    return {};
}

}  // namespace console
