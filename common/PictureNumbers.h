#pragma once
// The numbers of the game's pictures: the keys of the picture catalogue, and
// what the rules name when they say what a symbol shows.

namespace Pictures {
// Numbered pictures. The numbers are the keys of the catalogue.
constexpr int Background = 1;       // JPEG, the pale current logo behind every screen
constexpr int OneDove = 101;        // lives display: 100 + lives
constexpr int FiveDoves = 105;      // also the extra-life symbol and the retry button
constexpr int Logo1985 = 1985;      // the handing-over of the cross, 1984
constexpr int CurrentLogo = 2005;   // the common falling symbol
constexpr int CarLogo = 2006;       // the slow-down bonus symbol
constexpr int NextEventLogo = 2007; // replaces 2005 in endless mode; keyed green

// The older event logos, rarer and worth more the older they are.
constexpr int Logo1987 = 1987;
constexpr int Logo1989 = 1989;
constexpr int Logo1991 = 1991;
constexpr int Logo1993 = 1993;
constexpr int Logo1995 = 1995;
constexpr int Logo1997 = 1997;
constexpr int Logo2000 = 2000; // Rome
constexpr int Logo2002 = 2002; // Toronto
} // namespace Pictures
