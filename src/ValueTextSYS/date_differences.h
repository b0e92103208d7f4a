#pragma once

// Distances between two dates or two times held as digit fields, a day number
// shown as a date, and the spreadsheet serial date-time in both directions: a
// number whose whole part counts days with 1 for 1900-01-01 and 60 for the
// 1900-02-29 that the calendar does not have, and whose fraction is the part
// of the day.

namespace valuetext {

// Day number of 1899-12-31, serial day 0.
inline constexpr int kSerialDayZero = 693960;

// The serial day count of a date; the day may lie outside its month and then
// counts on from the month's start. The month must be 1 to 12.
int SerialDayCount(int year, int month, int day);

// Formatters, ValueFormatterSYS signature. The scalar value is used by id 78 only.
int FormatDayDifference(unsigned int value, const unsigned char* raw, char* out);        // 74
int FormatYearsDaysDifference(unsigned int value, const unsigned char* raw, char* out);  // 75
int FormatSecondDifference(unsigned int value, const unsigned char* raw, char* out);     // 76
int FormatTimeDifference(unsigned int value, const unsigned char* raw, char* out);       // 77
int FormatDayNumberDate(unsigned int value, const unsigned char* raw, char* out);        // 78
int FormatSerialDateTime(unsigned int value, const unsigned char* raw, char* out);       // 79
int FormatSerialDate(unsigned int value, const unsigned char* raw, char* out);           // 80
int FormatSerialTime(unsigned int value, const unsigned char* raw, char* out);           // 81
int FormatSerialDateTimeMillisecond(unsigned int value, const unsigned char* raw,
                                    char* out);                                            // 82
int FormatSerialTimeMillisecond(unsigned int value, const unsigned char* raw, char* out);  // 83
int FormatDateTimeAsSerial(unsigned int value, const unsigned char* raw, char* out);       // 84
int FormatDateAsSerial(unsigned int value, const unsigned char* raw, char* out);           // 85
int FormatTimeAsSerial(unsigned int value, const unsigned char* raw, char* out);           // 86
int FormatDateTimeMillisecondAsSerial(unsigned int value, const unsigned char* raw,
                                      char* out);  // 87
int FormatTimeMillisecondAsSerial(unsigned int value, const unsigned char* raw,
                                  char* out);  // 88

}  // namespace valuetext
