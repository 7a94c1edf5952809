#pragma once
// The success screen: the car reached its goal; on into endless mode.
// Its modal result is ModalResult::Back.

#include "windows/EndScreen.h"

class TImage;

class TFormGeschafft : public TEndScreen {
    Q_OBJECT
public:
    explicit TFormGeschafft(QWidget* parent = nullptr);

    void SydneyImageClick();

private:
    // The controls, by the names the tests and the players' scripts find them by.
    TLabel* Label1;
    TLabel* Label2; // the hover text
    TImage* SydneyImage;
    TLabel* Label3;
};
