#pragma once
// The level selection screen, shown before every game. Its modal result is
// the chosen level, 1 to 4.

#include "screens/Controls.h"

#include <memory>

class TImage;
class THilfeForm;

class TAuswahlform : public TScreen {
    Q_OBJECT
public:
    // The modal result of "Ende", which ends the program.
    static constexpr int EndeChosen = 0;

    explicit TAuswahlform(QWidget* parent = nullptr);
    ~TAuswahlform() override;

    // The help screen, a window of its own that "- ? -" opens; made on its
    // first use (start-up makes it right after this screen's first paint).
    THilfeForm& HilfeForm();

    TImage* MainImage;
    TLabel* Label1;
    TLabel* Label2; // the hover description
    TLabel* Label3; // "Ende"
    TLabel* Label4; // "- ? -"
    TImage* RLK2005IMAGE;
    TImage* RLK2002IMAGE;
    TImage* RLK2000IMAGE;
    TImage* RLKallesIMAGE;
    TLabel* Label5; // "Highscore"

    void RLK2005IMAGEClick();
    void RLK2002IMAGEClick();
    void RLK2000IMAGEClick();
    void RLKallesIMAGEClick();
    void Label3Click();
    void Label4Click();
    void Label5Click();

    void RLK2005IMAGEMouseMove();
    void RLK2002IMAGEMouseMove();
    void RLK2000IMAGEMouseMove();
    void RLKallesIMAGEMouseMove();
    void Label3MouseMove();
    void Label4MouseMove();
    void Label5MouseMove();
    void MainImageMouseMove();

private:
    void FormCreate();
    void Describe(const QString& description); // hover over an active element

    std::unique_ptr<THilfeForm> hilfe_;
};
