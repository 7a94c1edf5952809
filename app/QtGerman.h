#pragma once
// Qt's own words in the game's language: the edits' context menus, the
// standard buttons and dialogs say "Rückgängig", "Einfügen", "Abbrechen".
// They come from Qt's German translation (qtbase_de), built into the program
// where it carries one (the Windows build), else from Qt's translations
// folder (on Debian, qt6-translations-l10n).

class QCoreApplication;

// Installs Qt's German translation in `app`; false when it is found nowhere,
// and Qt's words stay English.
bool InstallQtGerman(QCoreApplication& app);
