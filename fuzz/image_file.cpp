// Image management records and data reads on any bytes: a record decodes, its encoding decodes
// to the same record, and a read never fills more than its destination.

#include "service/image_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

// A management file name with or without a position in it, chosen by `kind`.
std::string ManagementName(std::uint8_t kind, std::uint32_t number) {
    char digits[16];
    // The remainder keeps at most eight digits and "%08u" pads to exactly eight, so 7 becomes
    // "00000007" and 123456789 becomes "23456789".
    std::snprintf(digits, sizeof digits, "%08u", number % 100000000u);
    // Kinds 0 to 3 give the plain name, the byte-position and record-position forms, and a suffix
    // of the same shape that neither form matches.
    switch (kind % 4) {
        case 0:
            return "image.mng";
        case 1:
            return std::string("image-") + digits + "-BP.mng";
        case 2:
            return std::string("image-") + digits + "-RP.mng";
        default:
            return std::string("image-") + digits + "-XP.mng";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);
    const std::uint8_t nameKind = input.Byte();
    const std::uint32_t nameNumber = input.Uint32();
    // The conditional reads its test byte first, so a second byte is taken only when the first is
    // odd; otherwise the record size is 0.
    const std::uint32_t recordBytes = input.Byte() % 2 == 0 ? 0 : input.Byte();
    // Most positions are small, but an odd byte lets any 64-bit value through.
    const std::uint64_t bytePosition = input.Byte() % 2 == 0 ? input.Byte() : input.Uint64();
    const std::size_t destinationSize = input.Uint32() % 4096;
    const std::uint32_t maxBytes = input.Byte() % 2 == 0 ? 0 : input.Uint32();
    // Two pieces of at most 255 bytes each give up to 510 bytes, so some records are longer than
    // one byte of length can count.
    const std::string managementBytes = input.Text(255) + input.Text(255);
    const std::string_view dataBytes = input.Rest();

    const auto raw = std::span(reinterpret_cast<const std::uint8_t*>(managementBytes.data()),
                               managementBytes.size());
    const service::ImageRecord decoded = service::DecodeImageRecord(raw);
    // A raw record may decode from bytes its encoder would not write, so the check is on the
    // second decode, which must survive one more round trip unchanged.
    const service::ImageRecordBytes encoded = service::EncodeImageRecord(decoded);
    const service::ImageRecord again = service::DecodeImageRecord(encoded);
    fuzz::Require(service::DecodeImageRecord(service::EncodeImageRecord(again)) == again,
                  "an encoded record decodes to itself");
    // Results are dropped; these calls only run the checks on arbitrary decoded fields.
    service::HasImageMask(decoded);
    service::IsBareDataFileName(decoded.DataFileName);

    const std::string name = ManagementName(nameKind, nameNumber);
    const std::string managementPath = fuzz::WriteTempFile(name, managementBytes);
    const std::string dataPath = fuzz::WriteTempFile("image.bin", dataBytes);
    service::ImageRecord record;
    const service::ImageReadResult recordRead =
        service::ReadImageFile(true, managementPath, record, recordBytes);
    std::remove(managementPath.c_str());
    if (recordRead == service::ImageReadResult::Read) {
        fuzz::Require(service::IsBareDataFileName(record.DataFileName),
                      "a read record names a bare data file");
    }
    service::ApplyPositionInName(name, record);
    service::ImageDataOffset(record, bytePosition);

    // Guard bytes behind the destination show a read that overruns it.
    std::vector<std::uint8_t> buffer(destinationSize + 64, 0xA5);
    // The span covers only the destination, not the guard bytes.
    service::ReadImageFile(true, dataPath, std::span(buffer.data(), destinationSize), bytePosition,
                           record, maxBytes);
    for (std::size_t i = destinationSize; i < buffer.size(); ++i) {
        fuzz::Require(buffer[i] == 0xA5, "a data read stays inside its destination");
    }
    return 0;
}
