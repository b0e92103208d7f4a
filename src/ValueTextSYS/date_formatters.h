// Formatters of ValueTextSYS ids 21 to 37: HHMMSS and YYYYMMDD digit fields
// as second counts, distances from today, weekdays, Japanese era dates and
// years, zodiac animals, shifted dates and day numbers; and the scalar value
// in decimal and hexadecimal.
#pragma once

namespace valuetext {

int FormatTimeFieldSeconds(unsigned int value, const unsigned char* raw, char* out);     // 21
int FormatTimeFieldSecondsHex(unsigned int value, const unsigned char* raw, char* out);  // 22
int FormatDaysFromToday(unsigned int value, const unsigned char* raw, char* out);        // 23
int FormatYearsDaysFromToday(unsigned int value, const unsigned char* raw, char* out);   // 24
int FormatWeekday(unsigned int value, const unsigned char* raw, char* out);              // 25
int FormatEraDate(unsigned int value, const unsigned char* raw, char* out);              // 26
int FormatMeijiYear(unsigned int value, const unsigned char* raw, char* out);            // 27
int FormatTaishoYear(unsigned int value, const unsigned char* raw, char* out);           // 28
int FormatShowaYear(unsigned int value, const unsigned char* raw, char* out);            // 29
int FormatHeiseiYear(unsigned int value, const unsigned char* raw, char* out);           // 30
int FormatReiwaYear(unsigned int value, const unsigned char* raw, char* out);            // 31
int FormatGregorianYear(unsigned int value, const unsigned char* raw, char* out);        // 32
int FormatZodiacAnimal(unsigned int value, const unsigned char* raw, char* out);         // 33
int FormatSignedDecimal(unsigned int value, const unsigned char* raw, char* out);        // 34
int FormatHexadecimal(unsigned int value, const unsigned char* raw, char* out);          // 35
int FormatDatePlusDays(unsigned int value, const unsigned char* raw, char* out);         // 36
int FormatDateDayNumber(unsigned int value, const unsigned char* raw, char* out);        // 37

}  // namespace valuetext
