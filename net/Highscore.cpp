#include "net/Highscore.h"

#include "game/Unit1.h"
#include "net/HighscoreRequest.h"
#include "net/THighscoreHttp.h"
#include "screens/UGamOver.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>

void SubmitScore() {
    if (!Form1 || !FormGameOver)
        return;
    Form1->IdHTTP1->Post(Level, FormGameOver->NameEDIT->text(), FormGameOver->GemeindeEDIT->text(), Score);
}

void OpenHighscoreList(int level, QWidget*) {
    // The browser is the player's business: whether it starts is not ours to report.
    QDesktopServices::openUrl(QUrl(Highscore::ListPageAddress(QString::fromLatin1(HighscoreBaseUrl), level)));
}
