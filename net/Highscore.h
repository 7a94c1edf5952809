#pragma once
// The online highscore as the screens use it: send the score of the game just
// lost, open a level's list page in the browser. Neither reports a failure
// itself; the sender learns whether the score arrived.

#include <QByteArray>

class QString;
class QWidget;
class THighscoreHttp;

// Sends one score with the player's name and community through `client`;
// true when the server took it (a 2xx answer). A server that checks scores
// gets `verlauf`, the game's record, after it.
bool SubmitScore(THighscoreHttp& client, int level, const QString& name, const QString& gemeinde,
                 int score, const QByteArray& verlauf = QByteArray());

// Opens the list page of `level` in the player's browser, without waiting for
// it. `owner` is the screen asking; the browser window is not tied to it.
void OpenHighscoreList(int level, QWidget* owner);

// Runs `action`; whatever goes wrong in it, the game goes on and says nothing.
template <class Action> void IgnoringFailures(Action&& action) noexcept {
    try {
        action();
    } catch (...) {
    }
}
