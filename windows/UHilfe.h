#pragma once
// The help screen: the instructions, every symbol with its description while
// the mouse points at it, and the credits. Opened from the level screen.

#include "windows/Controls.h"

#include <utility>
#include <vector>

class QFrame;
class QPlainTextEdit;
class TImage;

class THilfeForm : public TScreen {
    Q_OBJECT
public:
    explicit THilfeForm(QWidget* parent = nullptr);

    // The background and both text boxes: back to the invitation to point.
    void FormMouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    // Laid out, each text box shows its whole text: a longer translation in
    // a smaller font.
    void showEvent(QShowEvent* event) override;
    // Every symbol's picture: its description while the mouse moves over it
    // or Tab brings the keyboard to it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The controls, by the names the tests and the players' scripts find them by.
    QFrame* Panel1;
    QPlainTextEdit* Memo1; // the instructions
    TImage* Image2005;
    TImage* Image2002;
    TImage* Image2000;
    TImage* Image1997;
    TImage* Image1995;
    TImage* Image1993;
    TImage* Image1991;
    TImage* Image1989;
    TImage* Image1987;
    TImage* Image1985;
    TImage* ImageTaube;
    TImage* Image2006;
    TImage* AutoBild;
    TLabel* Label1;
    TLabel* Label3;
    TLabel* Label4;
    QFrame* Panel2;
    QPlainTextEdit* Memo2; // the credits

    void FormCreate();
    void Describe(int tag); // the row of the description table known by `tag`

    std::vector<std::pair<TImage*, int>> symbols_; // each picture and its row's tag
    TFocusFrame* focusFrame_;
    bool tabbing_ = false; // the focus moves by Tab or Shift+Tab, not as the screen opens
};
