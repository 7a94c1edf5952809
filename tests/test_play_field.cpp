// The play field draws its symbols and popups itself, in one pass: what the
// player sees on screen after each tick and catch, the stacking order, and
// the pictures shared between symbols.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "game/Unit1.h"

#include <QLabel>
#include <QScreen>

namespace {
// What the window system got from the game: the window as last flushed.
QImage OnScreen() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return Form1->screen()
        ->grabWindow(Form1->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The window drawn afresh from the game's state.
QImage DrawnAfresh() {
    return Form1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels where two shots differ.
int Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

QRgb FieldPixel(QPoint at) {
    return Form1->MainPanel->grab(QRect(at, QSize(1, 1))).toImage().pixel(0, 0) & 0xFFFFFF;
}

// A pixel inside the 2005 logo's arch, and its colour.
constexpr QPoint InsideLogo{15, 50};
QRgb LogoColour() {
    return Pictures::ReadPicture(Pictures::BitmapPath(Pictures::CurrentLogo), "bmp")
               .pixel(InsideLogo) &
           0xFFFFFF;
}

constexpr int Kinds[] = {Kind2005, Kind2002, KindDoves, KindCarLogo};
// How `place` of the field looks with `piece` drawn by the field and with
// `own` (a widget of its own, made for the comparison) drawing itself there
// instead: the number of pixels that differ. `own` is destroyed.
int DifferencesFromItsOwnDrawing(QWidget* piece, QWidget* own) {
    const QRect place = piece->geometry();
    const QImage drawnByField = Form1->MainPanel->grab(place).toImage();
    own->setGeometry(place);
    own->show();
    piece->hide();
    const QImage drawnByItself = Form1->MainPanel->grab(place).toImage();
    delete own;
    piece->show();
    return Differences(drawnByField.convertToFormat(QImage::Format_RGB32),
                       drawnByItself.convertToFormat(QImage::Format_RGB32));
}
} // namespace

class TestPlayField : public QObject {
    Q_OBJECT
private slots:
    // After every kind of change the screen shows exactly the game's state:
    // nothing left behind where a symbol or popup was, nothing missing.
    void screenFollowsEveryChange();
    // The same on a busy field, which repaints differently: 40 symbols
    // spread over its width and depth, popups among them, symbols leaving.
    void busyScreenFollowsEveryChange();
    // A newer symbol lies over an older one and over an older popup; a popup
    // lies over the older symbols.
    void newestOnTop();
    // The popup drawn by the field looks as the label draws itself, and a
    // symbol as its picture control draws itself.
    void popupLooksAsItsLabel();
    void symbolLooksAsItsPicture();
    // Symbols that show the same picture share it and its keyed form.
    void symbolsShareTheirPicture();
};

void TestPlayField::screenFollowsEveryChange() {
    GameFixture game(4);
    ScriptedRandom draws;
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 6; ++i)
        SpawnSymbol(draws, i % 3, Kinds[i % 4], 100 * i);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 40; ++i)
        QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    // A catch: the symbol goes, a popup comes and rises, then goes.
    Click(FallingList.front()->Image);
    Form1->Timer1->stop();
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 3; ++i)
        QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 6; ++i)
        QuietTick(draws);
    QVERIFY(PopupList.empty());
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    // Moved by hand, missed at the bottom, cleared for a new game.
    FallingList.back()->Image->move(20, 200);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    FallingList.front()->Image->move(0, Form1->MainImage->height() + 2);
    QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    Form1->ResetGame();
    Form1->Timer1->stop();
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
}

void TestPlayField::busyScreenFollowsEveryChange() {
    GameFixture game(4);
    ScriptedRandom draws;
    const int depth = Form1->MainImage->height();
    for (int i = 0; i < 40; ++i) {
        // More than a tick would let come: made directly, as a tick makes them.
        draws.Script({i % 3, Kinds[i % 4], (i * 137) % 670});
        FallingList.push_back(std::make_unique<TBierFlasche>());
        TImage& image = *FallingList.back()->Image;
        image.move(image.x(), -80 + i * (depth + 80) / 40);
    }
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    // Near the bottom a symbol starts again at the top: none is missed.
    const auto keepOnField = [depth] {
        for (const auto& symbol : FallingList)
            if (symbol->Image->y() > depth - 100)
                symbol->Image->move(symbol->Image->x(), -80);
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            keepOnField();
            QuietTick(draws);
            QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
        }
        // Catches among the others: symbols go, popups come and rise.
        for (int i = 0; i < 3; ++i) {
            Click(FallingList[size_t(5 + 7 * i)]->Image);
            Form1->Timer1->stop();
        }
        QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    }
    // Two symbols missed at the bottom, then a new game.
    keepOnField();
    FallingList[3]->Image->move(FallingList[3]->Image->x(), depth + 2);
    FallingList[9]->Image->move(FallingList[9]->Image->x(), depth + 2);
    QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    Form1->ResetGame();
    Form1->Timer1->stop();
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
}

void TestPlayField::newestOnTop() {
    GameFixture game(1);
    ScriptedRandom draws;
    TBierFlasche& older = SpawnSymbol(draws, 0, Kind2002);
    older.Image->move(100, 100);
    TBierFlasche& newer = SpawnSymbol(draws, 0, Kind2005);
    newer.Image->move(100, 100);
    QCOMPARE(FieldPixel(QPoint(100, 100) + InsideLogo), LogoColour());

    // A popup, and a point of its navy lettering.
    TBierFlasche& caught = SpawnSymbol(draws, 0, Kind2005);
    caught.Image->move(300, 200);
    Click(caught.Image);
    Form1->Timer1->stop();
    const QRect text = PopupList.back()->ScoreLabel->geometry();
    std::optional<QPoint> lettering;
    for (int y = text.top(); y <= text.bottom() && !lettering; ++y)
        for (int x = text.left(); x <= text.right() && !lettering; ++x)
            if (FieldPixel({x, y}) == 0x000080)
                lettering = QPoint(x, y);
    QVERIFY(lettering);
    // The popup lies over a symbol made before it...
    newer.Image->move(*lettering - InsideLogo);
    QCOMPARE(FieldPixel(*lettering), 0x000080u);
    // ...and under one made after it.
    SpawnSymbol(draws, 0, Kind2005).Image->move(*lettering - InsideLogo);
    QCOMPARE(FieldPixel(*lettering), LogoColour());
}

void TestPlayField::popupLooksAsItsLabel() {
    GameFixture game(1);
    ScriptedRandom draws;
    TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2002);
    symbol.Image->move(200, 150);
    Click(symbol.Image);
    Form1->Timer1->stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLabel* popup = PopupList.back()->ScoreLabel;
    // The same label drawing itself at the same place.
    auto* own = new QLabel(Form1->MainPanel);
    own->setFont(popup->font());
    own->setPalette(popup->palette());
    own->setText(popup->text());
    QCOMPARE(DifferencesFromItsOwnDrawing(popup, own), 0);
}

void TestPlayField::symbolLooksAsItsPicture() {
    GameFixture game(1);
    ScriptedRandom draws;
    TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2002);
    symbol.Image->move(130, 60); // over the background picture's edge
    auto* own = new TImage(Form1->MainPanel, symbol.Image->geometry(), TImage::Fit::Stretch,
                           TImage::Key::Transparent);
    LoadBitmapResource(2002, *own);
    QCOMPARE(DifferencesFromItsOwnDrawing(symbol.Image, own), 0);
}

void TestPlayField::symbolsShareTheirPicture() {
    GameFixture game(1);
    ScriptedRandom draws;
    const TImage* first = SpawnSymbol(draws, 0, Kind2005).Image;
    for (int i = 1; i < 5; ++i) {
        const TImage* next = SpawnSymbol(draws, 0, Kind2005, 100 * i).Image;
        QCOMPARE(next->Picture().constBits(), first->Picture().constBits());
        QCOMPARE(next->Shown().constBits(), first->Shown().constBits());
    }
}

MORVANI_TEST_MAIN(TestPlayField)
#include "test_play_field.moc"
