#include "app/Program.h"

#include "app/ControlReport.h"
#include "app/Language.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/UHilfe.h"
#include "windows/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#ifdef MORVANI_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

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
    // The font database is read on a thread of its own meanwhile.
    std::future<QStringList> families =
        std::async(std::launch::async, [] { return QFontDatabase::families(); });
    InstallLanguage(app, ChosenLanguage());
    app.setStyle(new GameStyle);
    app.installEventFilter(new StrayDoubleClickFilter(&app));
    ReportControlsIfAsked(app);
    // Docks tie the game's windows to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.morvani.Morvanispiel"));
    // The program ends when the main window closes or "Ende" is chosen, not
    // when the main window hides for the level choice.
    app.setQuitOnLastWindowClosed(false);
    Style::InstallFontSubstitutes(families.get());
    // The program's start-up decodes it ahead, while the fonts are read.
    app.setWindowIcon(QIcon(QPixmap::fromImage(Pictures::ReadPicture(Pictures::Icon, "png"))));
}

ProgramWindows::ProgramWindows() : Auswahlform(std::make_unique<TAuswahlform>()) {
    TAuswahlform* levels = Auswahlform.get();
    new AfterFirstPaint(levels, [levels] { levels->HilfeForm(); });
}

void ProgramWindows::CreateMainWindow(Levels::Id level) {
    Auswahlform->HilfeForm();
    // The game reaches the screens through these; the end screens are made
    // after the main window, so they are looked up when they open.
    GameScreens screens;
    screens.ChooseLevel = [this] { return Auswahlform->ChooseLevel(); };
    screens.ShowSuccess = [this] { return FormGeschafft->Run(); };
    screens.ShowGameOver = [this](Levels::Id lostAt, int score, const QByteArray& verlauf) {
        return FormGameOver->Execute(lostAt, score, verlauf);
    };
    Form1 = std::make_unique<TForm1>(std::move(screens));
    Form1->StartGame(level);
}

void ProgramWindows::CreateEndScreens() {
    FormGameOver = new TFormGameOver(Form1.get());
    FormGeschafft = new TFormGeschafft(Form1.get());
}

ProgramWindows::~ProgramWindows() {
    // The end screens go with the main window, the help screen with the level screen.
    Form1.reset();
    Auswahlform.reset();
}

namespace {
int RunGame(QApplication& app) {
    ProgramWindows windows;
    const auto level = windows.Auswahlform->ChooseLevel();
    // "Ende" on the first level screen: the program ends before any game.
    if (!level)
        return 0;
    windows.CreateMainWindow(*level);
    windows.CreateEndScreens();
    return app.exec();
}

// The first picture of the catalogue that this installation cannot read (its
// name, "1" for 1.jpg), empty when it can read them all. Only asked after a
// failure, so a sound start reads nothing twice.
QString UnreadablePicture() {
    const QFileInfoList pictures =
        QDir(QStringLiteral(":/pictures")).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& picture : pictures)
        if (QImageReader(picture.filePath()).read().isNull())
            return picture.completeBaseName();
    return QString();
}

// Says on stderr and in a message box that `picture` cannot be read.
void ReportIncompleteInstallation(const QString& picture) {
    const QString line =
        QCoreApplication::translate(
            "Program", "Das Spiel ist unvollständig installiert: Bild %1 kann nicht gelesen "
                       "werden. Bitte installiere das Spiel neu.")
            .arg(picture);
    // UTF-8 everywhere: Windows' local 8-bit encoding is its ANSI code page,
    // which no reader of a program's redirected output expects.
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
    QMessageBox::critical(nullptr, QCoreApplication::translate("Program", "Das Morvanispiel"),
                          line);
}
} // namespace

int RunProgram(QApplication& app) {
    try {
        return RunGame(app);
    } catch (const std::runtime_error&) {
        // Typically Qt's JPEG plugin left out of a copied program folder.
        const QString picture = UnreadablePicture();
        if (picture.isEmpty())
            throw;
        ReportIncompleteInstallation(picture);
        return 1;
    }
}

int StartProgram(int argc, char** argv) {
#ifdef MORVANI_HAVE_FONTCONFIG
    std::thread fontConfiguration([] { FcInit(); });
#endif
    QApplication app(argc, argv);
    TAuswahlform::ReadPicturesAhead();
#ifdef MORVANI_HAVE_FONTCONFIG
    fontConfiguration.join();
#endif
    SetUpApplication(app);
    return RunProgram(app);
}
