#include "app/Program.h"

#include "assets/Style.h"
#include "game/Termination.h"
#include "game/Unit1.h"
#include "screens/UAuswahl.h"
#include "screens/UGamOver.h"
#include "screens/UGeschafft.h"
#include "screens/UHilfe.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <functional>

namespace {
// Runs `then` once, right after the first paint of `watched` has gone to the
// screen; ends with `watched`, unrun if it never painted.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget* watched, std::function<void()> then)
        : QObject(watched), watched_(watched), then_(std::move(then)) {
        // The screen's own children paint it too: watch every paint.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == watched_) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                then_();
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget* watched_;
    std::function<void()> then_;
};

// Tool tips wake half a second after the mouse comes to rest.
class GameStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The second press of a double click counts only in the window that had its
// first press. A screen that appears under the pointer between the two (the
// level screen after the game-over button or "Ja") would otherwise take the
// player's second half for a choice the player never saw.
class StrayDoubleClickFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!receiver->isWindowType())
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            // The window system sends a double click as a press followed by
            // the double click itself, both to the window under the pointer.
            pressBefore_ = lastPress_;
            lastPress_ = receiver;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            return pressBefore_ != receiver;
        }
        return false;
    }

private:
    QPointer<QObject> lastPress_;   // window of the latest press
    QPointer<QObject> pressBefore_; // window of the press before it
};
} // namespace

void SetUpApplication(QApplication& app) {
    Style::InstallFontSubstitutes();
    app.setStyle(new GameStyle);
    app.installEventFilter(new StrayDoubleClickFilter(&app));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/morvanispiel-64.png")));
    // The program ends when the main window closes or "Ende" is chosen, not
    // when the main window hides for the level choice.
    app.setQuitOnLastWindowClosed(false);
}

ProgramWindows::ProgramWindows() {
    Auswahlform = new TAuswahlform;
    new AfterFirstPaint(Auswahlform, CreateHilfeForm);
}

void ProgramWindows::CreateMainWindow() {
    CreateHilfeForm();
    Form1 = new TForm1;
    Form1->show();
}

void ProgramWindows::CreateEndScreens() {
    FormGameOver = new TFormGameOver(Form1);
    FormGeschafft = new TFormGeschafft(Form1);
}

ProgramWindows::~ProgramWindows() {
    delete FormGeschafft;
    FormGeschafft = nullptr;
    delete FormGameOver;
    FormGameOver = nullptr;
    delete Form1;
    Form1 = nullptr;
    delete HilfeForm;
    HilfeForm = nullptr;
    delete Auswahlform;
    Auswahlform = nullptr;
}

int RunProgram(QApplication& app) {
    ClearTermination();
    ProgramWindows windows;
    Level = Auswahlform->exec();
    windows.CreateMainWindow();
    windows.CreateEndScreens();
    // "Ende" on the first level screen: the loop ends as soon as it starts,
    // before the game's timer (running since the window was made) can tick.
    if (ApplicationTerminated())
        return 0;
    return app.exec();
}
