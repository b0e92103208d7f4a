#pragma once
// Names and positions of images: which management file belongs to a listed
// data file, the pair of names a typed image name gives, the position typed
// into the load dialog, and the texts that describe where an image lies in
// its data file.

#include <cstdint>
#include <optional>
#include <string>

#include "service/image_file.h"

namespace console {

inline constexpr const char* kImageFilePattern = "*.bin";

// "folder/name".
std::string ImagePath(const std::string& folder, const std::string& name);

// The site's img folder shown in the desktop's file manager (the "サイト"
// buttons). A missing folder is reported instead of opening nothing.
void ShowSiteImageFolder(const std::string& siteFolder);

// The management file of a listed data file: the name without its last four
// characters, plus ".mng"; none for a name of fewer than five characters.
std::optional<std::string> ManagementNameOf(const std::string& listedName);
// The data file of a management file: the name without its last four
// characters, plus ".bin".
std::string DataNameOf(const std::string& managementName);

struct ImageFileNames {
    std::string DataName;
    std::string ManagementName;
};
// The names a typed image name gives: a name ending in ".bin" (in any case)
// is the data name itself; any other name gets ".bin" and ".mng" appended.
// The case the user typed stays.
ImageFileNames SaveFileNames(const std::string& typedName);

// The position typed into the load dialog: signed, base 0; a text without
// digits (such as "－－") is 0.
std::int64_t ReadTypedPosition(const std::string& text);
// Stores a typed position into the record by its kind: the byte position for
// kind 1, the record number for kind 2. Returns the refusal message, or empty
// when the record took the position.
std::string ApplyPosition(std::int64_t position, service::ImageRecord& record);

// The load dialog's texts of the position group for a record.
struct PositionModeTexts {
    std::optional<std::string> PositionLabel;  // caption of the position edit; none: unchanged
    std::string Mode;
    std::string HeaderSize;
    std::string RecordSize;
    std::string Position;
};
PositionModeTexts DescribePositionMode(const service::ImageRecord& record);

// How the main window shows the position of the image last loaded into a memory.
struct LoadedPositionTexts {
    std::string Mode;
    std::string Decimal;
    std::string Hex;
    // The form for the main window's radix (16: hexadecimal, else decimal).
    const std::string& ForRadix(int radix) const { return radix == 16 ? Hex : Decimal; }
};
LoadedPositionTexts DescribeLoadedPosition(const service::ImageRecord& record);

}  // namespace console
