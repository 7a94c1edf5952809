// A game played again from its record is the same game: seeded whole games,
// played through the game's own press and tick by a scripted player, give
// the same score, catches and end when their records are read and replayed;
// a record that was changed is no game the rules allow.

#include "PlayedGames.h"
#include "TestSupport.h"

#include "game/GameRecord.h"
#include "game/GameReplay.h"

#include <functional>

using PlayedGames::Played;
using PlayedGames::Player;

class TestReplay : public QObject {
    Q_OBJECT
private slots:
    // Played, written, read and played again: the same game.
    void sameGame_data();
    void sameGame();
    // A record changed in any way the game could not have played is refused.
    void changedRecordRefused_data();
    void changedRecordRefused();
    // The score sent for a game, as the list receives it.
    void sentScore();
};

void TestReplay::sameGame_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<Player>("player");
    QTest::addColumn<bool>("won");
    // clang-format off
    QTest::newRow("nobody plays, level 1") << 1 << quint32{1} << Player{10, 0} << false;
    QTest::newRow("nobody plays, level 4") << 4 << quint32{2} << Player{10, 0} << false;
    QTest::newRow("a short game, level 2") << 2 << quint32{3} << Player{12, 3000} << false;
    QTest::newRow("wrong symbols too, level 3") << 3 << quint32{4} << Player{9, 4000, true} << false;
    QTest::newRow("presses on popups, level 1") << 1 << quint32{5} << Player{6, 5000, false, true} << false;
    QTest::newRow("presses where symbols overlap, level 4")
        << 4 << quint32{6} << Player{5, 6000, false, false, true} << true;
    QTest::newRow("won and on without end, level 1") << 1 << quint32{7} << Player{3, 60000} << true;
    QTest::newRow("won and on without end, level 2") << 2 << quint32{8} << Player{2, 60000, false, true} << true;
    // clang-format on
}

void TestReplay::sameGame() {
    QFETCH(int, level);
    QFETCH(quint32, seed);
    QFETCH(Player, player);
    QFETCH(bool, won);
    const Played played = PlayedGames::Play(level, seed, player);
    QCOMPARE(played.misjudged, 0);
    QCOMPARE(played.won, won);
    QCOMPARE(played.record.lostAtTick, played.ticks);
    if (player.popupsToo)
        QVERIFY(played.popupPresses > 0);
    if (player.overlapsToo)
        QVERIFY(played.overlapPresses > 0);

    const GameRecord::Decoded read = GameRecord::Decode(GameRecord::Encode(played.record));
    QVERIFY(read.record);
    const GameReplay::Outcome again = GameReplay::Replay(*read.record);
    QCOMPARE(again.refusal, nullptr);
    QCOMPARE(again.level, level);
    QCOMPARE(again.score, played.score);
    QCOMPARE(again.ticks, played.ticks);
    QCOMPARE(again.catches, static_cast<int>(played.record.presses.size()));
}

using Change = std::function<void(GameRecord::Record&)>;
Q_DECLARE_METATYPE(Change)

void TestReplay::changedRecordRefused_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("refusal");
    const QString nothing = QStringLiteral("a press that caught nothing");
    QTest::newRow("a press moved to the bare field") << Change([](GameRecord::Record& r) {
        r.presses[3].y = 0;
        r.presses[3].x = 791;
    }) << nothing;
    QTest::newRow("a press a tick early") << Change([](GameRecord::Record& r) {
        for (auto& press : r.presses)
            if (press.ticksBefore > 0)
                --press.ticksBefore;
    }) << nothing;
    QTest::newRow("another seed") << Change([](GameRecord::Record& r) { ++r.seed; }) << nothing;
    QTest::newRow("another level")
        << Change([](GameRecord::Record& r) { r.level = 4; }) << QString();
    QTest::newRow("lost a tick later") << Change([](GameRecord::Record& r) { ++r.lostAtTick; })
                                       << QStringLiteral("game lost before its recorded end");
    QTest::newRow("lost a tick earlier") << Change([](GameRecord::Record& r) { --r.lostAtTick; })
                                         << QStringLiteral("game not lost at its recorded end");
    QTest::newRow("lost long before the end")
        << Change([](GameRecord::Record& r) { r.lostAtTick = r.presses.back().ticksBefore + 1; })
        << QStringLiteral("game not lost at its recorded end");
    QTest::newRow("a press after its loss") << Change([](GameRecord::Record& r) {
        r.presses.push_back({r.lostAtTick + 5, 300, 200});
        r.lostAtTick += 10;
    }) << QStringLiteral("game lost before a recorded press");
}

void TestReplay::changedRecordRefused() {
    QFETCH(Change, change);
    QFETCH(QString, refusal);
    const Played played = PlayedGames::Play(1, 42, Player{8, 3000});
    QVERIFY(played.record.presses.size() > 10);
    GameRecord::Record changed = played.record;
    change(changed);
    const GameReplay::Outcome again = GameReplay::Replay(changed);
    if (refusal.isEmpty()) {
        // Another level's rules may let the presses catch, but never the same game.
        QVERIFY(again.refusal != nullptr || again.score != played.score ||
                again.ticks != played.ticks);
        return;
    }
    QVERIFY(again.refusal != nullptr);
    QCOMPARE(QString::fromUtf8(again.refusal), refusal);
}

void TestReplay::sentScore() {
    QCOMPARE(GameReplay::SentScore(-40), 1);
    QCOMPARE(GameReplay::SentScore(0), 1);
    QCOMPARE(GameReplay::SentScore(1), 1);
    QCOMPARE(GameReplay::SentScore(2147483647), 2147483647);
}

QTEST_GUILESS_MAIN(TestReplay)
#include "test_replay.moc"
