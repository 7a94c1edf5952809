// The game's formulas, table by table.

#include "TestSupport.h"

#include "game/Rules.h"

#include <limits>

using namespace Rules;

class TestRules : public QObject {
    Q_OBJECT
private slots:
    // Every draw 0..99 picks its row; points by level; 2007 for 2005 in endless mode.
    void symbolTable_data();
    void symbolTable();
    // The shares of the table add up as the weights say.
    void symbolShares();
    void levelTable_data();
    void levelTable();
    void fallSpeed_data();
    void fallSpeed();
    void spawnThreshold_data();
    void spawnThreshold();
    // The car wins on the 460th symbol: 459 leave it at 653, 460 put it at 655.
    void carPosition_data();
    void carPosition();
    void slowDownFloor_data();
    void slowDownFloor();
    // A very long game never overflows: car and score stay in range.
    void noOverflow();
    void livesPicture();
};

void TestRules::symbolTable_data() {
    QTest::addColumn<int>("firstDraw");
    QTest::addColumn<int>("lastDraw");
    QTest::addColumn<int>("picture");
    QTest::addColumn<QList<int>>("pointsByLevel"); // levels 1..4
    QTest::addColumn<int>("lifeBonus");
    QTest::addColumn<int>("slowBonus");
    using P = QList<int>;
    QTest::newRow("doves") << 0 << 0 << 105 << P{200, 200, 200, 200} << 1 << 0;
    QTest::newRow("car logo") << 1 << 1 << 2006 << P{100, 100, 100, 100} << 0 << 10;
    QTest::newRow("2005") << 2 << 49 << 2005 << P{25, 25, 25, 25} << 0 << 0;
    QTest::newRow("2002") << 50 << 62 << 2002 << P{-35, 35, 35, 35} << 0 << 0;
    QTest::newRow("2000") << 63 << 74 << 2000 << P{-45, -45, 45, 45} << 0 << 0;
    QTest::newRow("1997") << 75 << 81 << 1997 << P{-50, -50, -50, 50} << 0 << 0;
    QTest::newRow("1995") << 82 << 87 << 1995 << P{-55, -55, -55, 55} << 0 << 0;
    QTest::newRow("1993") << 88 << 91 << 1993 << P{-65, -65, -65, 65} << 0 << 0;
    QTest::newRow("1991") << 92 << 94 << 1991 << P{-70, -70, -70, 70} << 0 << 0;
    QTest::newRow("1989") << 95 << 96 << 1989 << P{-75, -75, -75, 75} << 0 << 0;
    QTest::newRow("1987") << 97 << 98 << 1987 << P{-80, -80, -80, 80} << 0 << 0;
    QTest::newRow("1985") << 99 << 99 << 1985 << P{-85, -85, -85, 85} << 0 << 0;
}

void TestRules::symbolTable() {
    QFETCH(int, firstDraw);
    QFETCH(int, lastDraw);
    QFETCH(int, picture);
    QFETCH(QList<int>, pointsByLevel);
    QFETCH(int, lifeBonus);
    QFETCH(int, slowBonus);
    for (int v = firstDraw; v <= lastDraw; ++v)
        for (int level = 1; level <= 4; ++level)
            for (bool endless : {false, true}) {
                const SymbolKind kind = SymbolForDraw(v, level, endless);
                const int expectedPicture = picture == 2005 && endless ? 2007 : picture;
                QCOMPARE(kind.Picture, expectedPicture);
                QCOMPARE(kind.Points, pointsByLevel[level - 1]);
                QCOMPARE(kind.LifeBonus, lifeBonus);
                QCOMPARE(kind.SlowBonus, slowBonus);
            }
}

void TestRules::symbolShares() {
    QMap<int, int> shares;
    for (int v = 0; v < 100; ++v)
        ++shares[SymbolForDraw(v, 1, false).Picture];
    const QMap<int, int> expected{{105, 1},   {2006, 1}, {2005, 48}, {2002, 13},
                                  {2000, 12}, {1997, 7}, {1995, 6},  {1993, 4},
                                  {1991, 3},  {1989, 2}, {1987, 2},  {1985, 1}};
    QCOMPARE(shares, expected);
}

void TestRules::levelTable_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("speedBase");
    QTest::addColumn<int>("spawnRate");
    QTest::newRow("1") << 1 << "Das Morvanispiel für Einsteiger" << 0 << 5;
    QTest::newRow("2") << 2 << "Das Morvanispiel für Kanadier" << 70 << 5;
    QTest::newRow("3") << 3 << "Das Morvanispiel für Kanadier und Römer" << 70 << 10;
    QTest::newRow("4") << 4 << "Das Morvanispiel für total Verückte ;-)" << 140 << 10;
}

void TestRules::levelTable() {
    QFETCH(int, level);
    QFETCH(QString, caption);
    QFETCH(int, speedBase);
    QFETCH(int, spawnRate);
    const LevelSettings settings = LevelTable(LevelNumbered(level));
    QCOMPARE(QString::fromUtf8(LevelNumbered(level).Row().title), caption);
    QCOMPARE(settings.SpeedBase, speedBase);
    QCOMPARE(settings.SpeedDivisor, 70);
    QCOMPARE(settings.SpawnRate, spawnRate);
    // A number beside the table is no level at all.
    QVERIFY(!Levels::Id::Numbered(0));
    QVERIFY(!Levels::Id::Numbered(5));
}

void TestRules::fallSpeed_data() {
    QTest::addColumn<int>("spawnCount");
    QTest::addColumn<int>("speedBase");
    QTest::addColumn<int>("slowDown");
    QTest::addColumn<int>("slowest");
    QTest::newRow("level 1 start") << 0 << 0 << 0 << 1;
    QTest::newRow("level 1 pressure 69") << 69 << 0 << 0 << 1;
    QTest::newRow("level 1 pressure 70") << 70 << 0 << 0 << 2;
    QTest::newRow("level 4 first symbol") << 0 << 140 << 0 << 3;
    QTest::newRow("level 4 after slow-down") << 5 << 140 << 10 << 2;
    QTest::newRow("level 2 slowed to zero") << 30 << 70 << 100 << 1;
}

void TestRules::fallSpeed() {
    QFETCH(int, spawnCount);
    QFETCH(int, speedBase);
    QFETCH(int, slowDown);
    QFETCH(int, slowest);
    const int pressure = Pressure(spawnCount, speedBase, slowDown);
    for (int draw = 0; draw < 3; ++draw)
        QCOMPARE(FallSpeed(draw, pressure, 70), slowest + draw);
}

void TestRules::spawnThreshold_data() {
    QTest::addColumn<int>("pressure");
    QTest::addColumn<int>("spawnRate");
    QTest::addColumn<int>("falling");
    QTest::addColumn<int>("threshold");
    QTest::newRow("level 1 start, empty field") << 0 << 5 << 0 << 10;
    QTest::newRow("level 1 start, three falling") << 0 << 5 << 3 << 7;
    QTest::newRow("eight falling") << 0 << 5 << 8 << 2;
    QTest::newRow("ten falling: none") << 0 << 5 << 10 << 0;
    QTest::newRow("crowded: negative") << 0 << 5 << 14 << -4;
    QTest::newRow("level 4 start") << 140 << 10 << 0 << 17;
    QTest::newRow("pressure 63") << 63 << 5 << 0 << 10;
    QTest::newRow("pressure 64") << 64 << 5 << 0 << 11;
}

void TestRules::spawnThreshold() {
    QFETCH(int, pressure);
    QFETCH(int, spawnRate);
    QFETCH(int, falling);
    QFETCH(int, threshold);
    QCOMPARE(SpawnThreshold(pressure, spawnRate, falling), threshold);
}

void TestRules::carPosition_data() {
    QTest::addColumn<int>("spawnCount");
    QTest::addColumn<int>("x");
    QTest::newRow("start") << 0 << 80;
    QTest::newRow("first") << 1 << 81;
    QTest::newRow("four") << 4 << 85;
    QTest::newRow("459") << 459 << 653;
    QTest::newRow("460") << 460 << 655;
}

void TestRules::carPosition() {
    QFETCH(int, spawnCount);
    QFETCH(int, x);
    QCOMPARE(CarPosition(spawnCount), x);
}

void TestRules::slowDownFloor_data() {
    QTest::addColumn<int>("slowDown");
    QTest::addColumn<int>("spawnCount");
    QTest::addColumn<int>("speedBase");
    QTest::addColumn<int>("expected");
    QTest::newRow("early level 1: floor at SpawnCount") << 0 << 4 << 0 << 4;
    QTest::newRow("level 1 after ten") << 0 << 10 << 0 << 10;
    QTest::newRow("room to spare") << 0 << 50 << 0 << 10;
    QTest::newRow("level 4 start") << 0 << 0 << 140 << 10;
    QTest::newRow("second bonus, floor") << 10 << 15 << 0 << 15;
}

void TestRules::slowDownFloor() {
    QFETCH(int, slowDown);
    QFETCH(int, spawnCount);
    QFETCH(int, speedBase);
    QFETCH(int, expected);
    const int result = SlowDownAfterBonus(slowDown, 10, spawnCount, speedBase);
    QCOMPARE(result, expected);
    QVERIFY(Pressure(spawnCount, speedBase, result) >= 0);
}

void TestRules::noOverflow() {
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    QCOMPARE(CarPosition(most), most);
    QVERIFY(CarPosition(most / 2) > CarPosition(most / 4));
    QCOMPARE(AddPoints(most - 10, 200), most);
    QCOMPARE(AddPoints(least + 10, -85), least);
    QCOMPARE(AddPoints(-30, 25), -5);
    QCOMPARE(Pressure(most, 140, 0), most);
    QCOMPARE(SlowDownAfterBonus(most - 5, 10, most, 140), most);
    QVERIFY(FallSpeed(2, most, 70) > 0);
}

void TestRules::livesPicture() {
    QCOMPARE(LivesPicture(5), 105);
    QCOMPARE(LivesPicture(1), 101);
    QCOMPARE(LivesPicture(0), 0);
    QCOMPARE(LivesPicture(-1), 0);
}

MORVANI_TEST_MAIN(TestRules)
#include "test_rules.moc"
