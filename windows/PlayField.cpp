#include "windows/PlayField.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "game/Game.h"
#include "game/HitTest.h"
#include "windows/Accessibility.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int PopupPointSize = 14;
// The pause notice: navy lettering on a white box, so that it reads over
// any symbol.
constexpr int NoticePixelSize = 24;
constexpr int NoticePadding = 8;
constexpr int PopupAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// Beyond this many damaged places before a paint, the field repaints all they
// span in one rectangle: Qt cuts overlapping places into thin strips, each
// costing a call per piece in it and a step in every region operation, which
// costs more than the extra pixels of one rectangle (docs/performance.md).
constexpr int ManyDamages = 16;
} // namespace

TPlayField::TPlayField(QWidget* panel, const Game& game)
    : TImage(panel, panel->rect(), Fit::Center), game_(game),
      popupFont_(Style::SansSerifInPoints(PopupPointSize, true).resolve(panel->font())) {
    // The field paints every pixel of itself, the field's colour around the
    // picture included: Qt paints neither the panel beneath nor a background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Spielfeld"));
}

QRect TPlayField::SymbolRect(const TBierFlasche& symbol) {
    return HitTest::SymbolRect(symbol);
}

QRect TPlayField::PopupRect(const TPunktAnzeige& popup) {
    return HitTest::PopupRect(popup);
}

QColor TPlayField::PopupColour() {
    return QColor(Style::Navy);
}

std::optional<HitTest::OnTop> TPlayField::PieceAt(QPoint point) const {
    return HitTest::PieceAt(game_.FallingList(), game_.PopupList(), point);
}

std::optional<std::uint64_t> TPlayField::SymbolAt(QPoint point) const {
    const auto onTop = PieceAt(point);
    if (!onTop || !onTop->isSymbol)
        return std::nullopt; // the bare field, or the popup takes the press
    return onTop->layer;
}

const ShownPicture& TPlayField::Stamp(int picture) {
    if (const auto known = stamps_.find(picture); known != stamps_.end())
        return known->second;
    // Stretched and keyed over a symbol's square, wherever a symbol shows it.
    ShownPicture stamp(ShownPicture::Fit::Stretch, ShownPicture::Key::Transparent);
    LoadBitmapResource(picture, stamp);
    stamp.Prepare({Rules::SymbolSize, Rules::SymbolSize}, devicePixelRatioF());
    return stamps_.emplace(picture, std::move(stamp)).first->second;
}

std::vector<const ShownPicture*> TPlayField::Stamps() const {
    std::vector<const ShownPicture*> stamps;
    for (const auto& [number, stamp] : stamps_)
        stamps.push_back(&stamp);
    return stamps;
}

void TPlayField::Follow() {
    // Both lists and the pieces are in stacking order: walk them side by side.
    std::vector<Piece> now;
    now.reserve(game_.FallingList().size() + game_.PopupList().size());
    auto symbol = game_.FallingList().begin();
    auto popup = game_.PopupList().begin();
    auto before = pieces_.cbegin();
    while (symbol != game_.FallingList().end() || popup != game_.PopupList().end()) {
        const bool symbolNext =
            popup == game_.PopupList().end() ||
            (symbol != game_.FallingList().end() && symbol->Layer < popup->Layer);
        const std::uint64_t layer = symbolNext ? symbol->Layer : popup->Layer;
        while (before != pieces_.cend() && before->layer < layer) {
            Damage(before->place); // gone
            ++before;
        }
        const bool known = before != pieces_.cend() && before->layer == layer;
        Piece piece{layer, {}, nullptr, 0};
        if (symbolNext) {
            piece.place = SymbolRect(*symbol);
            piece.picture = known ? before->picture : &Stamp(symbol->Picture);
            ++symbol;
        } else {
            piece.value = popup->Value;
            piece.place = known ? QRect(QPoint(popup->Left, popup->Top), before->place.size())
                                : PopupRect(*popup);
            ++popup;
        }
        if (!known) {
            Damage(piece.place);
        } else {
            if (before->place != piece.place)
                Damage(piece.place | before->place);
            ++before;
        }
        now.push_back(piece);
    }
    for (; before != pieces_.cend(); ++before)
        Damage(before->place);
    pieces_.swap(now);
}

void TPlayField::SetNotice(const QString& text) {
    if (text == notice_)
        return;
    update(NoticeRect());
    notice_ = text;
    update(NoticeRect());
    Accessibility::ShowValue(*this, notice_);
}

QRect TPlayField::NoticeRect() const {
    if (notice_.isEmpty())
        return {};
    const QFontMetrics metrics(Style::SansSerif(NoticePixelSize, true));
    QRect box = metrics.boundingRect(notice_);
    box.moveCenter(rect().center());
    return box.adjusted(-NoticePadding, -NoticePadding, NoticePadding, NoticePadding);
}

void TPlayField::Damage(const QRect& place) {
    const QRect onField = place & rect();
    if (onField.isEmpty())
        return;
    // A field as busy as at the last paint spans from its first damage on,
    // which spares the region operations on the first of its places too.
    const bool spanning = wasBusy_ || damages_ > ManyDamages;
    if (spanning && spanned_.contains(onField))
        return; // already repainted with all the others
    spanned_ |= onField;
    if (damages_ <= ManyDamages)
        ++damages_;
    // Qt merges a rectangle that holds all it had without cutting anything.
    update((spanning || damages_ > ManyDamages) ? spanned_ : onField);
}

void TPlayField::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const auto onTop = PieceAt(point);
    if (!onTop) {
        TImage::mousePressEvent(event);
        return;
    }
    if (onTop->isSymbol)
        emit symbolPressed(point, event->button());
}

namespace {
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
    // Moved to a screen of another density: every picture made anew for it.
    for (auto& [number, stamp] : stamps_)
        stamp.Prepare({Rules::SymbolSize, Rules::SymbolSize}, devicePixelRatioF());
    const ShownPicture& background = Prepared();

    const QRect bounds = event->region().boundingRect();
    std::vector<const Piece*> shown;
    shown.reserve(pieces_.size());
    for (const Piece& piece : pieces_)
        if (piece.place.intersects(bounds))
            shown.push_back(&piece);

    QPainter painter(this);
    const QRect picture = PictureRect(size(), Picture().size(), GetFit());
    const QColor popupColour = PopupColour();
    for (const QRect& area : event->region()) {
        if (!picture.contains(area))
            FillAround(painter, area, picture);
        background.Draw(painter, QPoint(), area);
        for (const Piece* piece : shown) {
            if (!area.intersects(piece->place))
                continue;
            if (piece->picture) {
                piece->picture->Draw(painter, piece->place.topLeft(), area);
                continue;
            }
            painter.save();
            painter.setClipRect(area & piece->place);
            painter.setFont(popupFont_);
            painter.setPen(popupColour);
            painter.drawText(piece->place, PopupAlignment, Rules::NumberText(piece->value));
            painter.restore();
        }
    }
    if (!notice_.isEmpty() && event->region().intersects(NoticeRect())) {
        const QRect box = NoticeRect();
        painter.fillRect(box, Qt::white);
        painter.setPen(popupColour);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setFont(Style::SansSerif(NoticePixelSize, true));
        painter.drawText(box, Qt::AlignCenter, notice_);
    }
}
