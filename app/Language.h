#pragma once
// The game's language. Its texts are written in German; where the player's
// user interface language is not German, the game speaks English, from the
// translation built into the program (":/i18n/morvanispiel_en.qm"). Qt's own
// words (context menus, standard buttons) follow: German from qtbase_de with
// the German game, Qt's own English with the English one.

#include "common/Language.h"

class QCoreApplication;
class QLocale;

// German where the first of `locale`'s user interface languages is German
// (on Linux from LANGUAGE, LC_ALL, LC_MESSAGES or LANG; on Windows the user's
// display language), English for every other, "C" too.
Language LanguageOf(const QLocale& locale);

// The language the game speaks: MORVANI_LANGUAGE ("de" or "en") where it is
// set, so that a player or a test can choose, else LanguageOf the system's.
Language ChosenLanguage();

// Installs the texts of `language` in `app`; false when a translation it
// needs is found nowhere, and those words stay as written.
bool InstallLanguage(QCoreApplication& app, Language language);
