#pragma once
// The success screen: the car reached its goal; on into endless mode.

#include "screens/Controls.h"

class TImage;

class TFormGeschafft : public TScreen {
    Q_OBJECT
public:
    explicit TFormGeschafft(QWidget* parent = nullptr);

    TImage* SydneyImage;

    void SydneyImageClick();
};

extern TFormGeschafft* FormGeschafft;
