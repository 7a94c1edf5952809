/*
 * Hands a finished score to the HTTP client unchanged and opens a level's list page in the
 * browser. The two tasks share no state; the second one silences Qt's messages while it runs.
 */
#include "net/Highscore.h"

#include "net/HighscoreRequest.h"
#include "net/THighscoreHttp.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// Qt tells the console when it finds no browser to start; the game says nothing.
class QuietMessages {
public:
    // The handler is process-wide, so messages from other threads are dropped too while this
    // object lives.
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

bool SubmitScore(THighscoreHttp& client, int level, const QString& name, const QString& gemeinde,
                 int score, const QByteArray& verlauf) {
    return client.Post(level, name, gemeinde, score, verlauf);
}

void OpenHighscoreList(int level, QWidget*) {
    const QuietMessages quiet;
    QDesktopServices::openUrl(
        QUrl(Highscore::ListPageAddress(QString::fromLatin1(HighscoreBaseUrl), level)));
}
