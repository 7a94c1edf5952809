// The game speaks German to a German user interface and English to every
// other, and Qt's own words follow it.

#include "TestSupport.h"

#include "app/Language.h"
#include "windows/UAuswahl.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

namespace {
// Takes back every translation installed so far.
void RemoveTranslations() {
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

QString CancelButtonText() {
    const QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}
} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { RemoveTranslations(); }
    // German for every German locale, English for the rest.
    void chosenBySystem_data();
    void chosenBySystem();
    // The level screen, as the player reads and a screen reader says it,
    // and Qt's own buttons in each language.
    void installed_data();
    void installed();
};

void TestLanguage::chosenBySystem_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("german");
    QTest::newRow("Germany") << QStringLiteral("de_DE") << true;
    QTest::newRow("Austria") << QStringLiteral("de_AT") << true;
    QTest::newRow("Switzerland") << QStringLiteral("de_CH") << true;
    QTest::newRow("German alone") << QStringLiteral("de") << true;
    QTest::newRow("United States") << QStringLiteral("en_US") << false;
    QTest::newRow("France") << QStringLiteral("fr_FR") << false;
    QTest::newRow("Switzerland in French") << QStringLiteral("fr_CH") << false;
    QTest::newRow("C") << QStringLiteral("C") << false;
}

void TestLanguage::chosenBySystem() {
    QFETCH(QString, locale);
    QFETCH(bool, german);
    QCOMPARE(LanguageOf(QLocale(locale)) == Language::German, german);
}

void TestLanguage::installed_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << true << QStringLiteral("Schwierigkeitsgrad auswählen")
                            << QStringLiteral("Für Einsteiger: nur das Logo von 2005 fangen")
                            << QStringLiteral("&Abbrechen");
    QTest::newRow("English") << false << QStringLiteral("Choose your level")
                             << QStringLiteral("For beginners: catch only the 2005 logo")
                             << QStringLiteral("&Cancel");
}

void TestLanguage::installed() {
    QFETCH(bool, german);
    QFETCH(QString, heading);
    QFETCH(QString, spoken);
    QFETCH(QString, cancel);
    QVERIFY(InstallLanguage(*qApp, german ? Language::German : Language::English));
    const TAuswahlform levels;
    QCOMPARE(ControlNamed<QLabel>(&levels, "Label1")->text(), heading);
    QAccessibleInterface* button =
        QAccessible::queryAccessibleInterface(ControlNamed(&levels, "RLK2005IMAGE"));
    QVERIFY(button);
    QCOMPARE(button->text(QAccessible::Name), spoken);
    QCOMPARE(CancelButtonText().remove(QLatin1Char('&')), cancel.remove(QLatin1Char('&')));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetUpApplication(app);
    RemoveTranslations(); // each case installs its own
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_language.moc"
