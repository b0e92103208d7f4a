#pragma once
// The "image" descriptions of the site-file writer: one [image] section that gives a management
// record and the bytes of its data file (hex Data lines or a DataFromFile, then Fill bytes up to
// the end of the range at its position in the data file).

#include <cstdint>
#include <string>
#include <string_view>

#include "description_parser.h"
#include "service/image_file.h"

namespace shmdef {

// The largest data file the image command writes; a bigger one is a slip in a number.
inline constexpr std::uint64_t kMaxDataFileSize = 256u << 20;

struct ImageDescription {
    service::ImageRecord record;  // MaskPattern ZORVEKImage_ptn unless given
    std::string data;             // the bytes of the Data lines
    std::string dataFromFile;     // a path, exactly as given (no CP932 conversion)
    std::uint32_t fill = 0;
    int headingLine = 0;  // the line of [image]
    KeyLines keyLines;    // the line of each key given
};

// Reads an "image" description ([image] exactly once); throws InputError with the line it names
// set (the line of the key at fault where a key is).
ImageDescription ParseImageDescription(std::string_view text);

// The path of the data file written beside managementPath: DataFileName (CP932, made the name
// the console opens) in its folder, else the management file's name with ".bin" for ".mng".
// Paths are the system's bytes, as given.
std::string ImageDataPath(const std::string& managementPath, const service::ImageRecord& record);

// Checks the description against the management file's path and gives the data file's
// contents: the Data bytes or those of DataFromFile (relative to the description's folder), then
// Fill bytes up to the end of the range at the position where readers of managementPath look for
// it. Throws InputError naming the key at fault and its line.
std::string ImageData(const ImageDescription& description, const std::string& inputPath,
                      const std::string& managementPath);

}  // namespace shmdef
