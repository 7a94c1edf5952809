#include "net/Highscore.h"

#include "game/Unit1.h"
#include "net/HighscoreRequest.h"
#include "net/THighscoreHttp.h"
#include "screens/UGamOver.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>

namespace {
// Qt tells the console when it finds no browser to start; the game says nothing.
class QuietMessages {
public:
    QuietMessages()
        : previous_(
              qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {
    }
    ~QuietMessages() { qInstallMessageHandler(previous_); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

private:
    QtMessageHandler previous_;
};
} // namespace

void SubmitScore() {
    if (!Form1 || !FormGameOver)
        return;
    Form1->IdHTTP1->Post(Level, FormGameOver->NameEDIT->text(), FormGameOver->GemeindeEDIT->text(),
                         Score);
}

void OpenHighscoreList(int level, QWidget*) {
    const QuietMessages quiet;
    QDesktopServices::openUrl(
        QUrl(Highscore::ListPageAddress(QString::fromLatin1(HighscoreBaseUrl), level)));
}
