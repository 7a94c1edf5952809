#include "app/Program.h"

#include "assets/Style.h"
#include "game/Unit1.h"
#include "screens/UAuswahl.h"
#include "screens/UGamOver.h"
#include "screens/UGeschafft.h"
#include "screens/UHilfe.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

namespace {
bool terminated = false;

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
} // namespace

void SetUpApplication(QApplication& app) {
    Style::InstallFontSubstitutes();
    app.setStyle(new GameStyle);
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/morvanispiel-64.png")));
    // The program ends when the main window closes or "Ende" is chosen, not
    // when the main window hides for the level choice.
    app.setQuitOnLastWindowClosed(false);
}

void TerminateApplication() {
    terminated = true;
    QCoreApplication::quit();
}

bool ApplicationTerminated() {
    return terminated;
}

ProgramWindows::ProgramWindows() {
    Auswahlform = new TAuswahlform;
    HilfeForm = new THilfeForm;
}

void ProgramWindows::CreateMainWindow() {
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
    terminated = false;
    ProgramWindows windows;
    Level = Auswahlform->exec();
    windows.CreateMainWindow();
    windows.CreateEndScreens();
    // "Ende" on the first level screen: the loop ends as soon as it starts,
    // before the game's timer (running since the window was made) can tick.
    if (terminated)
        return 0;
    return app.exec();
}
