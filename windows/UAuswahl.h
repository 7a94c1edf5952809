#pragma once
// The level selection screen, shown before every game: a button per level of
// the level table, the links to the highscore list and the help, and "Ende".

#include "common/Levels.h"
#include "windows/Controls.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TImage;
class THilfeForm;

class TAuswahlform : public TScreen {
    Q_OBJECT
public:
    explicit TAuswahlform(QWidget* parent = nullptr);
    ~TAuswahlform() override;

    // Shows the screen modally: the level chosen, or none for "Ende", which
    // ends the program.
    std::optional<Levels::Id> ChooseLevel();

    // Starts decoding the screen's pictures on a thread of their own, so
    // that start-up can go on with other work meanwhile.
    static void ReadPicturesAhead();

    // The help screen, a window of its own that "- ? -" opens; made on its
    // first use (start-up makes it right after this screen's first paint).
    THilfeForm& HilfeForm();

    void Label3Click(); // "Ende"
    void Label4Click(); // the help screen
    void Label5Click(); // the highscore list in the browser

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab move the focus among the screen's own elements.
    bool focusNextPrevChild(bool next) override;

private:
    // The controls, by the names the tests and the players' scripts find them by.
    TImage* MainImage;
    TLabel* Label1;
    TLabel* Label2; // the hover description
    TLabel* Label3; // "Ende"
    TLabel* Label4; // "- ? -"
    TLabel* Label5; // "Highscore"

    // One active element: what its hover says, what a screen reader calls
    // it and what its click does.
    struct Choice {
        QWidget* element;
        QString description;
        QString spokenName;
        std::function<void()> click;
    };

    void FormCreate();
    // Adds an active element: clicked or activated by key it does `click`.
    template <class Element>
    void AddChoice(Element* element, const QString& description, const QString& spokenName,
                   std::function<void()> click);
    void Choose(Levels::Id level);
    // Moves the keyboard focus `steps` elements on (negative: back), wrapping;
    // from no focus at all, forward starts at the first, back at the last.
    void MoveFocus(int steps);

    std::vector<Choice> choices_;       // in the order of the keyboard focus
    std::vector<TImage*> levelButtons_; // in the order of the level table
    int focused_ = -1;                  // index into choices_; -1 until a key moves it
    TFocusFrame* focusFrame_;
    std::unique_ptr<THilfeForm> hilfe_;
    std::optional<Levels::Id> chosen_;
};
