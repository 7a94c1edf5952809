#pragma once
// The success screen: the car reached its goal; on into endless mode.
// Its modal result is ModalResult::Back.

#include "windows/Controls.h"

class TImage;

class TFormGeschafft : public TScreen {
    Q_OBJECT
public:
    explicit TFormGeschafft(QWidget* parent = nullptr);

    TImage* MainImage;
    TLabel* Label1;
    TLabel* Label2; // the hover text
    TImage* SydneyImage;
    TLabel* Label3;

    void SydneyImageClick();
    void SydneyImageMouseMove();
    void MainImageMouseMove();

private:
    void FormCreate();
};
