/*
 * Settles on German or English from an environment override or else the system's locale, then
 * loads the one translator that choice needs.
 */
#include "app/Language.h"

#include "app/QtGerman.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

Language LanguageOf(const QLocale& locale) {
    const QStringList languages = locale.uiLanguages();
    if (languages.isEmpty())
        return Language::English;
    // Only the front entry counts: "de-AT" first gives German whatever its region, "fr" before
    // "de" gives English.
    return QLocale(languages.front()).language() == QLocale::German ? Language::German
                                                                    : Language::English;
}

Language ChosenLanguage() {
    const QByteArray chosen = qgetenv("MORVANI_LANGUAGE");
    if (chosen == "de")
        return Language::German;
    if (chosen == "en")
        return Language::English;
    // Any other value, "DE" too, counts as unset.
    return LanguageOf(QLocale::system());
}

bool InstallLanguage(QCoreApplication& app, Language language) {
    if (language == Language::German)
        return InstallQtGerman(app);
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/i18n/morvanispiel_en.qm")))
        return QCoreApplication::installTranslator(translator);
    delete translator;
    return false;
}
