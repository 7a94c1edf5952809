#pragma once
// A click as Qt's buttons count it: the left button pressed over a control
// and released over it. The game's picture and text links share it.

#include <QMouseEvent>
#include <QRect>
#include <utility>

class LeftClick {
public:
    void Pressed(const QMouseEvent& event) {
        if (event.button() == Qt::LeftButton)
            pressed_ = true;
    }
    // Whether this release ends a click on a control that covers `area`.
    bool Released(const QMouseEvent& event, const QRect& area) {
        if (event.button() != Qt::LeftButton)
            return false;
        return std::exchange(pressed_, false) && area.contains(event.position().toPoint());
    }

private:
    bool pressed_ = false;
};
