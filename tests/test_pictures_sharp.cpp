// Pictures on a high-density screen (this test runs with QT_SCALE_FACTOR=2):
// the double-size artwork shows, the key colour never shows, and presses land
// as they do at normal density.

#include "DensityChecks.h"
#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "windows/UAuswahl.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

namespace {
// 2 x 2 blocks (on the even grid) whose four pixels are not all alike: none
// at all where a normal-density picture is merely doubled.
int MixedBlocks(const QImage& shot) {
    int mixed = 0;
    for (int y = 0; y + 1 < shot.height(); y += 2)
        for (int x = 0; x + 1 < shot.width(); x += 2) {
            const QRgb first = shot.pixel(x, y);
            mixed += shot.pixel(x + 1, y) != first || shot.pixel(x, y + 1) != first ||
                     shot.pixel(x + 1, y + 1) != first;
        }
    return mixed;
}
} // namespace

class TestSharpPictures : public QObject {
    Q_OBJECT
private slots:
    void screenHasTwoDevicePixelsPerPixel();
    // Every picture's double-size form: twice the size, the same key in the corners.
    void sharpCatalogue_data();
    void sharpCatalogue();
    // The 2005 button is drawn from the double-size picture, not doubled.
    void levelButtonShowsFineDetail();
    // Nowhere on the screens does a key-coloured pixel show.
    void levelScreenShowsNoKey();
    void successScreenShowsNoKey();
    void playFieldShowsNoKey();
    // The transparent corner shows the field beneath and still takes the press.
    void pressOnTransparentCornerCatches();
    void levelButtonCornerChooses();
};

void TestSharpPictures::screenHasTwoDevicePixelsPerPixel() {
    ShownLevelScreen screen;
    QCOMPARE(LevelForm()->devicePixelRatioF(), 2.0);
}

void TestSharpPictures::sharpCatalogue_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("key"); // -1: opaque
    for (int n = 101; n <= 105; ++n)
        QTest::addRow("%d", n) << Pictures::BitmapPath(n) << QSize(101, 101) << int(KeyPink);
    for (int n : {1985, 1987, 1989, 1991, 1993, 1995, 1997, 2000, 2002, 2005, 2006})
        QTest::addRow("%d", n) << Pictures::BitmapPath(n) << QSize(90, 90) << int(KeyPink);
    QTest::addRow("2007") << Pictures::BitmapPath(2007) << QSize(90, 90) << int(KeyGreen);
    QTest::addRow("car") << Pictures::LayoutPicturePath(Pictures::Car) << QSize(138, 52)
                         << int(KeyPink);
    QTest::addRow("banner") << Pictures::LayoutPicturePath(Pictures::Banner) << QSize(369, 101)
                            << -1;
    QTest::addRow("background") << Pictures::JpegPath(Pictures::Background) << QSize(486, 463)
                                << -1;
}

void TestSharpPictures::sharpCatalogue() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, key);
    const QImage sharp = Pictures::ReadPicture(Pictures::SharpPath(path), "png");
    QCOMPARE(sharp.size(), size * 2);
    if (key < 0)
        return;
    const int r = sharp.width() - 1, b = sharp.height() - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
        QCOMPARE(sharp.pixel(corner) & 0xFFFFFF, QRgb(key));
}

void TestSharpPictures::levelButtonShowsFineDetail() {
    ShownLevelScreen screen;
    const QImage button = ShotOf(LevelForm(), ControlNamed<TImage>(LevelForm(), "RLK2005IMAGE"));
    QCOMPARE(button.size(), QSize(180, 180));
    // The logo's outlines and lettering fall between the blocks: hundreds of
    // mixed blocks, where a doubled 90 x 90 picture has none.
    QVERIFY2(MixedBlocks(button) > 500, qPrintable(QString::number(MixedBlocks(button))));
}

void TestSharpPictures::levelScreenShowsNoKey() {
    ShownLevelScreen screen;
    QCOMPARE(PixelsOf(Shot(LevelForm()), KeyPink), 0);
}

void TestSharpPictures::successScreenShowsNoKey() {
    GameFixture game(1);
    ShowAndWait(SuccessForm());
    const QImage shot = Shot(SuccessForm());
    QCOMPARE(PixelsOf(shot, KeyGreen), 0);
    QCOMPARE(PixelsOf(shot, KeyPink), 0);
    QVERIFY(MixedBlocks(ShotOf(SuccessForm(), SuccessForm()->SydneyImage)) > 200);
    SuccessForm()->hide();
}

void TestSharpPictures::playFieldShowsNoKey() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    // One symbol of each kind side by side, the next event's logo among them.
    PlaceOneOfEachKind(draws);
    Probe().SetGoal(Rules::EndlessGoal);
    Place(SpawnSymbol(draws, 0, Kind2005), {300, 300});
    QCOMPARE(TheGame().FallingList().back().Picture, Pictures::NextEventLogo);
    const QImage shot = Shot(Form());
    QCOMPARE(PixelsOf(shot, KeyPink), 0);
    QCOMPARE(PixelsOf(shot, KeyGreen), 0);
}

void TestSharpPictures::pressOnTransparentCornerCatches() {
    GameFixture game(1);
    const auto corner = [] {
        return ShotOf(Form(), Form()->MainPanel).copy(200 * 2, 150 * 2, 4, 4);
    };
    const QImage field = corner();
    // The corner's device pixels show the field beneath, untouched.
    CheckCornerPressCatches([&] { QCOMPARE(corner(), field); });
}

void TestSharpPictures::levelButtonCornerChooses() {
    CheckLevelButtonCornerChooses();
}

MORVANI_TEST_MAIN(TestSharpPictures)
#include "test_pictures_sharp.moc"
