#pragma once
// Test doubles and helpers shared by the tests.

#include "GameProbe.h"
#include "TestDoubles.h"
#include "app/Program.h"
#include "assets/TImage.h"
#include "windows/Controls.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

// Run `action` on the next modal screen that opens (polled from the event
// loop), then return. Call before the code that opens the screen.
void WhenModal(std::function<void(QWidget*)> action);

// Whether the player's action inside modal screen `modal` closed it. A
// screen the action left open is closed with result -1, so that the test goes
// on to report it instead of waiting for ever.
bool ClosedByThePlayer(QWidget* modal);

// Mouse input as the window system delivers it: to the window, which hands it
// to whatever widget lies under the point. `at` is in `widget`'s coordinates,
// its centre when left out.
void Hover(QWidget* widget, std::optional<QPoint> at = std::nullopt);
void Click(QWidget* widget, std::optional<QPoint> at = std::nullopt,
           Qt::MouseButton button = Qt::LeftButton);
void DoubleClick(QWidget* widget, std::optional<QPoint> at = std::nullopt);
// The pointer's shape where the last Hover or Click put it, as the window
// system shows it: the cursor of the widget under it.
Qt::CursorShape PointerShape();
// A double click whose halves land in two windows, as when a window appears
// under the pointer between them. The first half (press and release) goes to
// `widget`'s window; it returns the point on the desktop. The second half goes
// to the window of `screen` at that same point, soon enough to be a double click.
QPoint FirstHalfOfDoubleClick(QWidget* widget, std::optional<QPoint> at = std::nullopt);
void SecondHalfOfDoubleClick(QWidget* screen, QPoint onDesktop);

// Counts the ticks of every game the program plays while it lives, as their
// timers deliver them, whichever windows made the games.
class TickCounter final : public QObject {
public:
    TickCounter();
    ~TickCounter() override;
    int Ticks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Numbered picture `number` (BMP) as the catalogue holds it.
QImage Picture(int number);
// The background behind every screen (JPEG) as the catalogue holds it.
QImage BackgroundPicture();

// The key colours of the artwork: never shown.
constexpr QRgb KeyPink = 0xFF00FF, KeyGreen = 0x00FF00;
// Every picture of the catalogue: its resource path, format, size, and the
// colour of all four corners where they share one (the key colour of a
// keyed picture; none for the background photograph).
struct CataloguePicture {
    QString row;
    QString path;
    const char* format;
    QSize size;
    std::optional<QRgb> corners;
};
std::vector<CataloguePicture> PictureCatalogue();
// The test fails where a corner of `picture` shows another colour (RGB).
void CheckCorners(const QImage& picture, QRgb colour);

// Shows a window and waits until it is on the screen; a window that never
// shows ends the test program.
void ShowAndWait(QWidget* window);

// What a window shows, in device pixels.
QImage Shot(QWidget* window);
// The part of a window's shot that shows `part`, in device pixels.
QImage ShotOf(QWidget* window, QWidget* part);
// How many pixels of the shot have exactly that colour (RGB).
int PixelsOf(const QImage& shot, QRgb colour);

// The texts of the labels that do not lie wholly inside `screen`: none when
// every text fits.
QStringList LabelsCutOff(QWidget* screen);

// Colours a shot shows at points of its own (RGB).
struct ShownColour {
    QPoint at;
    QRgb colour;
};
// The test fails at the first point where `shot` shows another colour.
void CheckColours(const QImage& shot, std::initializer_list<ShownColour> expected);
// The RGB colour `widget` shows at `at`, as it draws itself.
QRgb ColourAt(QWidget* widget, QPoint at);

// A screen without title-bar buttons: its caption and client size, a tool
// window's frame (a plain caption on Windows, where a tool window has no
// taskbar button), no close button, and Escape does not leave it.
void CheckButtonlessScreen(QWidget* screen, const QString& caption, QSize size);

// The family the game's fonts are made with for the designed face `face`:
// the face where it is installed, else Liberation Sans where that is.
QString FamilyFor(const QString& face);

// A label of a screen as it shows: its text at its top-left in its font.
struct LabelRow {
    const char* name;
    QString text;
    QPoint pos;
    QFont font;
};
void CheckLabels(const QWidget* screen, std::initializer_list<LabelRow> rows);

// A picture control of a screen: where it lies, how its picture fits, whether
// its key colour shows what lies beneath, and the picture.
struct PictureRow {
    const char* name;
    QRect geometry;
    TImage::Fit fit;
    TImage::Key key;
    QImage picture;
};
void CheckPictures(const QWidget* screen, std::initializer_list<PictureRow> rows);
// The background picture behind a screen of `size`, centred in all of it.
PictureRow ScreenBackground(QSize size);
// Where `picture` shows its keyed corner at `corner` (its own coordinates),
// `screen` shows what `beneath` draws there.
void CheckKeyedCornerShowsBeneath(QWidget* screen, const TImage* picture, QWidget* beneath,
                                  QPoint corner = {1, 1});

// All the game's windows, made as the program makes them, for one test.
// The main window is shown for `level`; its timer is stopped so that the test
// decides every tick.
class GameFixture {
public:
    explicit GameFixture(int level = 1);
    ~GameFixture();
    ProgramWindows windows;
};

class Game;
class TForm1;
class TAuswahlform;
class TFormGameOver;
class TFormGeschafft;
class THilfeForm;
class QAbstractButton;
class QMessageBox;
class QTimer;
struct TBierFlasche;

// The game's windows as the program made them (in a fixture or inside
// RunProgram), found among the open windows; null when there is none.
TForm1* Form();
TAuswahlform* LevelForm();
TFormGameOver* GameOverForm();
TFormGeschafft* SuccessForm();
THilfeForm* HelpForm();
// The game of the main window.
Game& TheGame();
// The probe that sets up the game of the main window.
GameProbe Probe();
// The game-over screen as a lost game opens it, with the game's level and
// score; its modal result.
ModalResult OpenGameOver();
// The level screen shown modally: the number of the level chosen, none for "Ende".
std::optional<int> ChosenLevel();
// Level `number`; the test program ends for a number that is no level.
Levels::Id LevelNumbered(int number);
// The control of that object name in `window`; the test program ends without it.
template <class Control = QWidget> Control* ControlNamed(const QWidget* window, const char* name) {
    auto* control = window->findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

// The symbol of that layer on the field; the test fails without it.
const TBierFlasche& Symbol(std::uint64_t layer);
// Puts `symbol` with its top-left at `topLeft` and lets the field follow.
void Place(const TBierFlasche& symbol, QPoint topLeft);
// Where `symbol` lies: its top-left, and its centre, in the field's coordinates.
QPoint TopLeft(const TBierFlasche& symbol);
QPoint Centre(const TBierFlasche& symbol);
// A press and release on `symbol`, as the player clicks it.
void ClickSymbol(const TBierFlasche& symbol, Qt::MouseButton button = Qt::LeftButton);

// Draws of the symbol table that pick a kind of symbol.
constexpr int KindDoves = 0, KindCarLogo = 1, Kind2005 = 2, Kind2002 = 50;
// One tick whose spawn test makes a new symbol from the given draws (speed 0..2,
// kind 0..99, x position); returns that symbol, good until the list changes.
// It moves on that tick too.
// Both leave the timer stopped, so that the test decides every tick.
const TBierFlasche& SpawnSymbol(ScriptedRandom& draws, int speedDraw, int kindDraw, int xDraw = 0);
// One tick that makes no new symbol.
void QuietTick(ScriptedRandom& draws);

// A score submission as the server must receive it, byte for byte.
// `hostLine` and `cookieLine` end in CRLF; `cookieLine` is empty without cookies.
QByteArray WholeSubmission(const QByteArray& hostLine, const QByteArray& cookieLine,
                           const QByteArray& body);

// While it lives, every message box that opens is answered with a click on its
// default button, and what it said is kept.
class AnsweredMessageBoxes {
public:
    struct Said {
        QString title;
        QString text;
        QStringList buttons;
    };
    AnsweredMessageBoxes();
    ~AnsweredMessageBoxes();
    AnsweredMessageBoxes(const AnsweredMessageBoxes&) = delete;
    AnsweredMessageBoxes& operator=(const AnsweredMessageBoxes&) = delete;
    QList<Said> Shown;

private:
    QTimer* poll_;
};

// The confirmation box's button with that text (e.g. "&Ja").
QAbstractButton* ButtonLabelled(QMessageBox* box, const QString& text);

// The test program's main: the application set up as the game sets it up.
#define MORVANI_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        SetUpApplication(app);                                                                     \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
