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
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

void WhenModal(std::function<void(QWidget*)> action) {
    // A screen already open when this is called counts only once it has closed
    // and opened again, so actions can be chained from inside another one.
    QPointer<QWidget> openBefore = QApplication::activeModalWidget();
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action, openBefore]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != openBefore || (modal && !modal->isVisible()))
            openBefore = nullptr;
        if (!modal || !modal->isVisible() || modal == openBefore)
            return;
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
    const qreal ratio = shot.devicePixelRatio();
    const QRect area(part->mapTo(window, QPoint()) * ratio, part->size() * ratio);
    return shot.copy(area);
}

int PixelsOf(const QImage& shot, QRgb colour) {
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

namespace {
// Press and release as the window system sends them, a few milliseconds apart.
void PressAndRelease(QWindow* window, QPoint inWindow) {
    const QPoint onDesktop = window->mapToGlobal(inWindow);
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
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(-1);
    return false;
}

namespace {
template <class Window> Window* OpenWindow() {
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
    Click(Form()->MainImage, Centre(symbol), button);
}

GameFixture::GameFixture(int level) {
    windows.CreateMainWindow(LevelNumbered(level));
    windows.CreateEndScreens();
    Form()->Timer1->stop();
    if (!QTest::qWaitForWindowExposed(Form()))
        qFatal("main window not shown");
}

GameFixture::~GameFixture() = default;

const TBierFlasche& SpawnSymbol(ScriptedRandom& draws, int speedDraw, int kindDraw, int xDraw) {
    const std::vector<TBierFlasche>& falling = TheGame().FallingList();
    const std::optional<std::uint64_t> newestBefore =
        falling.empty() ? std::nullopt : std::optional(falling.back().Layer);
    draws.Script({0, speedDraw, kindDraw, xDraw});
    Form()->Timer1Timer();
    Form()->Timer1->stop(); // the test decides when the next tick comes
    if (falling.empty() || falling.back().Layer == newestBefore)
        qFatal("the tick made no symbol");
    return TheGame().FallingList().back();
}

void QuietTick(ScriptedRandom& draws) {
    draws.Script({99});
    Form()->Timer1Timer();
    Form()->Timer1->stop();
}

QByteArray WholeSubmission(const QByteArray& hostLine, const QByteArray& cookieLine,
                           const QByteArray& body) {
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
    QObject::connect(poll_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        Said said{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* button : box->buttons())
            said.buttons.append(button->text());
        Shown.append(said);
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
    delete poll_;
}
