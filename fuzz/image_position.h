#pragma once
// Where the readers of a management file look for its data, by the naming rule as the image
// files' format states it, apart from the code that applies it: a path ending in "-NNNNNNNN-BP.mng"
// (kind 1) or "-NNNNNNNN-RP.mng" (kind 2) gives the position, its eight characters read as "%d"
// reads them (1 when they hold no number; record 0 counts as 1).

#include <cstdint>
#include <cstdio>
#include <string>

#include "service/image_file.h"

namespace fuzz {

inline std::uint64_t ExpectedImagePosition(const std::string& path,
                                           const service::ImageRecord& record) {
    service::ImageRecord where = record;
    const bool byteName =
        path.size() >= 16 && path.ends_with("-BP.mng") && path[path.size() - 16] == '-';
    const bool recordName =
        path.size() >= 16 && path.ends_with("-RP.mng") && path[path.size() - 16] == '-';
    if ((byteName && record.PositionKind == 1) || (recordName && record.PositionKind == 2)) {
        const std::string digits = path.substr(path.size() - 15, 8);
        int number = 1;
        if (std::sscanf(digits.c_str(), "%d", &number) != 1) number = 1;
        if (byteName) where.BytePosition = static_cast<std::uint32_t>(number);
        if (recordName) where.RecordNumber = number == 0 ? 1 : static_cast<std::uint32_t>(number);
    }
    if (where.PositionKind == 1) return where.BytePosition;
    if (where.PositionKind != 2) return 0;
    const std::uint64_t index = where.RecordNumber == 0 ? 0 : where.RecordNumber - 1;
    return where.HeaderSize + index * where.RecordSize;
}

}  // namespace fuzz
