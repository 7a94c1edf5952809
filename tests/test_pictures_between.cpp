// Pictures on a screen whose density lies between whole numbers (this test
// runs with QT_SCALE_FACTOR=1.5 and 1.25): the double-size artwork shrinks
// smoothly, with no key colour showing or bleeding into an edge, each size
// made once and shared, and presses land as they do at normal density.

#include "DensityChecks.h"
#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "windows/UAuswahl.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <array>

namespace {
// Pixels that lean towards the pink key: what a shrink that mixed the key
// colour into an edge would leave.
int PinkishPixels(const QImage& shot) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            count += qRed(p) > 160 && qBlue(p) > 160 && qGreen(p) < qRed(p) - 60 &&
                     qGreen(p) < qBlue(p) - 60;
        }
    return count;
}

std::array<const TImage*, 4> LevelButtons() {
    return {ControlNamed<TImage>(LevelForm(), "RLK2005IMAGE"),
            ControlNamed<TImage>(LevelForm(), "RLK2002IMAGE"),
            ControlNamed<TImage>(LevelForm(), "RLK2000IMAGE"),
            ControlNamed<TImage>(LevelForm(), "RLKallesIMAGE")};
}
} // namespace

class TestPicturesBetween : public QObject {
    Q_OBJECT
private slots:
    void screenDensityIsBetweenWholeNumbers();
    // Each level button is the double-size picture shrunk smoothly: soft
    // edges, and wherever it draws anything, no trace of the key colour.
    void levelButtonsShrinkSmoothly();
    // Nowhere on the screens does a key-coloured pixel show, nor a pink edge.
    void levelScreenShowsNoKey();
    void successScreenShowsNoKey();
    void playFieldShowsNoKey();
    // Symbols of one kind share one prepared picture at this density too.
    void symbolsShareOnePicture();
    // The transparent corner still takes the press.
    void pressOnTransparentCornerCatches();
    void levelButtonCornerChooses();
};

void TestPicturesBetween::screenDensityIsBetweenWholeNumbers() {
    ShownLevelScreen screen;
    const qreal ratio = LevelForm()->devicePixelRatioF();
    QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    QVERIFY(ratio > 1 && ratio < 2);
}

void TestPicturesBetween::levelButtonsShrinkSmoothly() {
    ShownLevelScreen screen;
    const qreal ratio = LevelForm()->devicePixelRatioF();
    for (const TImage* button : LevelButtons()) {
        const QImage shown = button->Shown();
        QCOMPARE(shown.size(), QSize(qRound(90 * ratio), qRound(90 * ratio)));
        int softEdge = 0, keyLike = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y); // unpremultiplied
                softEdge += qAlpha(p) > 0 && qAlpha(p) < 255;
                keyLike += qAlpha(p) > 0 && qRed(p) > 200 && qBlue(p) > 200 && qGreen(p) < 60;
            }
        // Copied pixels are either drawn or not; averaged ones soften the outline.
        QVERIFY2(softEdge > 100, qPrintable(QString::number(softEdge)));
        QCOMPARE(keyLike, 0);
    }
}

void TestPicturesBetween::levelScreenShowsNoKey() {
    ShownLevelScreen screen;
    const QImage shot = Shot(LevelForm());
    QCOMPARE(PixelsOf(shot, KeyPink), 0);
    QCOMPARE(PinkishPixels(shot), 0);
}

void TestPicturesBetween::successScreenShowsNoKey() {
    GameFixture game(1);
    ShowAndWait(SuccessForm());
    const QImage shot = Shot(SuccessForm());
    QCOMPARE(PixelsOf(shot, KeyGreen), 0);
    QCOMPARE(PixelsOf(shot, KeyPink), 0);
    SuccessForm()->hide();
}

void TestPicturesBetween::playFieldShowsNoKey() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    PlaceOneOfEachKind(draws);
    const QImage shot = Shot(Form());
    QCOMPARE(PixelsOf(shot, KeyPink), 0);
    QCOMPARE(PixelsOf(shot, KeyGreen), 0);
    QCOMPARE(PinkishPixels(ShotOf(Form(), Form()->MainPanel)), 0);
}

void TestPicturesBetween::symbolsShareOnePicture() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Place(SpawnSymbol(draws, 0, Kind2005), {100, 100});
    Place(SpawnSymbol(draws, 0, Kind2005), {300, 100});
    // The field draws both from one picture control, shrunk for this density.
    const QList<TImage*> pictures = Form()->MainImage->findChildren<TImage*>();
    QCOMPARE(pictures.size(), 1);
    QVERIFY(pictures.front()->Shown().width() > 90);
}

void TestPicturesBetween::pressOnTransparentCornerCatches() {
    GameFixture game(1);
    CheckCornerPressCatches();
}

void TestPicturesBetween::levelButtonCornerChooses() {
    CheckLevelButtonCornerChooses();
}

MORVANI_TEST_MAIN(TestPicturesBetween)
#include "test_pictures_between.moc"
