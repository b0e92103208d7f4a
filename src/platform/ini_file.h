#pragma once

// Private-profile INI files: "[section]" lines and "key=value" lines, read and
// updated the way the configuration files of this system have always been.
// Section and key names match ASCII case-insensitively; only the first matching
// section is read, and in it the first matching key;
// every text, path included, is CP932 and passes through untouched.

#include <cstddef>
#include <string>

namespace platform {

// Capacity of the read buffer the callers use: values are cut to one byte less.
inline constexpr std::size_t kProfileValueCapacity = 1024;

// Value of key in section of the file at path, blanks trimmed and one pair of enclosing quotes
// removed, cut to capacity - 1 bytes on a character boundary; the default when the file, section
// or key is missing (a present empty key gives "").
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& path,
                              std::size_t capacity = kProfileValueCapacity);

// Value of key read as an optional sign and decimal digits up to the first non-digit (no digits
// give 0); the default when the file, section or key is missing or the value is empty.
int ReadProfileInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& path);

// Sets key in section to value: replaces the first matching key line in place, else adds the key
// at the end of its section, else appends the section; creates the file when missing. Every other
// byte of the file is kept. The file is written whole beside the old one and replaces it only
// once it is on the disk. False (errno set) when the file cannot be read or written, or when path
// is a symbolic link (ELOOP): the old file then stays exactly as it was.
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path);

}  // namespace platform
