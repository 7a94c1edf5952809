// A game played through the real main window with real clicks, lost, and
// sent by the real game-over screen to the real highscore server: its record
// is played again there, and the score is listed as verified.

#include "ServerTestSupport.h"
#include "TestSupport.h"

#include "assets/TImage.h"
#include "game/Game.h"
#include "game/GameReplay.h"
#include "game/HitTest.h"
#include "net/THighscoreHttp.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/Unit1.h"

#include <QLineEdit>
#include <QTemporaryDir>

namespace {
// Long enough for the score, its record and the replay on a busy machine.
constexpr int SendMilliseconds = 10000;

// The newest symbol that counts, wholly on the field, with nothing over its
// centre: where a player clicks; none when there is no such symbol.
const TBierFlasche* SymbolToCatch() {
    const Game& game = TheGame();
    const auto& falling = game.FallingList();
    for (auto symbol = falling.rbegin(); symbol != falling.rend(); ++symbol) {
        if (symbol->Points < 0 || symbol->Top < 0)
            continue;
        const auto onTop = HitTest::PieceAt(falling, game.PopupList(), Centre(*symbol));
        if (onTop && onTop->isSymbol && onTop->layer == symbol->Layer)
            return &*symbol;
    }
    return nullptr;
}
} // namespace

class TestServerGame : public QObject {
    Q_OBJECT
private slots:
    void playedGameVerified();

private:
    BrowserStandIn browser_;
};

void TestServerGame::playedGameVerified() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString database =
        QStringLiteral("sqlite:") + folder.filePath(QStringLiteral("h.sqlite"));
    HighscoreServerProcess server;
    QVERIFY2(server.Start({QStringLiteral("--database"), database, QStringLiteral("--unverified"),
                           QStringLiteral("hide")}),
             server.Log().constData());

    GameFixture game(2);
    delete GameOverForm()->IdHTTP1;
    GameOverForm()->IdHTTP1 =
        new THighscoreHttp(GameOverForm(), server.BaseUrl(), SendMilliseconds);
    int lostWith = -1;
    WhenModal([&lostWith](QWidget*) {
        lostWith = TheGame().Score();
        ControlNamed<TEdit>(GameOverForm(), "NameEDIT")->setText(QStringLiteral("Fenster"));
        ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")->setText(QStringLiteral("Nord"));
        // The next game's level, chosen once the score is sent.
        WhenModal([](QWidget*) { Click(ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE")); });
        Click(ControlNamed<TImage>(GameOverForm(), "RetryImage"));
    });
    // The player catches for a while, then lets everything fall.
    int caught = 0;
    for (int tick = 0; lostWith < 0 && tick < 50000; ++tick) {
        if (tick < 2500 && tick % 4 == 0)
            if (const TBierFlasche* symbol = SymbolToCatch()) {
                ClickSymbol(*symbol);
                ++caught;
            }
        Form()->Timer1Timer();
        Form()->Timer1->stop(); // the test decides when the next tick comes
    }
    QVERIFY(lostWith >= 0);
    QVERIFY(caught > 10);
    QCOMPARE(browser_.Opened.size(), 1); // the list page, after the score went in
    QCOMPARE(server.Stop(), 0);
    QVERIFY(server.Log().contains("POST /highscore/add_record.php 200 "));

    const ProgramRun list = RunHighscoreProgram(
        {QStringLiteral("--database"), database, QStringLiteral("--list"), QStringLiteral("2"),
         QStringLiteral("--unverified"), QStringLiteral("hide")});
    QCOMPARE(list.exitCode, 0);
    const QList<QByteArray> fields = list.out.trimmed().split('\t');
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields[1], QByteArray::number(GameReplay::SentScore(lostWith)));
    QCOMPARE(fields[3], QByteArray("Fenster"));
}

MORVANI_TEST_MAIN(TestServerGame)
#include "test_server_game.moc"
