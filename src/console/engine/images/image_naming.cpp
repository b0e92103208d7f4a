/*
 * Derives the file names and position texts around a shared-memory image. Each name is treated as
 * a base plus a four-character extension: a listed data file maps to its ".mng" management file
 * and back, and a typed save name gives the data and management pair. A typed load position is
 * parsed and stored in the record field that the record's position kind selects. The describe
 * functions turn a record's position kind into the dialog's and the main window's texts.
 */
#include "console/engine/images/image_naming.h"

#include <cstddef>

#include "platform/cp932.h"
#include "platform/numbers.h"
#include "service/launchers.h"
#include "service/user_interface.h"

namespace console {
namespace {

// Every extension cut here is exactly this many characters, so names are assumed to end in a dot
// and three letters.
constexpr std::size_t kExtensionSize = 4;  // ".bin", ".mng"
constexpr const char* kNoValue = "－－";

std::string WithoutExtension(const std::string& name) {
    // A name shorter than the extension yields an empty base instead of an out-of-range substring.
    return name.substr(0, name.size() >= kExtensionSize ? name.size() - kExtensionSize : 0);
}

}  // namespace

std::string ImagePath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

void ShowSiteImageFolder(const std::string& siteFolder) {
    const std::string folder = siteFolder + "/img";
    // An empty site folder would yield "/img", so it is reported as missing instead of being
    // looked up.
    if (siteFolder.empty() || !service::FileExists(folder)) {
        service::Ui().ShowMessage(
            platform::Format("フォルダが存在しません。\n(%s)", folder.c_str()),
            service::MessageIcon::Exclamation);
        return;
    }
    service::OpenIfExists(folder);
}

std::optional<std::string> ManagementNameOf(const std::string& listedName) {
    // Nothing can precede the extension here, so ".bin" gets no management file, while "a.bin"
    // gives "a.mng".
    if (listedName.size() <= kExtensionSize) return std::nullopt;
    return WithoutExtension(listedName) + ".mng";
}

std::string DataNameOf(const std::string& managementName) {
    return WithoutExtension(managementName) + ".bin";
}

ImageFileNames SaveFileNames(const std::string& typedName) {
    const bool endsInBin =
        typedName.size() >= kExtensionSize &&
        platform::cp932::EqualIgnoringAsciiCase(
            std::string_view(typedName).substr(typedName.size() - kExtensionSize), ".bin");
    // The check ignores ASCII case only, so "X.BIN" keeps its data name and pairs with "X.mng".
    if (endsInBin) return {typedName, WithoutExtension(typedName) + ".mng"};
    // "x.dat" is not a data name, so it gives "x.dat.bin" and "x.dat.mng".
    return {typedName + ".bin", typedName + ".mng"};
}

std::int64_t ReadTypedPosition(const std::string& text) {
    return platform::ParseSigned64(text, 0).value;
}

std::string ApplyPosition(std::int64_t position, service::ImageRecord& record) {
    // A refused position leaves the record unchanged.
    if (position < 0) {
        return "指定した【共有メモリイメージファイル相対位置】は正の整数ではありません。";
    }
    // For any other kind, such as the offset-zero kind, the record stays as it is and the position
    // is accepted.
    if (record.PositionKind == service::kImageBytePosition) {
        record.BytePosition = static_cast<std::uint64_t>(position);
    } else if (record.PositionKind == service::kImageRecordPosition) {
        // A record number is 32 bits wide: a larger one would silently address another record.
        if (position > static_cast<std::int64_t>(UINT32_MAX)) {
            return platform::Format(
                "指定した【共有メモリイメージファイル相対位置】(レコード番号)は%u以下の値を"
                "指定してください。",
                static_cast<unsigned>(UINT32_MAX));
        }
        record.RecordNumber = static_cast<std::uint32_t>(position);
    }
    return {};
}

PositionModeTexts DescribePositionMode(const service::ImageRecord& record) {
    if (record.PositionKind == service::kImageBytePosition) {
        return {"バイト相対位置", "バイト相対位置指定", kNoValue, kNoValue,
                platform::FormatUnsignedDecimal64(record.BytePosition)};
    }
    if (record.PositionKind == service::kImageRecordPosition) {
        return {"レコード番号", "レコード番号指定", platform::Format("%u", record.HeaderSize),
                platform::Format("%u", record.RecordSize),
                platform::Format("%u", record.RecordNumber)};
    }
    // No label leaves the edit's caption as the dialog last showed it.
    return {std::nullopt, "ファイルの先頭位置指定", kNoValue, kNoValue, kNoValue};
}

LoadedPositionTexts DescribeLoadedPosition(const service::ImageRecord& record) {
    std::uint64_t position = 0;
    if (record.PositionKind == service::kImageBytePosition) {
        position = record.BytePosition;
    } else if (record.PositionKind == service::kImageRecordPosition) {
        position = record.RecordNumber;
    } else {
        return {"ファイルの先頭位置", kNoValue, kNoValue};
    }
    // Only the byte and record kinds get here, so this choice is between those two.
    const char* mode =
        record.PositionKind == service::kImageBytePosition ? "バイト相対位置" : "レコード番号";
    return {mode, platform::FormatUnsignedDecimal64(position), platform::FormatHex64(position)};
}

}  // namespace console
