#pragma once
// The game's levels, as everything that knows of them reads them: the level
// screen, the game's rules, the score the game sends, the highscore server's
// checks and its list page. A new level is one more row here.

#include <array>
#include <cstddef>

namespace Levels {

struct Level {
    int number;              // 1, 2, ...: sent as "highscore_<number>", the list's "s"
    int logo;                // picture number of its button and of its list-page logo
    int year;                // the year its logo stands for, as the player knows it
    const char* name;        // "für Einsteiger": the list page and its links (UTF-8)
    const char* title;       // the main window's caption during the level (UTF-8)
    const char* description; // the level screen's hover text for its button (UTF-8)
};

inline constexpr std::array<Level, 4> All = {{
    {1, 2005, 2005, "für Einsteiger", "Das Morvanispiel für Einsteiger",
     "Ich fange grade erst an [für Einsteiger]"},
    {2, 2002, 2002, "für Fortgeschrittene", "Das Morvanispiel für Kanadier",
     "Ich war schon in Toronto [für Fortgeschrittene]"},
    {3, 2000, 2000, "für alte Hasen", "Das Morvanispiel für Kanadier und Römer",
     "Ich war auch schon in Rom [für alte Hasen]"},
    {4, 1985, 1984, "für total Verrückte", "Das Morvanispiel für total Verückte ;-)",
     "Ich war schon 1984 dabei [für total Verrückte]"},
}};

inline constexpr int First = All.front().number;
inline constexpr int Last = All.back().number;

// The row of level `number`, or null for a number that is no level.
constexpr const Level* Find(int number) {
    for (const Level& level : All)
        if (level.number == number)
            return &level;
    return nullptr;
}

// The levels are numbered 1, 2, ... without a gap, so a number is also an index.
constexpr bool NumberedInOrder() {
    for (std::size_t i = 0; i < All.size(); ++i)
        if (All[i].number != static_cast<int>(i) + 1)
            return false;
    return true;
}
static_assert(NumberedInOrder(), "levels are numbered 1, 2, ... in order");

} // namespace Levels
