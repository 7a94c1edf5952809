#pragma once
// The two languages the game and its highscore list speak: German, in which
// every text is written, and English, from the translation.

#include <array>

enum class Language { German, English };
inline constexpr std::array<Language, 2> Languages{Language::German, Language::English};
