#pragma once
// The console's binding of the two value-to-text libraries, ValueTextUSER.so
// (type ids 500 and above) and ValueTextSYS.so (every other id), and the call
// that converts one value of a shared memory through them. Headless: no Qt.
//
// Each library is loaded once per process and never unloaded; its conversion
// entry is used only when its version entry returns valuetext::VersionAnswer.

#include <cstddef>
#include <string>

#include "ValueText/ValueTextApi.h"

namespace console {

// Name of each library file, loaded beside the program (the console's RUNPATH
// is its own folder) unless the site folder holds its own ValueTextUSER.
inline constexpr char kUserLibraryFileName[] = "ValueTextUSER.so";
inline constexpr char kSysLibraryFileName[] = "ValueTextSYS.so";

// Label texts; the blanks inside "　：　" are full-width.
inline constexpr char kUserLabelUnbound[] = "組み込みタイプ　：　---";
inline constexpr char kUserLabelPlainName[] = "組み込みタイプ　：　sys";
inline constexpr char kUserLabelSite[] = "組み込みタイプ　：　site";
inline constexpr char kSysLabelPrefix[] = "組み込みタイプ　：　sys";
inline constexpr char kSysLabelUnbound[] = "---";
inline constexpr char kVersionUnknownSuffix[] = "  [-- Version 不明 --]";

// Size of the buffer handed to a version entry.
inline constexpr std::size_t kVersionBufferSize = 1024;

// Bytes of the copy of a value handed to a conversion entry: every layout a
// formatter reads, number texts included, ends within it.
inline constexpr std::size_t kRawCopySize = valuetext::kRawTextBound;

// The process-wide entries, null until bound. A conversion entry stays null
// when its library is missing or not accepted; the version entries are used
// only while binding.
extern ValueToTextFunction UserValueToTextEntry;
extern GetDLLVersionFunction UserVersionEntry;
extern ValueToTextFunction SysValueToTextEntry;
extern GetDLLVersionFunction SysVersionEntry;

// What the binding bound, and the labels that tell the user.
struct ConversionLibraryBinding {
    // Text of the main window's static 1701: base text and suffix.
    std::string UserLibraryLabel;
    // The application's SysLibraryLabel, shown by the system-management window.
    std::string SysLibraryLabel;
    ValueToTextFunction UserValueToTextEntry = nullptr;
    GetDLLVersionFunction UserVersionEntry = nullptr;
    ValueToTextFunction SysValueToTextEntry = nullptr;
    GetDLLVersionFunction SysVersionEntry = nullptr;
};

// Loads both libraries and binds the four process-wide entries. ValueTextUSER
// comes from siteFolder (CP932, the INI model's SiteFolder) when that is an
// absolute path holding the file, else by plain name; ValueTextSYS always by
// plain name. Failures are reported only through the labels.
ConversionLibraryBinding BindConversionLibraries(const std::string& siteFolder);

// Converts one value into text (kOutputSize bytes at least) through the bound
// entry of its type id: 500 and above ValueTextUSER, any other ValueTextSYS;
// "*** タイプ無 ***" when that entry is unbound. raw points at the value's
// bytes in a memory of which bytesLeft remain from raw on; the library reads
// a zero-padded copy of them, so nothing beyond the memory is ever read.
// Returns the library's result (no caller relies on it), 0 when unbound.
int TypeToString(int id, unsigned int value, const unsigned char* raw, std::size_t bytesLeft,
                 char* text);

}  // namespace console
