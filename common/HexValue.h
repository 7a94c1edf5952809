#pragma once
// One hexadecimal digit, as HTTP's chunk sizes and a form's %XX escapes write it.

namespace Hex {

// The value 0 to 15 of `c`, upper or lower case; -1 for anything else.
constexpr int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace Hex
