#include "TestSupport.h"

#include "assets/Pictures.h"
#include "game/Unit1.h"

#include <QAbstractButton>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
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

QPoint InWindow(QWidget* widget, std::optional<QPoint> at) {
    return widget->mapTo(widget->window(), at.value_or(widget->rect().center()));
}
} // namespace

void Hover(QWidget* widget, std::optional<QPoint> at) {
    QTest::mouseMove(WindowOf(widget), InWindow(widget, at));
}

void Click(QWidget* widget, std::optional<QPoint> at, Qt::MouseButton button) {
    QTest::mouseClick(WindowOf(widget), button, Qt::NoModifier, InWindow(widget, at));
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

GameFixture::GameFixture(int level) {
    Level = level;
    windows.CreateMainWindow();
    windows.CreateEndScreens();
    Form1->Timer1->stop();
    if (!QTest::qWaitForWindowExposed(Form1))
        qFatal("main window not shown");
}

GameFixture::~GameFixture() = default;

TBierFlasche& SpawnSymbol(ScriptedRandom& draws, int speedDraw, int kindDraw, int xDraw) {
    const TBierFlasche* newestBefore = FallingList.empty() ? nullptr : FallingList.back().get();
    draws.Script({0, speedDraw, kindDraw, xDraw});
    Form1->Timer1Timer();
    Form1->Timer1->stop(); // the test decides when the next tick comes
    if (FallingList.empty() || FallingList.back().get() == newestBefore)
        qFatal("the tick made no symbol");
    return *FallingList.back();
}

void QuietTick(ScriptedRandom& draws) {
    draws.Script({99});
    Form1->Timer1Timer();
    Form1->Timer1->stop();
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
