#include "game/PlayField.h"

#include "assets/Style.h"

#include <QEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <vector>

TPlayField::TPlayField(QWidget* panel) : TImage(panel, panel->rect(), Fit::Center) {
    // The field paints every pixel of itself, the field's colour around the
    // picture included: Qt paints neither the panel beneath nor a background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPlayField::Adopt(QWidget* piece) {
    // Not drawn by Qt, not damaged by Qt on a move: both are done here, once
    // for the whole field. It stays visible, so it still takes its presses.
    piece->setAttribute(Qt::WA_DontShowOnScreen);
    piece->setUpdatesEnabled(false);
    piece->installEventFilter(this);
    if (!piece->isHidden())
        Damage(piece->geometry());
}

namespace {
// Beyond this many damaged places before a paint, the field repaints all they
// span in one rectangle: Qt cuts overlapping places into many thin strips,
// each costing a call per piece in it and a step in every region operation,
// which costs more than the extra pixels of one rectangle (measured in
// docs/performance.md).
constexpr int ManyDamages = 16;
} // namespace

void TPlayField::Damage(const QRect& onPanel) {
    const QRect place = onPanel.translated(-pos()) & rect();
    if (place.isEmpty())
        return;
    // A field as busy as at the last paint spans from its first damage on,
    // which spares the region operations on the first of its places too.
    const bool spanning = wasBusy_ || damages_ > ManyDamages;
    if (spanning && spanned_.contains(place))
        return; // already repainted with all the others
    spanned_ |= place;
    if (damages_ <= ManyDamages)
        ++damages_;
    // Qt merges a rectangle that holds all it had without cutting anything.
    update((spanning || damages_ > ManyDamages) ? spanned_ : place);
}

bool TPlayField::eventFilter(QObject* watched, QEvent* event) {
    auto* piece = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Move: {
        const QRect now = piece->geometry();
        const QPoint from = static_cast<QMoveEvent*>(event)->oldPos();
        Damage(now | QRect(from, now.size()));
        break;
    }
    case QEvent::Show:
    case QEvent::Hide:
        Damage(piece->geometry());
        break;
    default:
        break;
    }
    return false;
}

namespace {
// A piece to draw, where it lies on the field.
struct Placed {
    QWidget* piece;
    const TImage* picture; // or else a label
    QRect place;
};

void DrawLabel(QPainter& painter, const QLabel& label, const QRect& place, const QRect& area) {
    // As the label draws its plain text itself.
    painter.save();
    painter.setClipRect(area & place);
    painter.setFont(label.font());
    label.style()->drawItemText(&painter, place, int(label.alignment()), label.palette(),
                                label.isEnabled(), label.text(), label.foregroundRole());
    painter.restore();
}
// The field's colour in `area` where the picture does not cover it.
void FillAround(QPainter& painter, const QRect& area, const QRect& picture) {
    const QColor blue(Style::FieldBlue);
    const QRect inside = area & picture;
    if (inside.isEmpty()) {
        painter.fillRect(area, blue);
        return;
    }
    // Above and below the picture across the area, then left and right of it.
    painter.fillRect(QRect(area.left(), area.top(), area.width(), inside.top() - area.top()), blue);
    painter.fillRect(
        QRect(area.left(), inside.bottom() + 1, area.width(), area.bottom() - inside.bottom()),
        blue);
    painter.fillRect(QRect(area.left(), inside.top(), inside.left() - area.left(), inside.height()),
                     blue);
    painter.fillRect(
        QRect(inside.right() + 1, inside.top(), area.right() - inside.right(), inside.height()),
        blue);
}
} // namespace

void TPlayField::paintEvent(QPaintEvent* event) {
    wasBusy_ = damages_ > ManyDamages;
    damages_ = 0;
    spanned_ = QRect();
    const bool densityChanged = devicePixelRatioF() != drawnForRatio_;
    drawnForRatio_ = devicePixelRatioF();
    FollowScreenDensity();

    // The pieces above the field, oldest first: later children lie on top.
    const QObjectList& children = parentWidget()->children();
    std::vector<Placed> pieces;
    pieces.reserve(size_t(children.size()));
    const QRect bounds = event->region().boundingRect();
    for (auto it = std::find(children.begin(), children.end(), this); it != children.end(); ++it) {
        QWidget* piece = qobject_cast<QWidget*>(*it);
        if (!piece || piece == this || piece->isHidden() ||
            !piece->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        const QRect place = piece->geometry().translated(-pos());
        if (!place.intersects(bounds))
            continue;
        auto* picture = qobject_cast<TImage*>(piece);
        if (picture && densityChanged)
            picture->FollowScreenDensity();
        if (picture || qobject_cast<QLabel*>(piece))
            pieces.push_back({piece, picture, place});
    }

    QPainter painter(this);
    const QRect picture = PictureRect(size(), Picture().size(), GetFit());
    for (const QRect& area : event->region()) {
        if (!picture.contains(area))
            FillAround(painter, area, picture);
        Draw(painter, QPoint(), area);
        for (const Placed& placed : pieces) {
            if (!area.intersects(placed.place))
                continue;
            if (placed.picture)
                placed.picture->Draw(painter, placed.place.topLeft(), area);
            else
                DrawLabel(painter, *static_cast<QLabel*>(placed.piece), placed.place, area);
        }
    }
}
