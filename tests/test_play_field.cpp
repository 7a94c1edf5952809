// The play field draws its symbols and popups itself, in one pass: what the
// player sees on screen after each tick and catch, the stacking order, and
// the pictures shared between symbols.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/ShownPicture.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "common/Levels.h"
#include "game/Rules.h"
#include "windows/Unit1.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <map>

namespace {
// What the window system got from the game: the window as last flushed.
QImage OnScreen() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return Form()
        ->screen()
        ->grabWindow(Form()->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The window drawn afresh from the game's state.
QImage DrawnAfresh() {
    return Form()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The field as a new field drawing the game's state now would show it.
QImage FieldDrawnFromTheGame() {
    QWidget panel;
    panel.resize(ControlNamed<QWidget>(Form(), "MainPanel")->size());
    TPlayField fresh(&panel, TheGame());
    LoadJpegResource(Pictures::Background, fresh);
    fresh.SetNotice(ControlNamed<TPlayField>(Form(), "MainImage")->Notice());
    fresh.Follow();
    return fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The field's part of what the window system got.
QImage FieldOnScreen() {
    const QImage shot = OnScreen();
    const qreal ratio = shot.devicePixelRatio();
    const TPlayField* field = ControlNamed<TPlayField>(Form(), "MainImage");
    return shot.copy(QRect(field->mapTo(Form(), QPoint()) * ratio, field->size() * ratio));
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
    return ControlNamed<QWidget>(Form(), "MainPanel")
               ->grab(QRect(at, QSize(1, 1)))
               .toImage()
               .pixel(0, 0) &
           0xFFFFFF;
}

// A pixel inside the 2005 logo's arch, and its colour.
constexpr QPoint InsideLogo{15, 50};
QRgb LogoColour() {
    return Pictures::ReadPicture(Pictures::BitmapPath(Pictures::CurrentLogo), "bmp")
               .pixel(InsideLogo) &
           0xFFFFFF;
}

constexpr int Kinds[] = {Kind2005, Kind2002, KindDoves, KindCarLogo};
// How `place` of the field looks with the piece there drawn by the field and
// with `own` (a widget of its own, made for the comparison) drawing itself
// there instead, once `takeAway` took the piece off the field: the number of
// pixels that differ. `own` is destroyed.
int DifferencesFromItsOwnDrawing(const QRect& place, const std::function<void()>& takeAway,
                                 QWidget* own) {
    const QImage drawnByField = ControlNamed<QWidget>(Form(), "MainPanel")->grab(place).toImage();
    own->setGeometry(place);
    own->show();
    takeAway();
    const QImage drawnByItself = ControlNamed<QWidget>(Form(), "MainPanel")->grab(place).toImage();
    delete own;
    return Differences(drawnByField.convertToFormat(QImage::Format_RGB32),
                       drawnByItself.convertToFormat(QImage::Format_RGB32));
}
// The field as the painter's algorithm draws it from the game's state: the
// field's colour, the background picture centred, then every symbol's keyed
// picture and every popup's number whole, oldest first, each over all before.
QImage FieldPaintedPieceByPiece() {
    const TPlayField* field = ControlNamed<TPlayField>(Form(), "MainImage");
    QImage painted(field->size(), QImage::Format_RGB32);
    painted.fill(QColor(Style::FieldBlue));
    QPainter painter(&painted);
    const QImage& background = field->Picture();
    painter.drawImage(TImage::PictureRect(field->size(), background.size(), TImage::Fit::Center),
                      background);
    std::map<int, ShownPicture> pictures;
    const auto pictureOf = [&pictures](int number) -> const QImage& {
        auto known = pictures.find(number);
        if (known == pictures.end()) {
            ShownPicture picture(ShownPicture::Fit::Stretch, ShownPicture::Key::Transparent);
            LoadBitmapResource(number, picture);
            picture.Prepare({Rules::SymbolSize, Rules::SymbolSize}, 1);
            known = pictures.emplace(number, std::move(picture)).first;
        }
        return known->second.Shown();
    };
    auto symbol = TheGame().FallingList().begin();
    auto popup = TheGame().PopupList().begin();
    while (symbol != TheGame().FallingList().end() || popup != TheGame().PopupList().end()) {
        if (popup == TheGame().PopupList().end() ||
            (symbol != TheGame().FallingList().end() && symbol->Layer < popup->Layer)) {
            painter.drawImage(TPlayField::SymbolRect(*symbol).topLeft(),
                              pictureOf(symbol->Picture));
            ++symbol;
        } else {
            painter.setFont(field->PopupFont());
            painter.setPen(TPlayField::PopupColour());
            painter.drawText(TPlayField::PopupRect(*popup), Qt::AlignLeft | Qt::AlignVCenter,
                             Rules::NumberText(popup->Value));
            ++popup;
        }
    }
    return painted;
}

// 40 symbols spread over the field's width and from above it down to
// `lowest`: more than a tick would let come, made directly as a tick makes them.
void FillBusyField(ScriptedRandom& draws, int lowest) {
    for (int i = 0; i < 40; ++i) {
        draws.Script({i % 3, Kinds[i % 4], (i * 137) % 670});
        Probe().AddSymbol(-80 + i * (lowest + 80) / 40);
    }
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
    // The popup of the only symbol rises and goes with no symbol left on the
    // field: the screen follows every tick of it, and afterwards a press
    // where it was lands on the bare field.
    void lastPopupRisesAndGoes();
    // A busy field followed over several ticks with only the screen in
    // between, looked at once at the end: no tick's repaint is lost.
    void busyScreenKeepsUpUnwatched();
    // A crowded field, where symbols hide most of those beneath them and the
    // field draws only what shows, after each of many ticks of partial
    // repaints, catches with their popups rising among the symbols, and
    // symbols leaving at the bottom: the screen is every piece painted whole
    // in turn over the others.
    void crowdedScreenIsEveryPieceDrawnInTurn();
    // A newer symbol lies over an older one and over an older popup; a popup
    // lies over the older symbols.
    void newestOnTop();
    // A popup's box holds the lettering of every value a catch can show, and
    // the popup drawn by the field looks as a label of that box draws itself;
    // a symbol as its picture control draws itself.
    void popupLooksAsItsLabel();
    void symbolLooksAsItsPicture();
    // Symbols that show the same picture share it and its keyed form.
    void symbolsShareTheirPicture();
};

void TestPlayField::lastPopupRisesAndGoes() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2005);
    Place(symbol, {300, 200});
    ClickSymbol(symbol);
    Form()->Timer1->stop();
    QVERIFY(TheGame().FallingList().empty());
    QCOMPARE(TheGame().PopupList().size(), size_t(1));
    const QRect risen =
        ControlNamed<TPlayField>(Form(), "MainImage")->PopupRect(TheGame().PopupList().front());
    QCOMPARE(Differences(FieldOnScreen(), FieldDrawnFromTheGame()), 0);
    for (int tick = 1; tick <= Rules::PopupRise + 2; ++tick) {
        QuietTick(draws);
        QCOMPARE(Differences(FieldOnScreen(), FieldDrawnFromTheGame()), 0);
    }
    QVERIFY(TheGame().PopupList().empty());
    QVERIFY(!ControlNamed<TPlayField>(Form(), "MainImage")->SymbolAt(risen.center()));
}

void TestPlayField::screenFollowsEveryChange() {
    GameFixture game(4);
    ScriptedRandom draws(TheGame());
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 6; ++i)
        SpawnSymbol(draws, i % 3, Kinds[i % 4], 100 * i);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 40; ++i)
        QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    // A catch: the symbol goes, a popup comes and rises, then goes.
    ClickSymbol(TheGame().FallingList().front());
    Form()->Timer1->stop();
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 3; ++i)
        QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    for (int i = 0; i < 6; ++i)
        QuietTick(draws);
    QVERIFY(TheGame().PopupList().empty());
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    // Moved by hand, missed at the bottom, cleared for a new game.
    Place(TheGame().FallingList().back(), {20, 200});
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    Place(TheGame().FallingList().front(),
          {0, ControlNamed<TPlayField>(Form(), "MainImage")->height() + 2});
    QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    TheGame().Start(TheGame().Level());
    Form()->Timer1->stop();
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
}

void TestPlayField::busyScreenFollowsEveryChange() {
    GameFixture game(4);
    ScriptedRandom draws(TheGame());
    const int depth = ControlNamed<TPlayField>(Form(), "MainImage")->height();
    FillBusyField(draws, depth);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    // Near the bottom a symbol starts again at the top: none is missed.
    const auto keepOnField = [depth] { Probe().StartAgainAbove(depth - 100, -80); };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            keepOnField();
            QuietTick(draws);
            QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
        }
        // Catches among the others: symbols go, popups come and rise.
        for (int i = 0; i < 3; ++i) {
            ClickSymbol(TheGame().FallingList()[size_t(5 + 7 * i)]);
            Form()->Timer1->stop();
        }
        QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    }
    // Two symbols missed at the bottom, then a new game.
    keepOnField();
    Place(TheGame().FallingList()[3], {TheGame().FallingList()[3].Left, depth + 2});
    Place(TheGame().FallingList()[9], {TheGame().FallingList()[9].Left, depth + 2});
    QuietTick(draws);
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
    TheGame().Start(TheGame().Level());
    Form()->Timer1->stop();
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
}

void TestPlayField::busyScreenKeepsUpUnwatched() {
    GameFixture game(4);
    ScriptedRandom draws(TheGame());
    // Above the bottom, so that twelve ticks miss none.
    FillBusyField(draws, ControlNamed<TPlayField>(Form(), "MainImage")->height() - 100);
    QCoreApplication::processEvents();
    // Grabbing the window would paint it afresh: only the screen looks on.
    for (int i = 0; i < 12; ++i) {
        QuietTick(draws);
        QCoreApplication::processEvents();
    }
    QCOMPARE(Differences(OnScreen(), DrawnAfresh()), 0);
}

void TestPlayField::crowdedScreenIsEveryPieceDrawnInTurn() {
    GameFixture game(4);
    QCOMPARE(ControlNamed<TPlayField>(Form(), "MainImage")->devicePixelRatioF(), 1.0);
    ScriptedRandom draws(TheGame());
    const int depth = ControlNamed<TPlayField>(Form(), "MainImage")->height();
    for (int i = 0; i < 300; ++i) {
        draws.Script({i % 3, Kinds[i % 4], (i * 137) % 670});
        Probe().AddSymbol(-80 + i * (depth + 80) / 300);
    }
    QCOMPARE(Differences(FieldOnScreen(), FieldPaintedPieceByPiece()), 0);
    for (int tick = 1; tick <= 24; ++tick) {
        // Near the bottom a symbol starts again at the top; those sent past
        // it cost no life that would end the game.
        Probe().StartAgainAbove(depth - 100, -80);
        Probe().SetLives(Rules::StartLives);
        if (tick % 4 == 0) {
            // The newest symbol at its visible top row, where nothing lies over it.
            const TBierFlasche& newest = TheGame().FallingList().back();
            Place(newest, {newest.Left, std::max(newest.Top, 0)});
            ClickSymbol(newest);
            Form()->Timer1->stop();
        }
        if (tick % 6 == 0)
            Place(TheGame().FallingList()[size_t(tick)],
                  {TheGame().FallingList()[size_t(tick)].Left, depth + 2});
        QuietTick(draws);
        QCOMPARE(Differences(FieldOnScreen(), FieldPaintedPieceByPiece()), 0);
    }
    QVERIFY(!TheGame().PopupList().empty());
}

void TestPlayField::newestOnTop() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    Place(SpawnSymbol(draws, 0, Kind2002), {100, 100});
    Place(SpawnSymbol(draws, 0, Kind2005), {100, 100});
    const std::uint64_t newer = TheGame().FallingList().back().Layer;
    QCOMPARE(FieldPixel(QPoint(100, 100) + InsideLogo), LogoColour());

    // A popup, and a point of its navy lettering.
    const TBierFlasche& caught = SpawnSymbol(draws, 0, Kind2005);
    Place(caught, {300, 200});
    ClickSymbol(caught);
    Form()->Timer1->stop();
    const QRect text =
        ControlNamed<TPlayField>(Form(), "MainImage")->PopupRect(TheGame().PopupList().back());
    std::optional<QPoint> lettering;
    for (int y = text.top(); y <= text.bottom() && !lettering; ++y)
        for (int x = text.left(); x <= text.right() && !lettering; ++x)
            if (FieldPixel({x, y}) == 0x000080)
                lettering = QPoint(x, y);
    QVERIFY(lettering);
    // The popup lies over a symbol made before it...
    Place(Symbol(newer), {*lettering - InsideLogo});
    QCOMPARE(FieldPixel(*lettering), 0x000080u);
    // ...and under one made after it.
    Place(SpawnSymbol(draws, 0, Kind2005), {*lettering - InsideLogo});
    QCOMPARE(FieldPixel(*lettering), LogoColour());
}

void TestPlayField::popupLooksAsItsLabel() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2002);
    Place(symbol, {200, 150});
    ClickSymbol(symbol);
    Form()->Timer1->stop();
    const TPlayField& field = *ControlNamed<TPlayField>(Form(), "MainImage");
    const TPunktAnzeige& popup = TheGame().PopupList().back();
    // A label drawing itself at the same place, as the popup would.
    auto* own = new QLabel(ControlNamed<QWidget>(Form(), "MainPanel"));
    own->setFont(field.PopupFont());
    QPalette palette = own->palette();
    palette.setColor(QPalette::WindowText, field.PopupColour());
    own->setPalette(palette);
    own->setText(QString::number(popup.Value));
    // The popup's box, which presses and the record know, holds the lettering
    // of every value a catch can show...
    for (int level = Levels::First; level <= Levels::Last; ++level)
        for (int draw = 0; draw < Rules::DrawRange; ++draw)
            for (const bool endless : {false, true}) {
                const int points = Rules::SymbolForDraw(draw, level, endless).Points;
                own->setText(QString::number(points));
                own->adjustSize();
                const QSize box = field.PopupRect({0, 0, 0, 1, points, 0}).size();
                QVERIFY2(own->width() <= box.width() && own->height() <= box.height(),
                         qPrintable(QString::number(points)));
            }
    // ...and shows it as a label of the box's size does.
    own->setText(QString::number(popup.Value));
    own->resize(field.PopupRect(popup).size());
    QCOMPARE(DifferencesFromItsOwnDrawing(
                 field.PopupRect(popup), [] { Probe().ClearPopups(); }, own),
             0);
}

void TestPlayField::symbolLooksAsItsPicture() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    const TBierFlasche& symbol = SpawnSymbol(draws, 0, Kind2002);
    Place(symbol, {130, 60}); // over the background picture's edge
    auto* own =
        new TImage(ControlNamed<QWidget>(Form(), "MainPanel"), TPlayField::SymbolRect(symbol),
                   TImage::Fit::Stretch, TImage::Key::Transparent);
    LoadBitmapResource(2002, *own);
    QCOMPARE(DifferencesFromItsOwnDrawing(
                 TPlayField::SymbolRect(symbol), [] { Probe().ClearSymbols(); }, own),
             0);
}

void TestPlayField::symbolsShareTheirPicture() {
    GameFixture game(1);
    ScriptedRandom draws(TheGame());
    for (int i = 0; i < 5; ++i)
        SpawnSymbol(draws, 0, Kind2005, 100 * i);
    SpawnSymbol(draws, 0, Kind2002);
    // One picture per picture number, drawn for every symbol that shows it,
    // holding the catalogue's own copy; no widget but the field itself.
    const std::vector<const ShownPicture*> pictures =
        ControlNamed<TPlayField>(Form(), "MainImage")->Stamps();
    QCOMPARE(pictures.size(), size_t(2));
    QVERIFY(ControlNamed<TPlayField>(Form(), "MainImage")->findChildren<QWidget*>().isEmpty());
    QCOMPARE(pictures.back()->Picture().constBits(),
             Pictures::ReadPicture(Pictures::BitmapPath(Pictures::CurrentLogo), "bmp").constBits());
}

MORVANI_TEST_MAIN(TestPlayField)
#include "test_play_field.moc"
