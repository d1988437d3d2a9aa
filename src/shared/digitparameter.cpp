/*
 * Checks parameter 53's text position by position: the length first, then each character against
 * the highest digit allowed at that position.
 */
#include "shared/digitparameter.h"

namespace DigitParameter {

bool validDigits(QStringView text, NonDigits nonDigits) {
    static const int highest[DigitCount] = {3, 1, 2, 1};
    if (text.size() != DigitCount)
        return false;
    for (int i = 0; i < DigitCount; ++i) {
        const QChar c = text[i];
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Under ReadAsZero a non-digit passes, since 0 lies within every position's range.
        if (!digit && nonDigits == NonDigits::Refused)
            return false;
        if (digit && c.unicode() - '0' > highest[i])
            return false;
    }
    return true;
}

} // namespace DigitParameter
