// The interface shared by the two conversion libraries (ValueTextSYS.so,
// ValueTextUSER.so) and the console that loads them at run time.
#pragma once

#include <cstdint>

#define VALUETEXT_EXPORT __attribute__((visibility("default")))

namespace valuetext {

// The answer both version entries return; the console uses a library only
// when its version entry returns exactly this value.
inline constexpr std::uint32_t VersionAnswer = 0x56540104u;

// Every text written into a caller's buffer, the terminating zero included,
// fits into this many bytes; callers pass at least this much.
inline constexpr int kOutputSize = 1024;

// Number texts are read from the raw bytes through a copy of at most this
// many bytes: the console hands a zero-padded copy at least this long.
inline constexpr int kRawTextBound = 1024;

// Slots per library table: ValueTextSYS serves ids 0-499, ValueTextUSER 500-999.
inline constexpr int kFormatterSlots = 500;
inline constexpr int kUserFirstTypeId = 500;

// Written for a type id that has no formatter.
inline constexpr char kNoSuchTypeText[] = "*** タイプ無 ***";

// One formatter of ValueTextSYS: the scalar value, the field's raw bytes and
// the output buffer (kOutputSize bytes).
using ValueFormatterSYS = int (*)(unsigned int value, const unsigned char* raw, char* out);

// One formatter of ValueTextUSER: the field's raw bytes and the output buffer.
using ValueFormatterUSER = int (*)(const unsigned char* raw, char* out);

}  // namespace valuetext

// The exports, looked up by name after loading.
extern "C" {
VALUETEXT_EXPORT int ValueToTextSYS(int typeId, unsigned int value, const unsigned char* raw,
                                    char* out);
VALUETEXT_EXPORT std::uint32_t GetDLLVersionFunctionSYS(char* buffer);
VALUETEXT_EXPORT int ValueToTextUSER(int typeId, unsigned int value, const unsigned char* raw,
                                     char* out);
VALUETEXT_EXPORT std::uint32_t GetDLLVersionFunctionUSER(char* buffer);
}

// Function types of the exports, for the loader's dlsym results.
using ValueToTextFunction = int (*)(int typeId, unsigned int value, const unsigned char* raw,
                                    char* out);
using GetDLLVersionFunction = std::uint32_t (*)(char* buffer);
