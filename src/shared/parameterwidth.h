#pragma once

// Some parameters travel with a fixed number of digits, whether a program's parameter command
// or the parameter editor sends them: both take the width from here.
namespace ParameterWidth {

struct Width {
    int digits = 0;    // 0: the value goes as it stands
    bool sign = false; // a leading "+" or "-" before the digits
};

inline Width of(int parameterNo) {
    switch (parameterNo) {
    case 4:
    case 52:
    case 90:
        return {2, false};
    case 22:
        return {3, false};
    case 11:
    case 14:
    case 15:
    case 25:
    case 26:
    case 73:
        return {8, true};
    default:
        return {};
    }
}

inline bool isFixed(int parameterNo) {
    return of(parameterNo).digits != 0;
}

} // namespace ParameterWidth
