/*
 * Implements the user formatters over raw bytes, reading 16-bit fields little-endian whatever the
 * host. The past/present/future test takes the local time from the test clock in clockOverride
 * when one is set, otherwise from ReadUserLocalClock, and compares it field by field with the
 * packed date-time.
 */
#include "ValueTextUSER/user_formatters.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "ValueText/ValueTextApi.h"

namespace valuetext {
namespace {

// Null means the machine's clock; held atomically, so a store and a load on different threads do
// not race.
std::atomic<UserLocalClock> clockOverride{nullptr};

// A little-endian unsigned 16-bit word at raw + offset.
int ReadWord(const unsigned char* raw, int offset) { return raw[offset] | (raw[offset + 1] << 8); }

int WriteDateTime(char* out, int year, int month, int day, int hour, int minute, int second) {
    return std::snprintf(out, kOutputSize, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour,
                         minute, second);
}

int WriteDate(char* out, int year, int month, int day) {
    return std::snprintf(out, kOutputSize, "%04d/%02d/%02d", year, month, day);
}

int WriteTime(char* out, int hour, int minute, int second) {
    return std::snprintf(out, kOutputSize, "%02d:%02d:%02d", hour, minute, second);
}

// -1, 0 or 1 as the packed date-time lies before, at or after the given time,
// compared field by field from the year down to the second.
int CompareWithLocalTime(const unsigned char* raw, const UserLocalTime& now) {
    // Packed layout: year word in bytes 0 and 1, then month, day, hour, minute and second one byte
    // each, 7 bytes in all.
    const int packed[] = {ReadWord(raw, 0), raw[2], raw[3], raw[4], raw[5], raw[6]};
    const int local[] = {now.year, now.month, now.day, now.hour, now.minute, now.second};
    for (int i = 0; i < 6; ++i) {
        // The first differing field decides: an equal year and a packed month 3 against local
        // month 5 give -1 without looking further.
        if (packed[i] < local[i]) return -1;
        if (packed[i] > local[i]) return 1;
    }
    return 0;
}

}  // namespace

UserLocalTime ReadUserLocalClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

void SetUserLocalClockForTesting(UserLocalClock clock) { clockOverride.store(clock); }

int FormatUserPackedDateTime(const unsigned char* raw, char* out) {
    return WriteDateTime(out, ReadWord(raw, 0), raw[2], raw[3], raw[4], raw[5], raw[6]);
}

int FormatUserPackedDate(const unsigned char* raw, char* out) {
    return WriteDate(out, ReadWord(raw, 0), raw[2], raw[3]);
}

int FormatUserPackedTime(const unsigned char* raw, char* out) {
    return WriteTime(out, raw[0], raw[1], raw[2]);
}

int FormatUserPackedTimeSeconds(const unsigned char* raw, char* out) {
    // e.g. bytes 1, 2, 3 give 3723.
    return std::snprintf(out, kOutputSize, "%d", (raw[0] * 60 + raw[1]) * 60 + raw[2]);
}

int FormatPastPresentFuture(const unsigned char* raw, char* out) {
    const UserLocalClock clock = clockOverride.load();
    // The override is read on every call, so setting or clearing it takes effect at the next
    // formatting.
    const UserLocalTime now = clock != nullptr ? clock() : ReadUserLocalClock();
    const int order = CompareWithLocalTime(raw, now);
    const char* text = order < 0 ? "過去" : order > 0 ? "未来" : "現在";
    return std::snprintf(out, kOutputSize, "%s", text);
}

int FormatFirmName(const unsigned char* raw, char* out) {
    // Only the lowest bit of the first byte is tested.
    return std::snprintf(out, kOutputSize, "%s", (raw[0] & 1) != 0 ? "Q&Z" : "HZQ");
}

int FormatHexDigitCode(const unsigned char* raw, char* out) {
    for (int i = 0; i < 5; ++i) {
        // Each of five bytes must be a single hex digit (0 to 15): 1, 10, 0, 15, 3 gives 1A0F3,
        // while any byte above 15 prints all five bytes as two-digit hex in parentheses.
        if (raw[i] > 15) {
            return std::snprintf(out, kOutputSize, "(0x%02X%02X%02X%02X%02X)", raw[0], raw[1],
                                 raw[2], raw[3], raw[4]);
        }
    }
    return std::snprintf(out, kOutputSize, "%X%X%X%X%X", raw[0], raw[1], raw[2], raw[3], raw[4]);
}

int FormatDecimalDigitCode(const unsigned char* raw, char* out) {
    for (int i = 0; i < 3; ++i) {
        // Same rule with three bytes limited to 0 to 9: 4, 0, 7 gives 407.
        if (raw[i] > 9) {
            return std::snprintf(out, kOutputSize, "(0x%02X%02X%02X)", raw[0], raw[1], raw[2]);
        }
    }
    return std::snprintf(out, kOutputSize, "%d%d%d", raw[0], raw[1], raw[2]);
}

int FormatWordDateTime(const unsigned char* raw, char* out) {
    // Six little-endian words at offsets 0 to 10, so raw must hold 12 bytes; %02d sets a minimum
    // width but never cuts, so a word of 123 prints whole.
    return WriteDateTime(out, ReadWord(raw, 0), ReadWord(raw, 2), ReadWord(raw, 4),
                         ReadWord(raw, 6), ReadWord(raw, 8), ReadWord(raw, 10));
}

int FormatWordDate(const unsigned char* raw, char* out) {
    return WriteDate(out, ReadWord(raw, 0), ReadWord(raw, 2), ReadWord(raw, 4));
}

int FormatWordTime(const unsigned char* raw, char* out) {
    return WriteTime(out, ReadWord(raw, 0), ReadWord(raw, 2), ReadWord(raw, 4));
}

}  // namespace valuetext
