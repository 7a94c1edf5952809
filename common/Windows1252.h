#pragma once
// The Windows-1252 code page, shared by the game (which sends its text as
// these bytes) and the highscore server (which reads them back).

#include <optional>

namespace Windows1252 {

// The character that `byte` stands for. Every byte has one: the five bytes
// Windows leaves unassigned stand for the C1 controls of the same number.
char16_t ToUnicode(unsigned char byte);

// The byte that stands for `c`, or none when Windows-1252 cannot write it.
std::optional<unsigned char> FromUnicode(char16_t c);

} // namespace Windows1252
