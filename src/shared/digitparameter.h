#pragma once

#include <QStringView>

// Parameter 53 (the input terminals' set-up) holds four digits, each a setting of its own: both
// programs keep, compare, check and send it as its digits, never as a number (0101 is not 101).
namespace DigitParameter {

inline constexpr int Number = 53;
inline constexpr int DigitCount = 4;

inline bool is(int parameterNo) {
    return parameterNo == Number;
}
// How a character that is no digit counts: as 0 (a program's parameter command) or refused (the
// parameter editor).
enum class NonDigits { ReadAsZero, Refused };
// Exactly four characters, the digits within 0-3, 0-1, 0-2 and 0-1.
bool validDigits(QStringView text, NonDigits nonDigits);

} // namespace DigitParameter
