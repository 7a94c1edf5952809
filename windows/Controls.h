#pragma once
// Small building blocks shared by the game's screens.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <functional>

class QFont;

// A text that can be hovered and clicked (the screens' text links).
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

signals:
    void clicked();
    void mouseMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool leftPressed_ = false;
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
// the mouse. Hidden until it first follows an element.
class TFocusFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFocusFrame(QWidget* parent);
    void Follow(const QWidget& element);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Gives a control its designed name, so it can be found by name.
template <class Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

// A label at `position` that sizes itself to its text; drawn over the background.
TLabel* MakeLabel(QWidget* parent, const QString& text, QPoint position, const QFont& font);
// Put a new text into a label that sizes itself to its text.
void SetLabelText(QLabel& label, const QString& text);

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

protected:
    void Finish(ModalResult result) { done(static_cast<int>(result)); }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Return and Enter do what `action` does: the screen's one way on.
    void OnReturnKey(std::function<void()> action);

    // The pointer over the whole screen: the hand over an active element.
    void ShowHandPointer();
    void ShowArrowPointer();

private:
    Frame frame_;
    std::function<void()> returnAction_;
};
