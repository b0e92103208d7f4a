// Formatters of ValueTextSYS ids 0 to 20: second counts, binary and octal
// digits, floating-point numbers, packed times and dates, arithmetic over
// 32-bit integers, miles and kilometres, floating-point bit patterns.
// Binary raw layouts are read in host byte order.
#pragma once

namespace valuetext {

int FormatSecondsAsClock(unsigned int value, const unsigned char* raw, char* out);        // 0
int FormatBinaryDigits(unsigned int value, const unsigned char* raw, char* out);          // 1
int FormatOctalDigits(unsigned int value, const unsigned char* raw, char* out);           // 2
int FormatFloat32(unsigned int value, const unsigned char* raw, char* out);               // 3
int FormatFloat64(unsigned int value, const unsigned char* raw, char* out);               // 4
int FormatPackedTime(unsigned int value, const unsigned char* raw, char* out);            // 5, 16
int FormatPackedTimeSeconds(unsigned int value, const unsigned char* raw, char* out);     // 6, 17
int FormatInt32Sum(unsigned int value, const unsigned char* raw, char* out);              // 7
int FormatInt32Difference(unsigned int value, const unsigned char* raw, char* out);       // 8
int FormatInt32Product(unsigned int value, const unsigned char* raw, char* out);          // 9
int FormatUInt32Quotient(unsigned int value, const unsigned char* raw, char* out);        // 10
int FormatUInt32Percentage(unsigned int value, const unsigned char* raw, char* out);      // 11
int FormatMilesAsKilometres(unsigned int value, const unsigned char* raw, char* out);     // 12
int FormatKilometresAsMiles(unsigned int value, const unsigned char* raw, char* out);     // 13
int FormatPackedDateTime(unsigned int value, const unsigned char* raw, char* out);        // 14
int FormatPackedDate(unsigned int value, const unsigned char* raw, char* out);            // 15
int FormatPackedTimeSecondsHex(unsigned int value, const unsigned char* raw, char* out);  // 18
int FormatFloat32TextBits(unsigned int value, const unsigned char* raw, char* out);       // 19
int FormatFloat64TextBits(unsigned int value, const unsigned char* raw, char* out);       // 20

}  // namespace valuetext
