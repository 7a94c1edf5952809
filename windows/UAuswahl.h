#pragma once
// The level selection screen, shown before every game. Its modal result is
// the chosen level, 1 to 4.

#include "windows/Controls.h"

#include <memory>
#include <vector>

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab move the focus among the screen's own elements.
    bool focusNextPrevChild(bool next) override;

private:
    // One active element: what its hover says and what its click does.
    struct Choice {
        QWidget* element;
        QString description;
        void (TAuswahlform::*click)();
    };

    void FormCreate();
    void Describe(const QString& description); // hover over an active element
    // Moves the keyboard focus `steps` elements on (negative: back), wrapping;
    // from no focus at all, forward starts at the first, back at the last.
    void MoveFocus(int steps);
    const Choice& ChoiceOf(const QWidget* element) const;

    std::vector<Choice> choices_; // in the order of the keyboard focus
    int focused_ = -1;            // index into choices_; -1 until a key moves it
    TFocusFrame* focusFrame_;
    std::unique_ptr<THilfeForm> hilfe_;
};
