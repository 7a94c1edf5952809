#pragma once
// The online highscore as the screens use it: send the score of the game just
// lost, open a level's list page in the browser. Both fail silently.

class QWidget;

// Sends `Level`, `Score` and the game-over screen's name and community through
// the main window's HTTP client. The answer is not looked at.
void SubmitScore();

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
