// Qt's own words in the game speak German as the game does: the edits'
// context menu and the standard buttons, on the game's real screens.

#include "TestSupport.h"

#include "windows/UGamOver.h"

#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {
// A menu entry or button as the player reads it: without its mnemonic's
// marker and without the shortcut shown beside it.
QString Readable(QString text) {
    text = text.section(QLatin1Char('\t'), 0, 0);
    return text.remove(QLatin1Char('&'));
}

// The entries of the context menu that a right click on `widget` opens, as
// the menu shows them; the menu is closed again.
QStringList ContextMenuOf(QWidget* widget) {
    QStringList entries;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        poll->deleteLater();
        const QList<QAction*> actions = menu->actions();
        for (const QAction* action : actions)
            if (!action->isSeparator())
                entries << Readable(action->text());
        menu->close();
    });
    poll->start();
    Click(widget, std::nullopt, Qt::RightButton);
    // A menu that never opens leaves the list empty, for the caller to report.
    static_cast<void>(QTest::qWaitFor([&entries] { return !entries.isEmpty(); }));
    return entries;
}
} // namespace

class TestQtGerman : public QObject {
    Q_OBJECT
private slots:
    // A right click on the game-over screen's name opens Qt's own menu, in
    // German, entry by entry.
    void editContextMenu();
    // The standard buttons Qt labels itself.
    void standardButtons();
};

void TestQtGerman::editContextMenu() {
    GameFixture game;
    ShowAndWait(GameOverForm());
    const QStringList entries = ContextMenuOf(ControlNamed<TEdit>(GameOverForm(), "NameEDIT"));
    const QStringList german = {
        QStringLiteral("Rückgängig"),      QStringLiteral("Wiederherstellen"),
        QStringLiteral("Ausschneiden"),    QStringLiteral("Kopieren"),
        QStringLiteral("Einfügen"),        QStringLiteral("Löschen"),
        QStringLiteral("Alles auswählen"),
    };
    QCOMPARE(entries, german);
    QCOMPARE(ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->text(), QStringLiteral("Name"));
}

void TestQtGerman::standardButtons() {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Close);
    const QList<std::pair<QDialogButtonBox::StandardButton, QString>> expected = {
        {QDialogButtonBox::Ok, QStringLiteral("OK")},
        {QDialogButtonBox::Cancel, QStringLiteral("Abbrechen")},
        {QDialogButtonBox::Yes, QStringLiteral("Ja")},
        {QDialogButtonBox::No, QStringLiteral("Nein")},
        {QDialogButtonBox::Close, QStringLiteral("Schließen")},
    };
    for (const auto& [which, text] : expected)
        QCOMPARE(Readable(box.button(which)->text()), text);
}

MORVANI_TEST_MAIN(TestQtGerman)
#include "test_qt_german.moc"
