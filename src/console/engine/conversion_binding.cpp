#include "console/engine/conversion_binding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/dynamic_library.h"
#include "platform/files.h"

namespace console {

ValueToTextFunction UserValueToTextEntry = nullptr;
GetDLLVersionFunction UserVersionEntry = nullptr;
ValueToTextFunction SysValueToTextEntry = nullptr;
GetDLLVersionFunction SysVersionEntry = nullptr;

namespace {

// One library's entries once it is loaded.
struct LibraryEntries {
    ValueToTextFunction conversion = nullptr;
    GetDLLVersionFunction version = nullptr;
};

// Loads a library for good: the handle is dropped without unloading, since
// the entries taken from it are used until the process ends.
std::optional<LibraryEntries> LoadLibrary(const std::string& pathOrName,
                                          const char* conversionExport, const char* versionExport) {
    platform::DynamicLibrary library;
    if (!library.Load(pathOrName)) return std::nullopt;
    LibraryEntries entries;
    entries.conversion = reinterpret_cast<ValueToTextFunction>(library.Symbol(conversionExport));
    entries.version = reinterpret_cast<GetDLLVersionFunction>(library.Symbol(versionExport));
    return entries;
}

// The version text of a library whose version entry answers VersionAnswer;
// nothing when the entry is missing or answers anything else.
std::optional<std::string> AcceptedVersionText(GetDLLVersionFunction versionEntry) {
    if (versionEntry == nullptr) return std::nullopt;
    char buffer[kVersionBufferSize] = {};
    if (versionEntry(buffer) != valuetext::VersionAnswer) return std::nullopt;
    // A text that fills the buffer without a terminating zero ends with it.
    return std::string(buffer, ::strnlen(buffer, sizeof buffer));
}

std::string VersionSuffix(const std::optional<std::string>& versionText) {
    return versionText ? "  [ " + *versionText + " ]" : std::string(kVersionUnknownSuffix);
}

// Only an absolute site folder is searched for its own copy: an empty folder
// (a failed INI load) would name a file in the root folder, and a relative
// one would depend on the current folder.
bool SiteFolderIsUsable(const std::string& siteFolder) {
    return !siteFolder.empty() && siteFolder.front() == '/';
}

std::string SiteLibraryPath(const std::string& siteFolder) {
    const bool endsWithSlash = siteFolder.back() == '/';
    return siteFolder + (endsWithSlash ? "" : "/") + kUserLibraryFileName;
}

// Binds ValueTextUSER into binding and returns the text of static 1701.
std::string BindUserLibrary(const std::string& siteFolder, ConversionLibraryBinding& binding) {
    std::string path = kUserLibraryFileName;
    std::string baseText = kUserLabelPlainName;
    if (SiteFolderIsUsable(siteFolder)) {
        std::string sitePath = SiteLibraryPath(siteFolder);
        if (platform::files::Exists(sitePath)) {
            path = std::move(sitePath);
            baseText = kUserLabelSite;
        }
    }
    const std::optional<LibraryEntries> entries =
        LoadLibrary(path, "ValueToTextUSER", "GetDLLVersionFunctionUSER");
    if (!entries) return kUserLabelUnbound;
    binding.UserVersionEntry = entries->version;
    const std::optional<std::string> versionText = AcceptedVersionText(entries->version);
    if (versionText) binding.UserValueToTextEntry = entries->conversion;
    return baseText + VersionSuffix(versionText);
}

// Binds ValueTextSYS into binding and returns its label.
std::string BindSysLibrary(ConversionLibraryBinding& binding) {
    const std::optional<LibraryEntries> entries =
        LoadLibrary(kSysLibraryFileName, "ValueToTextSYS", "GetDLLVersionFunctionSYS");
    if (!entries) return kSysLabelUnbound;
    binding.SysVersionEntry = entries->version;
    const std::optional<std::string> versionText = AcceptedVersionText(entries->version);
    if (versionText) binding.SysValueToTextEntry = entries->conversion;
    return kSysLabelPrefix + VersionSuffix(versionText);
}

}  // namespace

ConversionLibraryBinding BindConversionLibraries(const std::string& siteFolder) {
    ConversionLibraryBinding binding;
    binding.UserLibraryLabel = BindUserLibrary(siteFolder, binding);
    binding.SysLibraryLabel = BindSysLibrary(binding);
    UserValueToTextEntry = binding.UserValueToTextEntry;
    UserVersionEntry = binding.UserVersionEntry;
    SysValueToTextEntry = binding.SysValueToTextEntry;
    SysVersionEntry = binding.SysVersionEntry;
    return binding;
}

int TypeToString(int id, unsigned int value, const unsigned char* raw, std::size_t bytesLeft,
                 char* text) {
    const ValueToTextFunction entry =
        id >= valuetext::kUserFirstTypeId ? UserValueToTextEntry : SysValueToTextEntry;
    if (entry == nullptr) {
        std::snprintf(text, valuetext::kOutputSize, "%s", valuetext::kNoSuchTypeText);
        return 0;
    }
    // The interface passes no length and a number text is read until it ends,
    // so the library gets the value's bytes up to the end of the memory,
    // followed by zeros.
    unsigned char copy[kRawCopySize] = {};
    if (raw != nullptr) std::memcpy(copy, raw, std::min(bytesLeft, sizeof copy));
    return entry(id, value, copy, text);
}

}  // namespace console
