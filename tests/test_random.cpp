// The built-in chance: the same seed gives the same draws everywhere, so a
// game can be played again from its record.

#include "TestSupport.h"

#include "game/Random.h"

class TestRandom : public QObject {
    Q_OBJECT
private slots:
    // The first draws of fixed seeds, as every build must draw them.
    void drawsPinned_data();
    void drawsPinned();
    // A seed given again starts its sequence again.
    void reseedRepeats();
    // The clock gives each game a seed of its own, and says which.
    void randomizeTellsItsSeed();
};

void TestRandom::drawsPinned_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QList<int>>("ranges");
    QTest::addColumn<QList<int>>("draws");
    // mt19937's first outputs from seed 5489 are 3499211612, 581869302,
    // 3890346734, 3586334585 and 545404204; the draws are their remainders.
    QTest::newRow("5489") << quint32{5489}
                          << QList<int>{100, 100, 100, 3, 3, 700, 700, 2147483647, 2147483647, 1}
                          << QList<int>{12, 2, 34, 2, 1, 391, 429, 949333985, 568478651, 0};
    QTest::newRow("20061984") << quint32{20061984} << QList<int>(8, 100)
                              << QList<int>{93, 73, 58, 33, 21, 12, 44, 8};
}

void TestRandom::drawsPinned() {
    QFETCH(quint32, seed);
    QFETCH(QList<int>, ranges);
    QFETCH(QList<int>, draws);
    ClockSeededRandom random;
    random.Seed(seed);
    QList<int> drawn;
    for (int n : ranges)
        drawn.append(random.Next(n));
    QCOMPARE(drawn, draws);
}

void TestRandom::reseedRepeats() {
    ClockSeededRandom random;
    random.Seed(7);
    QList<int> first;
    for (int i = 0; i < 20; ++i)
        first.append(random.Next(1000));
    random.Seed(7);
    QList<int> again;
    for (int i = 0; i < 20; ++i)
        again.append(random.Next(1000));
    QCOMPARE(again, first);
    QCOMPARE(random.CurrentSeed(), 7u);
}

void TestRandom::randomizeTellsItsSeed() {
    ClockSeededRandom game;
    game.Randomize();
    ClockSeededRandom replay;
    replay.Seed(game.CurrentSeed());
    for (int i = 0; i < 20; ++i)
        QCOMPARE(replay.Next(100), game.Next(100));
}

QTEST_GUILESS_MAIN(TestRandom)
#include "test_random.moc"
