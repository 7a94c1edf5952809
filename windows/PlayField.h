#pragma once
// The play field: its background picture with the game's symbols and popups
// drawn over it from the game's data, all in one pass in their stacking
// order, and the presses on them told to whoever listens.

#include "assets/TImage.h"
#include "game/HitTest.h"

#include <QFont>
#include <QRect>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class Game;
struct TBierFlasche;
struct TPunktAnzeige;

class TPlayField final : public TImage {
    Q_OBJECT
public:
    // Fills the panel, its picture centred; shows `game`.
    TPlayField(QWidget* panel, const Game& game);

    // Where a symbol or a popup lies on the field.
    static QRect SymbolRect(const TBierFlasche& symbol);
    static QRect PopupRect(const TPunktAnzeige& popup);
    // The popups' lettering.
    const QFont& PopupFont() const { return popupFont_; }
    static QColor PopupColour();

    // The layer of the symbol on top at `point`, or none where a popup or the
    // bare field lies on top.
    std::optional<std::uint64_t> SymbolAt(QPoint point) const;

    // Repaints where the game's symbols and popups moved, came or went since
    // the last call.
    void Follow();

    // The pictures the field draws its symbols with: one per picture number
    // shown so far, shared by every symbol that shows it.
    std::vector<const ShownPicture*> Stamps() const;

    // Shows `text` centred above the symbols; an empty text shows nothing.
    void SetNotice(const QString& text);
    const QString& Notice() const { return notice_; }
    QRect NoticeRect() const; // where it shows; empty without one

signals:
    // Any button at `point` on a symbol, also the second press of a double click.
    void symbolPressed(QPoint point, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // A piece on the field as last followed: where it lay and what it shows.
    struct Piece {
        std::uint64_t layer;
        QRect place;
        const ShownPicture* picture; // or else a popup
        int value;
    };
    std::optional<HitTest::OnTop> PieceAt(QPoint point) const;
    void Damage(const QRect& place);
    const ShownPicture& Stamp(int picture); // the picture drawn for every symbol showing it

    const Game& game_;
    QFont popupFont_;
    std::vector<Piece> pieces_;          // in stacking order, oldest first
    std::map<int, ShownPicture> stamps_; // by picture number; a symbol's place stays put
    QString notice_;
    int damages_ = 0;      // places damaged since the last paint
    QRect spanned_;        // what they span together
    bool wasBusy_ = false; // many places were damaged before the last paint
};
