#pragma once
// Small building blocks shared by the game's screens.

#include "assets/LeftClick.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <vector>

class QFont;

// A text that can be hovered and clicked (the screens' text links).
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

signals:
    void clicked(); // left button pressed and released over the text

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    LeftClick click_;
};

// A one-line edit that selects its whole text whenever it gets the focus (by
// Tab, by a click, when its screen opens), so that typing replaces the text.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool focusedByPress_ = false; // that press selects rather than places the cursor
};

// The frame around the element that has the keyboard focus: a rounded navy
// line just outside the element, over everything else, and no obstacle to
// the mouse. Hidden until it first follows an element. A screen reader hears
// each move as the element's taking the focus.
class TFocusFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFocusFrame(QWidget* parent);
    void Follow(QWidget& element);
    bool Follows(const QWidget& element) const { return isVisible() && followed_ == &element; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> followed_;
};

// Gives a control its designed name, so it can be found by name.
template <class Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

// A label at `position` that sizes itself to its text; drawn over the background.
TLabel* MakeLabel(QWidget* parent, const QString& text, QPoint position, const QFont& font);
// Put a new text into a label that sizes itself to its text. A text wider
// than the room it has (to its parent's right edge, or its maximum width)
// is shown in a smaller font (ShrinkUntil).
void SetLabelText(QLabel& label, const QString& text);

// For a translation longer than the fixed layout was made for: the
// control's font shrinks a pixel at a time until `fits` holds, down to a
// size still readable. The control keeps its designed font while its text
// fits, and gets it back with a text that fits it.
void ShrinkUntil(QWidget& control, const std::function<bool()>& fits);
// Whether the control's font is smaller than designed, so its text fits.
bool Shrunk(const QWidget& control);

// How a modal screen was left: its modal result.
enum class ModalResult : int {
    Closed = 0, // without a choice: "Ende" on the level screen
    Next = 1,   // on to what follows: a level chosen, the next game
    Back = 2,   // back to the game: the success screen's button
};

// A modal screen of fixed client size. A screen without title-bar buttons can
// be left only through its own elements: Escape and the frame do nothing.
class TScreen : public QDialog {
    Q_OBJECT
public:
    enum class Frame { ToolWindowNoButtons, CloseButtonOnly };
    TScreen(QWidget* parent, const QString& caption, QSize clientSize, Frame frame);

    void reject() override;

    // Shows the screen modally until it is left; how it was left.
    ModalResult Run() { return static_cast<ModalResult>(exec()); }

    // Whether `element` is one of the screen's active elements.
    bool IsActive(const QWidget& element) const;

protected:
    void Finish(ModalResult result) { done(static_cast<int>(result)); }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Return and Enter do what `action` does: the screen's one way on.
    void OnReturnKey(std::function<void()> action);

    // One active element of a screen, what its hover shows in the screen's
    // hover label, and what a screen reader calls it: what it does.
    struct HoverText {
        QWidget* element;
        QString text;
        QString spokenName;
    };
    // The screen's active elements, watched by one filter: a mouse move over
    // one shows the hand over the whole screen and its text in `label`; a
    // move over `background` brings back the arrow and empties the label.
    // A screen reader hears each as a button (a picture) or a link (a text)
    // by its spoken name, its hover text as its description.
    // The pointer belongs to the screen, so it stays a hand over passive
    // text until the mouse reaches the background. `label` may be null.
    void WatchHover(std::vector<HoverText> active, QWidget* background, QLabel* label);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Frame frame_;
    std::function<void()> returnAction_;
    std::vector<HoverText> active_;
    QWidget* background_ = nullptr;
    QLabel* hoverLabel_ = nullptr;
};
