// Pictures on a screen with more than one device pixel per pixel (this test
// runs with QT_SCALE_FACTOR=2, 1.5 and 1.25): the double-size artwork shows,
// crisp at a whole-number density and shrunk smoothly in between, with no key
// colour showing or bleeding into an edge, each size made once and shared,
// and presses land as they do at normal density.

#include "DensityChecks.h"
#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "windows/UAuswahl.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <array>
#include <cmath>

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

// The density this run is for; whether it is a whole number.
qreal Ratio() {
    return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
}
bool WholeRatio() {
    return Ratio() == std::floor(Ratio());
}
} // namespace

class TestPicturesDensity : public QObject {
    Q_OBJECT
private slots:
    void screenHasTheDensityAskedFor();
    // Every picture's double-size form: twice the size, the same colour in the corners.
    void sharpCatalogue_data();
    void sharpCatalogue();
    // The level buttons are drawn from the double-size pictures: at a whole
    // density not merely doubled, in between shrunk smoothly (soft edges,
    // and wherever they draw anything, no trace of the key colour).
    void levelButtonsFromTheSharpArt();
    // Nowhere on the screens does a key-coloured pixel show, nor a pink edge.
    void levelScreenShowsNoKey();
    void successScreenShowsNoKey();
    void playFieldShowsNoKey();
    // Symbols of one kind share one prepared picture at this density too.
    void symbolsShareOnePicture();
    // The transparent corner shows the field beneath and still takes the press.
    void pressOnTransparentCornerCatches();
    void levelButtonCornerChooses();
};

void TestPicturesDensity::screenHasTheDensityAskedFor() {
    ShownLevelScreen screen;
    QCOMPARE(LevelForm()->devicePixelRatioF(), Ratio());
    QVERIFY(Ratio() > 1);
}

void TestPicturesDensity::sharpCatalogue_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("corners"); // -1: no one colour
    for (const CataloguePicture& picture : PictureCatalogue())
        QTest::newRow(qPrintable(picture.row))
            << picture.path << picture.size << (picture.corners ? int(*picture.corners) : -1);
}

void TestPicturesDensity::sharpCatalogue() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, corners);
    const QImage sharp = Pictures::ReadPicture(Pictures::SharpPath(path), "png");
    QCOMPARE(sharp.size(), size * 2);
    if (corners >= 0)
        CheckCorners(sharp, QRgb(corners));
}

void TestPicturesDensity::levelButtonsFromTheSharpArt() {
    ShownLevelScreen screen;
    if (WholeRatio()) {
        const QImage button =
            ShotOf(LevelForm(), ControlNamed<TImage>(LevelForm(), "RLK2005IMAGE"));
        QCOMPARE(button.size(), QSize(180, 180));
        // The logo's outlines and lettering fall between the blocks: hundreds of
        // mixed blocks, where a doubled 90 x 90 picture has none.
        QVERIFY2(MixedBlocks(button) > 500, qPrintable(QString::number(MixedBlocks(button))));
        return;
    }
    for (const TImage* button : LevelButtons()) {
        const QImage shown = button->Shown();
        QCOMPARE(shown.size(), QSize(qRound(90 * Ratio()), qRound(90 * Ratio())));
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

void TestPicturesDensity::levelScreenShowsNoKey() {
    ShownLevelScreen screen;
    const QImage shot = Shot(LevelForm());
    QCOMPARE(PixelsOf(shot, KeyPink), 0);
    QCOMPARE(PinkishPixels(shot), 0);
}

void TestPicturesDensity::successScreenShowsNoKey() {
    GameFixture game(1);
    ShowAndWait(SuccessForm());
    const QImage shot = Shot(SuccessForm());
    QCOMPARE(PixelsOf(shot, KeyGreen), 0);
    QCOMPARE(PixelsOf(shot, KeyPink), 0);
    if (WholeRatio())
        QVERIFY(MixedBlocks(ShotOf(SuccessForm(),
                                   ControlNamed<TImage>(SuccessForm(), "SydneyImage"))) > 200);
    SuccessForm()->hide();
}

void TestPicturesDensity::playFieldShowsNoKey() {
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
    QCOMPARE(PinkishPixels(ShotOf(Form(), ControlNamed<QWidget>(Form(), "MainPanel"))), 0);
}

void TestPicturesDensity::symbolsShareOnePicture() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Place(SpawnSymbol(draws, 0, Kind2005), {100, 100});
    Place(SpawnSymbol(draws, 0, Kind2005), {300, 100});
    // The field draws both from one picture, made for this density.
    const std::vector<const ShownPicture*> pictures =
        ControlNamed<TPlayField>(Form(), "MainImage")->Stamps();
    QCOMPARE(pictures.size(), size_t(1));
    QCOMPARE(pictures.front()->Shown().width(), qRound(90 * Ratio()));
}

void TestPicturesDensity::pressOnTransparentCornerCatches() {
    GameFixture game(1);
    const QRect corner(QPointF(QPointF(200, 150) * Ratio()).toPoint(), QSize(4, 4));
    const auto shown = [corner] {
        return ShotOf(Form(), ControlNamed<QWidget>(Form(), "MainPanel")).copy(corner);
    };
    const QImage field = shown();
    // The corner's device pixels show the field beneath, untouched.
    CheckCornerPressCatches([&] { QCOMPARE(shown(), field); });
}

void TestPicturesDensity::levelButtonCornerChooses() {
    CheckLevelButtonCornerChooses();
}

MORVANI_TEST_MAIN(TestPicturesDensity)
#include "test_pictures_density.moc"
