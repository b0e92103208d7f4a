#pragma once

// The site catalogue of the user conversion library: packed and word dates and
// times, a past/present/future test against the local clock, a firm flag and
// two kinds of digit codes. Every formatter takes the raw bytes of the field
// and writes its text into the caller's 1,024-byte output.

namespace valuetext {

// The local date and time as the past/present/future test compares it.
struct UserLocalTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

using UserLocalClock = UserLocalTime (*)();

// Reads the machine's clock in its local time zone.
UserLocalTime ReadUserLocalClock();

// Replaces the clock used by the past/present/future test; nullptr restores
// the machine's clock. For tests only.
void SetUserLocalClockForTesting(UserLocalClock clock);

int FormatUserPackedDateTime(const unsigned char* raw, char* out);     // id 500
int FormatUserPackedDate(const unsigned char* raw, char* out);         // id 501
int FormatUserPackedTime(const unsigned char* raw, char* out);         // id 502
int FormatUserPackedTimeSeconds(const unsigned char* raw, char* out);  // id 503
int FormatPastPresentFuture(const unsigned char* raw, char* out);      // id 504
int FormatFirmName(const unsigned char* raw, char* out);               // id 505
int FormatHexDigitCode(const unsigned char* raw, char* out);           // id 506
int FormatDecimalDigitCode(const unsigned char* raw, char* out);       // id 507
int FormatWordDateTime(const unsigned char* raw, char* out);           // id 600
int FormatWordDate(const unsigned char* raw, char* out);               // id 601
int FormatWordTime(const unsigned char* raw, char* out);               // id 602

}  // namespace valuetext
