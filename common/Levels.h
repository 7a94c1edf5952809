#pragma once
// The game's levels, as everything that knows of them reads them: the level
// screen, the game's rules, the score the game sends, the highscore server's
// checks and its list page. What a level is for all of them lies in its row
// here; the pictures, the level screen's button names and the server's logos
// name each level too. Its texts are German; the game shows them through
// its translation, in the context "Levels".

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>

namespace Levels {

struct Level {
    int number;              // 1, 2, ...: sent as "highscore_<number>", the list's "s"
    int logo;                // picture number of its button and of its list-page logo
    int year;                // the year its logo stands for, as the player knows it
    const char* name;        // "für Einsteiger": the list page and its links (UTF-8)
    const char* title;       // the main window's caption during the level (UTF-8)
    const char* description; // the level screen's hover text for its button (UTF-8)
    const char* catches;     // which logos count, for the button's spoken name (UTF-8)
    int speedBase;           // the game's term for fall speed and symbol frequency
    int speedDivisor;        // divisor of the fall-speed formula; never 0, it divides
    int spawnRate;           // the game's term for symbol frequency
};

inline constexpr std::array<Level, 4> All = {{
    {1, 2005, 2005, QT_TRANSLATE_NOOP("Levels", "für Einsteiger"),
     QT_TRANSLATE_NOOP("Levels", "Das Morvanispiel für Einsteiger"),
     QT_TRANSLATE_NOOP("Levels", "Ich fange grade erst an [für Einsteiger]"),
     QT_TRANSLATE_NOOP("Levels", "nur das Logo von 2005"), 0, 70, 5},
    {2, 2002, 2002, QT_TRANSLATE_NOOP("Levels", "für Fortgeschrittene"),
     QT_TRANSLATE_NOOP("Levels", "Das Morvanispiel für Kanadier"),
     QT_TRANSLATE_NOOP("Levels", "Ich war schon in Toronto [für Fortgeschrittene]"),
     QT_TRANSLATE_NOOP("Levels", "die Logos von 2005 und 2002"), 70, 70, 5},
    {3, 2000, 2000, QT_TRANSLATE_NOOP("Levels", "für alte Hasen"),
     QT_TRANSLATE_NOOP("Levels", "Das Morvanispiel für Kanadier und Römer"),
     QT_TRANSLATE_NOOP("Levels", "Ich war auch schon in Rom [für alte Hasen]"),
     QT_TRANSLATE_NOOP("Levels", "die Logos von 2005, 2002 und 2000"), 70, 70, 10},
    {4, 1985, 1984, QT_TRANSLATE_NOOP("Levels", "für total Verrückte"),
     QT_TRANSLATE_NOOP("Levels", "Das Morvanispiel für total Verückte ;-)"),
     QT_TRANSLATE_NOOP("Levels", "Ich war schon 1984 dabei [für total Verrückte]"),
     QT_TRANSLATE_NOOP("Levels", "alle Logos"), 140, 70, 10},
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

// A level as the game passes it on: always one of the table's, so whoever
// holds one need not check it.
class Id {
public:
    // The level numbered `number`; none for a number that is no level.
    static constexpr std::optional<Id> Numbered(int number) {
        if (!Find(number))
            return std::nullopt;
        return Id(number);
    }
    static constexpr Id Lowest() { return Id(First); }

    constexpr int Number() const { return number_; }
    constexpr const Level& Row() const { return All[static_cast<std::size_t>(number_ - First)]; }

    friend constexpr bool operator==(Id a, Id b) { return a.number_ == b.number_; }
    friend constexpr bool operator!=(Id a, Id b) { return !(a == b); }

private:
    constexpr explicit Id(int number) : number_(number) {}
    int number_;
};

} // namespace Levels
