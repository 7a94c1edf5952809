#pragma once
// The play field's background picture, which also draws the symbols and
// popups lying on the field: all of them in one pass, in their stacking order.

#include "assets/TImage.h"

#include <QRect>

// Each symbol and popup stays a widget of its own on the field, for its place,
// its picture or text, and the presses it takes (the newest on top); only its
// drawing moves here. A widget per symbol drawing itself costs a damage and a
// paint pass of its own on every move, which is what made a busy field slow.
class TPlayField final : public TImage {
public:
    explicit TPlayField(QWidget* panel); // fills the panel, its picture centred

    // From now on the field draws `piece` (a picture or a label on the same
    // panel, made after the field) and repaints where it moves, shows or hides.
    void Adopt(QWidget* piece);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Damage(const QRect& onPanel);

    qreal drawnForRatio_ = 0; // the screen density of the last paint
    int damages_ = 0;         // places damaged since the last paint
    QRect spanned_;           // what they span together
    bool wasBusy_ = false;    // many places were damaged before the last paint
};
