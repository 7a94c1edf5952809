/*
 * Drives the real windows from a test and compares what they show. GameFixture opens the windows
 * and stops the game's timer, after which SpawnSymbol and QuietTick run one tick per call with
 * scripted draws, and Place and Click act on the result. Forms are looked up among the top-level
 * widgets at every call. For modal screens the test first arms WhenModal or AnsweredMessageBoxes,
 * because code that runs a modal screen goes on only when it closes. The mouse helpers share the
 * last pointer place, which PointerShape reads.
 */
#include "TestSupport.h"

#include "assets/Pictures.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/UHilfe.h"
#include "windows/Unit1.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

// Looks every 5 ms for a visible modal screen and runs `action` once, on the first that counts.
// Call it before the code that opens the screen. The timer has no parent and deletes itself after
// firing, so it goes on looking until a screen appears.
void WhenModal(std::function<void(QWidget*)> action) {
    // A screen already open when this is called counts only once it has closed
    // and opened again, so actions can be chained from inside another one.
    QPointer<QWidget> openBefore = QApplication::activeModalWidget();
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action, openBefore]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        // Forgets the earlier screen as soon as another one, none, or a hidden one is found; the
        // same widget shown again later then counts as new.
        if (modal != openBefore || (modal && !modal->isVisible()))
            openBefore = nullptr;
        if (!modal || !modal->isVisible() || modal == openBefore)
            return;
        // Stopped before the action, which may run an event loop of its own where the timer would
        // fire a second time.
        poll->stop();
        poll->deleteLater();
        action(modal);
        // An action that closed the screen from inside events it processed
        // itself (a key sent and handled at once) has Windows' event
        // dispatcher wait for the next message before the screen's loop sees
        // that it is done: have it look now.
        QCoreApplication::eventDispatcher()->interrupt();
    });
    poll->start();
}

namespace {
QWindow* WindowOf(QWidget* widget) {
    QWindow* window = widget->window()->windowHandle();
    if (!window)
        qFatal("mouse input to a widget that is not shown");
    return window;
}

// Where the last Hover or Click put the pointer.
QPointer<QWidget> pointerWindow;
QPoint pointerInWindow;

// Turns a point of the widget, or its middle when none is given, into window coordinates, and
// remembers it for PointerShape.
QPoint InWindow(QWidget* widget, std::optional<QPoint> at) {
    pointerWindow = widget->window();
    pointerInWindow = widget->mapTo(widget->window(), at.value_or(widget->rect().center()));
    return pointerInWindow;
}
} // namespace

void Hover(QWidget* widget, std::optional<QPoint> at) {
    QTest::mouseMove(WindowOf(widget), InWindow(widget, at));
}

void Click(QWidget* widget, std::optional<QPoint> at, Qt::MouseButton button) {
    QTest::mouseClick(WindowOf(widget), button, Qt::NoModifier, InWindow(widget, at));
}

Qt::CursorShape PointerShape() {
    if (!pointerWindow)
        qFatal("no pointer on a window");
    QWidget* under = pointerWindow->childAt(pointerInWindow);
    return (under ? under : pointerWindow.data())->cursor().shape();
}

void DoubleClick(QWidget* widget, std::optional<QPoint> at) {
    QTest::mouseDClick(WindowOf(widget), Qt::LeftButton, Qt::NoModifier, InWindow(widget, at));
}

QImage Picture(int number) {
    return Pictures::ReadPicture(Pictures::BitmapPath(number), "bmp");
}

QImage BackgroundPicture() {
    return Pictures::ReadPicture(Pictures::JpegPath(Pictures::Background), "jpeg");
}

std::vector<CataloguePicture> PictureCatalogue() {
    std::vector<CataloguePicture> catalogue;
    const auto number = [](int n) { return QString::number(n); };
    for (int n = 101; n <= 105; ++n)
        catalogue.push_back({number(n), Pictures::BitmapPath(n), "bmp", QSize(101, 101), KeyPink});
    for (int n : {1985, 1987, 1989, 1991, 1993, 1995, 1997, 2000, 2002, 2005, 2006})
        catalogue.push_back({number(n), Pictures::BitmapPath(n), "bmp", QSize(90, 90), KeyPink});
    catalogue.push_back({number(2007), Pictures::BitmapPath(2007), "bmp", QSize(90, 90), KeyGreen});
    catalogue.push_back({QStringLiteral("car"), Pictures::LayoutPicturePath(Pictures::Car), "bmp",
                         QSize(138, 52), KeyPink});
    // Drawn opaque; its corners are the light blue of its own field.
    catalogue.push_back({QStringLiteral("banner"), Pictures::LayoutPicturePath(Pictures::Banner),
                         "bmp", QSize(369, 101), QRgb(0x8FD0FD)});
    catalogue.push_back({QStringLiteral("English banner"),
                         Pictures::LayoutPicturePath(Pictures::EnglishBanner), "bmp",
                         QSize(369, 101), QRgb(0x8FD0FD)});
    catalogue.push_back({QStringLiteral("background"), Pictures::JpegPath(Pictures::Background),
                         "jpeg", QSize(486, 463), std::nullopt});
    return catalogue;
}

void CheckCorners(const QImage& picture, QRgb colour) {
    const int r = picture.width() - 1, b = picture.height() - 1;
    CheckColours(picture, {{{0, 0}, colour}, {{r, 0}, colour}, {{0, b}, colour}, {{r, b}, colour}});
}

void ShowAndWait(QWidget* window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("window %s not shown", qPrintable(window->windowTitle()));
}

QImage Shot(QWidget* window) {
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage ShotOf(QWidget* window, QWidget* part) {
    const QImage shot = Shot(window);
    // The shot is in device pixels, the layout is not: at a ratio of 2 a part at 10,20 of size 30
    // x 15 is cut out at 20,40 with 60 x 30.
    const qreal ratio = shot.devicePixelRatio();
    const QRect area(part->mapTo(window, QPoint()) * ratio, part->size() * ratio);
    return shot.copy(area);
}

int PixelsOf(const QImage& shot, QRgb colour) {
    // pixel() has the opacity in its top byte, so 0xFF8FD0FD is masked to 0x8FD0FD; `colour` has
    // to come without that byte or nothing matches.
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += (shot.pixel(x, y) & 0xFFFFFF) == colour;
    return count;
}

QStringList LabelsCutOff(QWidget* screen) {
    QStringList cutOff;
    for (const QLabel* label : screen->findChildren<QLabel*>())
        if (!screen->rect().contains(label->geometry()))
            cutOff.append(label->text());
    return cutOff;
}

// `at` counts pixels of the image, not layout units. The first mismatch leaves only this function,
// and the code that called it runs on.
void CheckColours(const QImage& shot, std::initializer_list<ShownColour> expected) {
    for (const ShownColour& point : expected) {
        const QRgb shown = shot.pixel(point.at) & 0xFFFFFF;
        QVERIFY2(shown == point.colour,
                 qPrintable(QStringLiteral("%1,%2 shows %3 instead of %4")
                                .arg(point.at.x())
                                .arg(point.at.y())
                                .arg(shown, 6, 16, QLatin1Char('0'))
                                .arg(point.colour, 6, 16, QLatin1Char('0'))));
    }
}

QRgb ColourAt(QWidget* widget, QPoint at) {
    return widget->grab().toImage().pixel(at) & 0xFFFFFF;
}

void CheckButtonlessScreen(QWidget* screen, const QString& caption, QSize size) {
#ifdef Q_OS_WIN
    constexpr Qt::WindowType ScreenFrame = Qt::Dialog;
#else
    constexpr Qt::WindowType ScreenFrame = Qt::Tool;
#endif
    QCOMPARE(screen->windowTitle(), caption);
    QCOMPARE(screen->size(), size);
    QCOMPARE(screen->windowType(), ScreenFrame);
    QVERIFY(!(screen->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(screen->isVisible());
    QTest::keyClick(screen, Qt::Key_Escape);
    QVERIFY(screen->isVisible());
}

namespace {
// Name, text, place and font go into one string, so a single comparison shows everything that
// differs at once.
QString Described(const QString& name, const QString& text, QPoint pos, const QFont& font) {
    return QStringLiteral("%1 \"%2\" at %3,%4 in %5")
        .arg(name, text)
        .arg(pos.x())
        .arg(pos.y())
        .arg(font.toString());
}

QString Described(const QString& name, QRect geometry, TImage::Fit fit, TImage::Key key) {
    return QStringLiteral("%1 at %2,%3 %4 x %5, fit %6, %7")
        .arg(name)
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(geometry.width())
        .arg(geometry.height())
        .arg(int(fit))
        .arg(key == TImage::Key::Transparent ? QStringLiteral("keyed") : QStringLiteral("opaque"));
}
} // namespace

QString FamilyFor(const QString& face) {
    const QStringList installed = QFontDatabase::families();
    const QString standIn = QStringLiteral("Liberation Sans");
    return installed.contains(face) || !installed.contains(standIn) ? face : standIn;
}

void CheckLabels(const QWidget* screen, std::initializer_list<LabelRow> rows) {
    for (const LabelRow& row : rows) {
        const QLabel* label = ControlNamed<QLabel>(screen, row.name);
        QCOMPARE(Described(label->objectName(), label->text(), label->pos(), label->font()),
                 Described(QLatin1String(row.name), row.text, row.pos, row.font));
    }
}

void CheckPictures(const QWidget* screen, std::initializer_list<PictureRow> rows) {
    for (const PictureRow& row : rows) {
        const TImage* picture = ControlNamed<TImage>(screen, row.name);
        const TImage::Key key =
            picture->Transparent() ? TImage::Key::Transparent : TImage::Key::Opaque;
        QCOMPARE(Described(picture->objectName(), picture->geometry(), picture->GetFit(), key),
                 Described(QLatin1String(row.name), row.geometry, row.fit, row.key));
        // The image has no part in the text above, so it is compared by its pixels here, and a
        // failure gives just the control's name.
        QVERIFY2(picture->Picture() == row.picture, row.name);
    }
}

PictureRow ScreenBackground(QSize size) {
    return {"MainImage", QRect(QPoint(0, 0), size), TImage::Fit::Center, TImage::Key::Opaque,
            BackgroundPicture()};
}

void CheckKeyedCornerShowsBeneath(QWidget* screen, const TImage* picture, QWidget* beneath,
                                  QPoint corner) {
    QVERIFY(picture->Transparent());
    // One point is read twice: in the whole screen, and in `beneath` drawn alone. `beneath` must
    // lie inside `screen` for mapFrom(), and `picture` must not be its child, or both readings
    // would contain the picture.
    const QPoint onScreen = picture->mapTo(screen, corner);
    QCOMPARE(ColourAt(screen, onScreen), ColourAt(beneath, beneath->mapFrom(screen, onScreen)));
}

namespace {
// Press and release as the window system sends them, a few milliseconds apart.
void PressAndRelease(QWindow* window, QPoint inWindow) {
    const QPoint onDesktop = window->mapToGlobal(inWindow);
    // Timestamps move by 20 ms per event: with a start at 1000 the first press is at 1020 and its
    // release at 1040, and the second half presses at 1060, close enough for Qt to join the two
    // into a double click.
    QTest::lastMouseTimestamp += 20;
    qt_handleMouseEvent(window, inWindow, onDesktop, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, QTest::lastMouseTimestamp);
    QTest::lastMouseTimestamp += 20;
    qt_handleMouseEvent(window, inWindow, onDesktop, Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, QTest::lastMouseTimestamp);
}
} // namespace

QPoint FirstHalfOfDoubleClick(QWidget* widget, std::optional<QPoint> at) {
    QWindow* window = WindowOf(widget);
    const QPoint inWindow = InWindow(widget, at);
    // The player's pointer is where both halves go. A window system with a
    // real pointer reports it when a window appears or vanishes under it,
    // and a pointer elsewhere would part the two halves into two clicks.
    QCursor::setPos(window->mapToGlobal(inWindow));
    QApplication::processEvents();
    PressAndRelease(window, inWindow);
    // Handed on in desktop coordinates, because the second half may go to another window that now
    // lies at the same spot.
    return window->mapToGlobal(inWindow);
}

void SecondHalfOfDoubleClick(QWidget* screen, QPoint onDesktop) {
    QWindow* window = WindowOf(screen);
    PressAndRelease(window, window->mapFromGlobal(onDesktop));
    // Later clicks of the test are clicks of their own.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    QApplication::processEvents();
}

TickCounter::TickCounter() {
    // A filter on the application sees the events of the objects in its thread, so timers made
    // later are counted as well.
    qApp->installEventFilter(this);
}

TickCounter::~TickCounter() {
    qApp->removeEventFilter(this);
}

bool TickCounter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Timer && qobject_cast<TickTimer*>(watched))
        ++Ticks;
    return false;
}

bool ClosedByThePlayer(QWidget* modal) {
    if (!modal->isVisible())
        return true;
    // A dialog that is still open is closed here with -1, which is neither Accepted nor Rejected,
    // so its modal loop can end and the test learns of the failure from the false returned.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(-1);
    return false;
}

namespace {
template <class Window> Window* OpenWindow() {
    // Takes the first window of the type, shown or hidden. The result is null when none exists, so
    // callers that use it at once need the window created before.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(window))
            return found;
    return nullptr;
}
} // namespace

TForm1* Form() {
    return OpenWindow<TForm1>();
}
TAuswahlform* LevelForm() {
    return OpenWindow<TAuswahlform>();
}
TFormGameOver* GameOverForm() {
    return OpenWindow<TFormGameOver>();
}
TFormGeschafft* SuccessForm() {
    return OpenWindow<TFormGeschafft>();
}
THilfeForm* HelpForm() {
    return OpenWindow<THilfeForm>();
}

Game& TheGame() {
    TForm1* form = Form();
    if (!form)
        qFatal("no main window");
    return *form->CurrentGame;
}

std::optional<int> ChosenLevel() {
    const auto level = LevelForm()->ChooseLevel();
    return level ? std::optional(level->Number()) : std::nullopt;
}

Levels::Id LevelNumbered(int number) {
    const auto level = Levels::Id::Numbered(number);
    if (!level)
        qFatal("no level %d", number);
    return *level;
}

GameProbe Probe() {
    return GameProbe(TheGame());
}

ModalResult OpenGameOver() {
    return GameOverForm()->Execute(TheGame().Level(), TheGame().Score());
}

// The reference points into the game's list, so it holds only until a tick or a catch changes that
// list.
const TBierFlasche& Symbol(std::uint64_t layer) {
    for (const TBierFlasche& symbol : TheGame().FallingList())
        if (symbol.Layer == layer)
            return symbol;
    qFatal("no symbol %llu on the field", static_cast<unsigned long long>(layer));
}

void Place(const TBierFlasche& symbol, QPoint topLeft) {
    Probe().Place(symbol.Layer, topLeft);
}

QPoint TopLeft(const TBierFlasche& symbol) {
    return {symbol.Left, symbol.Top};
}

QPoint Centre(const TBierFlasche& symbol) {
    return TPlayField::SymbolRect(symbol).center();
}

void ClickSymbol(const TBierFlasche& symbol, Qt::MouseButton button) {
    Click(ControlNamed<TPlayField>(Form(), "MainImage"), Centre(symbol), button);
}

GameFixture::GameFixture(int level) {
    windows.CreateMainWindow(LevelNumbered(level));
    windows.CreateEndScreens();
    // Stopped before the wait below, which processes events: a running timer could tick there and
    // change the game before the test begins.
    Form()->Timer1->stop();
    if (!QTest::qWaitForWindowExposed(Form()))
        qFatal("main window not shown");
}

GameFixture::~GameFixture() = default;

const TBierFlasche& SpawnSymbol(ScriptedRandom& draws, int speedDraw, int kindDraw, int xDraw) {
    const std::vector<TBierFlasche>& falling = TheGame().FallingList();
    // `falling` is a reference and so shows the tick's result further down. The newest layer is
    // compared, not the length, because a tick that also removed a symbol could leave the length
    // unchanged.
    const std::optional<std::uint64_t> newestBefore =
        falling.empty() ? std::nullopt : std::optional(falling.back().Layer);
    // In the order the tick draws them: first the 0 that lets a symbol come, then its speed, kind
    // and x.
    draws.Script({0, speedDraw, kindDraw, xDraw});
    Form()->Timer1Timer();
    Form()->Timer1->stop(); // the test decides when the next tick comes
    if (falling.empty() || falling.back().Layer == newestBefore)
        qFatal("the tick made no symbol");
    return TheGame().FallingList().back();
}

void QuietTick(ScriptedRandom& draws) {
    // One draw only, at the place where SpawnSymbol has its 0; no values for a new symbol follow.
    draws.Script({99});
    Form()->Timer1Timer();
    Form()->Timer1->stop();
}

QByteArray WholeSubmission(const QByteArray& hostLine, const QByteArray& cookieLine,
                           const QByteArray& body) {
    // `hostLine` and `cookieLine` bring their own line ends, so an empty one leaves no gap in the
    // head. The blank line comes after the cookie, and the length is taken from the body: `a=1`
    // gives 3.
    return "POST /highscore/add_score.php HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n" + hostLine +
           "Accept: text/html, */*\r\n"
           "Accept-Encoding: identity\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" +
           cookieLine + "\r\n" + body;
}

QAbstractButton* ButtonLabelled(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    qFatal("no button %s", qPrintable(text));
}

AnsweredMessageBoxes::AnsweredMessageBoxes() : poll_(new QTimer) {
    poll_->setInterval(5);
    // Unlike WhenModal this keeps polling while the object lives, so boxes that follow one another
    // are answered too.
    QObject::connect(poll_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        Said said{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* button : box->buttons())
            said.buttons.append(button->text());
        Shown.append(said);
        // The default button answers, as Enter would; without one the first button in the list
        // does.
        QAbstractButton* answer = box->defaultButton();
        if (!answer && !box->buttons().isEmpty())
            answer = box->buttons().first();
        if (!answer)
            qFatal("a message box without a button");
        Click(answer); // closes it; the next poll sees the box no longer
    });
    poll_->start();
}

AnsweredMessageBoxes::~AnsweredMessageBoxes() {
    // The timer has no parent and its handler uses this object, so it has to go together with it.
    delete poll_;
}
