/*
 * Reads an "[image]" description and builds the bytes of its data file. ParseImageDescription runs
 * one DescriptionParser section whose keys fill an ImageRecord, plus the inline Data bytes, the
 * fill byte and a DataFromFile path. Its finish step copies the heading and key lines into the
 * description, so the later ImageData checks can still name the line at fault. ImageData takes the
 * given bytes, either inline or read from a file, checks them against kMaxDataFileSize, and pads
 * them with the fill byte up to the end of the record's range.
 */
#include "image_description.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/text_file.h"

namespace shmdef {
namespace {

// Appends the hex bytes of one Data line ("01 0a FF") to data.
void AppendHexBytes(std::string_view value, std::string& data) {
    // Tokens are split on spaces and tabs, so runs of blanks and an empty value add nothing.
    std::size_t at = 0;
    while ((at = value.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = std::min(value.find_first_of(" \t", at), value.size());
        const std::string_view token = value.substr(at, end - at);
        std::optional<std::uint64_t> byte;
        // A token of 1 or 2 characters is read as "0x" plus the token, so "0a" gives 10. A longer
        // token such as "100" leaves byte empty and is refused below.
        if (token.size() <= 2) {
            byte = ParseUnsigned("0x" + std::string(token), 0xFF);
        }
        if (!byte) {
            throw InputError{"'" + std::string(token) + "' is no hex byte"};
        }
        data.push_back(static_cast<char>(*byte));
        at = end;
    }
}

SectionKeys ImageKeys(ImageDescription& d) {
    service::ImageRecord& r = d.record;
    SectionKeys keys;
    using Layout = service::ImageRecordLayout;
    keys.Text("MemoryName", r.MemoryName, Layout::kMemoryNameSize);
    keys.Number("MemorySize", r.MemorySize);
    keys.Number("RelativeAddress", r.RelativeAddress);
    keys.Number("RangeSize", r.RangeSize);
    keys.Number("PositionKind", r.PositionKind);
    keys.Number("HeaderSize", r.HeaderSize);
    keys.Number("RecordSize", r.RecordSize);
    keys.Number("RecordNumber", r.RecordNumber);
    keys.Text("MaskPattern", r.MaskPattern, Layout::kMaskPatternSize);
    keys.Text("DataFileName", r.DataFileName, Layout::kDataFileNameSize);
    keys.Path("DataFromFile", d.dataFromFile);
    // Unlike the number keys, which stop at 32 bits, BytePosition takes the whole unsigned 64-bit
    // range.
    keys.others["BytePosition"] = [&r](std::string_view value) {
        std::optional<std::uint64_t> parsed = ParseUnsigned(value, UINT64_MAX);
        if (!parsed) {
            throw InputError{"'" + std::string(value) + "' is no unsigned 64-bit number"};
        }
        r.BytePosition = *parsed;
    };
    keys.others["Fill"] = [&d](std::string_view value) {
        std::optional<std::uint64_t> parsed = ParseUnsigned(value, 0xFF);
        if (!parsed) {
            throw InputError{"'" + std::string(value) + "' is no byte (0 to 255)"};
        }
        d.fill = static_cast<std::uint32_t>(*parsed);
    };
    // Data may be given on several lines; each line appends its bytes. keyLines keeps only the
    // last Data line, so a size refusal names that line.
    keys.others["Data"] = [&d](std::string_view value) { AppendHexBytes(value, d.data); };
    return keys;
}

// The folder part of path with its '/', empty for a bare name. '/' is never a CP932 trail byte,
// nor a byte of a longer UTF-8 character.
std::string FolderOf(const std::string& path) {
    // "dir/sub/a.txt" gives "dir/sub/", and "a.txt" gives "".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The line of key in the description, else that of [image].
int LineOf(const ImageDescription& d, std::string_view key) {
    const auto found = d.keyLines.find(key);
    return found == d.keyLines.end() ? d.headingLine : found->second;
}

// The bytes the description gives before the fill.
std::string GivenData(const ImageDescription& d, const std::string& inputPath) {
    // Data and DataFromFile exclude each other; with neither key the given bytes are empty and the
    // fill covers the whole range.
    if (d.dataFromFile.empty()) return d.data;
    const int line = LineOf(d, "DataFromFile");
    if (!d.data.empty()) {
        throw InputError{"Data and DataFromFile together", line};
    }
    std::string source = d.dataFromFile;
    // front() has a character to read because the empty case returned above. A relative path is
    // resolved from the description's own folder.
    if (source.front() != '/') {
        source = FolderOf(inputPath) + source;
    }
    std::optional<std::string> read =
        platform::ReadWholeFileAtSystemPath(source, kMaxDataFileSize + 1);
    if (!read) {
        throw InputError{"DataFromFile: cannot read " + source, line};
    }
    return std::move(*read);
}

std::string TooLarge(std::string_view what) {
    return std::string(what) + ": the data file would exceed " + std::to_string(kMaxDataFileSize) +
           " bytes";
}

}  // namespace

ImageDescription ParseImageDescription(std::string_view text) {
    ImageDescription description;
    // This default is set before any key is read, so a MaskPattern key overrides it.
    description.record.MaskPattern = service::kImageMaskPattern;
    bool seen = false;
    auto start = [&description, &seen] {
        if (seen) {
            throw InputError{"a second [image]"};
        }
        seen = true;
        return ImageKeys(description);
    };
    // A data file name that readers would refuse is refused at its line.
    auto finish = [&description](int headingLine, const KeyLines& keyLines) {
        // These copies outlive the parser; LineOf in ImageData reads them.
        description.headingLine = headingLine;
        description.keyLines = keyLines;
        if (!service::IsBareDataFileName(description.record.DataFileName)) {
            throw InputError{"DataFileName must be a file name without folder",
                             LineOf(description, "DataFileName")};
        }
    };
    DescriptionParser parser({{"[image]", start, finish}});
    ReadDescriptionText(text, parser);
    // Without an [image] section, finish never ran and no record was checked.
    if (!seen) {
        throw InputError{"no [image]"};
    }
    return description;
}

std::string ImageDataPath(const std::string& managementPath, const service::ImageRecord& record) {
    // With no DataFileName, the last 4 characters of the management path are replaced, so
    // "site/img.dat" gives "site/img.bin".
    if (!record.DataFileName.empty()) {
        return FolderOf(managementPath) + platform::cp932::ToSystemName(record.DataFileName);
    }
    return managementPath.substr(0, managementPath.size() - 4) + ".bin";
}

std::string ImageData(const ImageDescription& d, const std::string& inputPath,
                      const std::string& managementPath) {
    // A data file at the management file's own path would be the same file as the management file.
    if (ImageDataPath(managementPath, d.record) == managementPath) {
        throw InputError{"DataFileName names the management file itself",
                         LineOf(d, "DataFileName")};
    }
    std::string data = GivenData(d, inputPath);
    if (data.size() > kMaxDataFileSize) {
        throw InputError{TooLarge(d.dataFromFile.empty() ? "Data" : "DataFromFile"),
                         LineOf(d, d.dataFromFile.empty() ? "Data" : "DataFromFile")};
    }
    // ApplyPositionInName works on a copy, so d.record stays as parsed.
    service::ImageRecord where = d.record;
    service::ApplyPositionInName(managementPath, where);
    const std::uint64_t start = service::ImageDataOffset(where, where.BytePosition);
    const std::uint64_t end = start + d.record.RangeSize;
    // end < start catches a sum that wrapped past 64 bits.
    if (end < start || end > kMaxDataFileSize) {
        throw InputError{TooLarge("RangeSize at the data's position"), LineOf(d, "RangeSize")};
    }
    // With start 100, RangeSize 50 and 20 given bytes, the data grows to 150 bytes; bytes 20 to
    // 149 take the fill. Data already longer than end is kept whole.
    if (data.size() < end) {
        data.resize(end, static_cast<char>(d.fill));
    }
    return data;
}

}  // namespace shmdef
