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
#include <cstdint>
#include <limits>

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

// Side of the squares in which the field tells what the pieces above hide.
constexpr int HiddenCell = 8;

// Where the pieces hide one another: the squares of the field that fully
// opaque parts of the pieces drawn so far (from the top of the stack down)
// cover entirely, a bit each, 64 to a word along a row.
class Hidden {
public:
    explicit Hidden(QSize field)
        : columns_((field.width() + HiddenCell - 1) / HiddenCell),
          rows_((field.height() + HiddenCell - 1) / HiddenCell), words_((columns_ + 63) / 64),
          covered_(std::size_t(words_) * std::size_t(std::max(rows_, 0)), 0) {}

    // Adds to `parts` the parts of `place` that are not hidden for sure: the
    // squares it touches that nothing covers yet, bounded in bands of rows
    // between rows wholly covered, each within `place`.
    void Showing(const QRect& place, std::vector<QRect>& parts) const {
        const int first = Floor(place.left()), last = Floor(place.right());
        const int top = std::max(Floor(place.top()), 0);
        const int bottom = std::min(Floor(place.bottom()), rows_ - 1);
        int left = columns_, right = -1, bandTop = 0;
        const auto endBand = [&](int bandBottom) {
            if (right >= left)
                parts.push_back(place & QRect(left * HiddenCell, bandTop * HiddenCell,
                                              (right - left + 1) * HiddenCell,
                                              (bandBottom - bandTop + 1) * HiddenCell));
            left = columns_;
            right = -1;
        };
        for (int row = top; row <= bottom; ++row) {
            bool open = false;
            for (int word = std::max(first, 0) / 64; word <= std::min(last, columns_ - 1) / 64;
                 ++word) {
                const std::uint64_t bits = ~covered_[Index(word, row)] & Mask(word, first, last);
                if (bits == 0)
                    continue;
                if (right < left)
                    bandTop = row;
                left = std::min(left, word * 64 + LowestBit(bits));
                right = std::max(right, word * 64 + HighestBit(bits));
                open = true;
            }
            if (!open)
                endBand(row - 1);
        }
        endBand(bottom);
    }

    // Whatever lies beneath the fully opaque runs `rows` of a picture whose
    // top-left pixel lies at `at` from now on is hidden: every square wholly
    // inside them.
    void Cover(const std::vector<ShownPicture::Run>& rows, QPoint at) {
        if (rows.empty())
            return;
        const int top = std::max(Ceiling(at.y()), 0);
        const int bottom = std::min(Floor(at.y() + int(rows.size())) - 1, rows_ - 1);
        for (int row = top; row <= bottom; ++row) {
            // The columns that all the square's pixel rows hold.
            int left = std::numeric_limits<int>::min(), right = std::numeric_limits<int>::max();
            for (int y = row * HiddenCell; y < (row + 1) * HiddenCell; ++y) {
                const ShownPicture::Run& run = rows[std::size_t(y - at.y())];
                left = std::max(left, run.first + at.x());
                right = std::min(right, run.last + at.x());
            }
            const int first = Ceiling(left), last = Floor(right + 1) - 1;
            if (right < left || first > last)
                continue;
            for (int word = std::max(first, 0) / 64; word <= std::min(last, columns_ - 1) / 64;
                 ++word)
                covered_[Index(word, row)] |= Mask(word, first, last);
        }
    }

private:
    // The square of a pixel's position along a side, and of the first whole
    // square from it on.
    static int Floor(int pixel) {
        return pixel >= 0 ? pixel / HiddenCell : -((-pixel + HiddenCell - 1) / HiddenCell);
    }
    static int Ceiling(int pixel) { return -Floor(-pixel); }
    // The bits of squares `first` to `last` that lie in `word` of a row.
    std::uint64_t Mask(int word, int first, int last) const {
        const int from = std::max(first - word * 64, 0);
        const int to = std::min({last - word * 64, 63, columns_ - 1 - word * 64});
        if (from > to)
            return 0;
        const std::uint64_t upTo =
            to == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (to + 1)) - 1;
        return upTo & ~((std::uint64_t(1) << from) - 1);
    }
    static int LowestBit(std::uint64_t bits) { return __builtin_ctzll(bits); }
    static int HighestBit(std::uint64_t bits) { return 63 - __builtin_clzll(bits); }
    std::size_t Index(int word, int row) const {
        return std::size_t(row) * std::size_t(words_) + std::size_t(word);
    }

    int columns_, rows_, words_;
    std::vector<std::uint64_t> covered_;
};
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

    // What of each piece can show: only that is drawn. A symbol hides what
    // lies beneath its fully opaque part, so that on a crowded field most
    // pixels are drawn once, not once for every symbol over them.
    std::vector<QRect> parts;                        // of every piece, from the top down
    std::vector<std::size_t> partsEnd(shown.size()); // where each piece's parts end
    Hidden hidden(size());
    for (std::size_t i = shown.size(); i-- > 0;) {
        const Piece& piece = *shown[i];
        const std::size_t before = parts.size();
        hidden.Showing(piece.place, parts);
        partsEnd[i] = parts.size();
        if (piece.picture && parts.size() > before)
            hidden.Cover(piece.picture->OpaqueRows(),
                         piece.place.topLeft() + piece.picture->OpaqueOrigin());
    }

    QPainter painter(this);
    const QRect picture = PictureRect(size(), Picture().size(), GetFit());
    const QColor popupColour = PopupColour();
    std::vector<QRect> ground;
    for (const QRect& area : event->region()) {
        ground.clear();
        hidden.Showing(area, ground);
        for (const QRect& open : ground) {
            if (!picture.contains(open))
                FillAround(painter, open, picture);
            background.Draw(painter, QPoint(), open);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Piece* piece = shown[i];
            const std::size_t from = i + 1 < shown.size() ? partsEnd[i + 1] : 0;
            for (std::size_t p = from; p < partsEnd[i]; ++p) {
                const QRect part = area & parts[p];
                if (part.isEmpty())
                    continue;
                if (piece->picture) {
                    piece->picture->Draw(painter, piece->place.topLeft(), part);
                    continue;
                }
                painter.save();
                painter.setClipRect(part);
                painter.setFont(popupFont_);
                painter.setPen(popupColour);
                painter.drawText(piece->place, PopupAlignment, Rules::NumberText(piece->value));
                painter.restore();
            }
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
