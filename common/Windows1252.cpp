#include "common/Windows1252.h"

#include <array>

namespace Windows1252 {

namespace {
// Bytes 0x80 to 0x9F and the characters they stand for; every other byte is
// the Latin-1 character of the same number.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};
constexpr unsigned char HighFirst = 0x80;
} // namespace

char16_t ToUnicode(unsigned char byte) {
    if (byte >= HighFirst && byte - HighFirst < static_cast<int>(High.size()))
        return High[byte - HighFirst];
    return byte;
}

std::optional<unsigned char> FromUnicode(char16_t c) {
    if (c < HighFirst || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (size_t i = 0; i < High.size(); ++i)
        if (High[i] == c)
            return static_cast<unsigned char>(HighFirst + i);
    return std::nullopt;
}

} // namespace Windows1252
