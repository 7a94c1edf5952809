/*
 * Loads Qt's German words into a translator owned by the application.
 */
#include "app/QtGerman.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtGerman(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    const QString builtIn = QStringLiteral(":/translations");
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The first folder that loads wins, so the installed one is tried only when the built-in copy
    // fails.
    for (const QString& folder : {builtIn, qtFolder})
        if (translator->load(QStringLiteral("qtbase_de"), folder))
            return QCoreApplication::installTranslator(translator);
    delete translator;
    return false;
}
