#pragma once
// The help screen: the instructions, every symbol with its description while
// the mouse points at it, and the credits. Opened from the level screen.

#include "windows/Controls.h"

class QFrame;
class QPlainTextEdit;
class TImage;

class THilfeForm : public TScreen {
    Q_OBJECT
public:
    explicit THilfeForm(QWidget* parent = nullptr);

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

    // Every tagged picture: describes the symbol with the sender's tag.
    void Image2005MouseMove(TImage* sender);
    // The background and both text boxes: back to the invitation to point.
    void FormMouseMove();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void FormCreate();
};
