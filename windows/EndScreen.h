#pragma once
// What the two end screens share: the background picture over the whole
// screen, texts over it, and one picture button that is the screen's only
// way on, pressed by a click or by Return.

#include "windows/Controls.h"

#include <QPoint>
#include <QString>
#include <functional>

class TImage;

class TEndScreen : public TScreen {
    Q_OBJECT
protected:
    TEndScreen(QWidget* parent, const QString& caption, QSize clientSize);

    // The button that leads on, as the player sees and hears it.
    struct WayOn {
        const char* name;   // the object name the tests and the players' scripts find it by
        QPoint topLeft;     // of its square
        int picture;        // a keyed bitmap
        QString hoverText;  // shown while the mouse points at it; may be empty
        QString spokenName; // what a screen reader calls it: what it does
    };
    // Makes the button over what the screen has so far; a click on it and
    // Return both call `go`. Its hover text goes into `hoverLabel`, which
    // may be null.
    TImage* AddWayOn(const WayOn& button, QLabel* hoverLabel, std::function<void()> go);

private:
    TImage* MainImage; // the background, by its designed name
};
