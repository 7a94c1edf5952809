#include "windows/UAuswahl.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "common/Levels.h"
#include "net/Highscore.h"
#include "windows/UHilfe.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace {
TImage* MakeLevelButton(QWidget* parent, int x) {
    return new TImage(parent, {x, 72, 90, 90}, TImage::Fit::Stretch, TImage::Key::Transparent);
}

// The hover text of the button that chooses `level`.
QString LevelDescription(int level) {
    return QString::fromUtf8(
        Levels::All[static_cast<std::size_t>(level - Levels::First)].description);
}
} // namespace

TAuswahlform::TAuswahlform(QWidget* parent)
    : TScreen(parent, QStringLiteral("Auswahl"), QSize(440, 248), Frame::ToolWindowNoButtons) {
    const QFont font = Style::SansSerif(16, true);
    MainImage = Named(new TImage(this, rect(), TImage::Fit::Center), "MainImage");
    Label1 = Named(MakeLabel(this, QStringLiteral("Schwierigkeitsgrad auswählen"), {96, 16}, font),
                   "Label1");
    Label2 = Named(MakeLabel(this, QString(), {32, 176}, font), "Label2");
    Label3 = Named(MakeLabel(this, QStringLiteral("Ende"), {368, 224}, font), "Label3");
    Label4 = Named(MakeLabel(this, QStringLiteral("- ? -"), {227, 222}, font), "Label4");
    RLK2005IMAGE = Named(MakeLevelButton(this, 32), "RLK2005IMAGE");
    RLK2002IMAGE = Named(MakeLevelButton(this, 128), "RLK2002IMAGE");
    RLK2000IMAGE = Named(MakeLevelButton(this, 224), "RLK2000IMAGE");
    RLKallesIMAGE = Named(MakeLevelButton(this, 320), "RLKallesIMAGE");
    Label5 = Named(MakeLabel(this, QStringLiteral("Highscore"), {32, 220}, font), "Label5");
    focusFrame_ = new TFocusFrame(this);

    // The logos from left to right, then the links along the bottom.
    choices_ = {
        {RLK2005IMAGE, LevelDescription(1), &TAuswahlform::RLK2005IMAGEClick},
        {RLK2002IMAGE, LevelDescription(2), &TAuswahlform::RLK2002IMAGEClick},
        {RLK2000IMAGE, LevelDescription(3), &TAuswahlform::RLK2000IMAGEClick},
        {RLKallesIMAGE, LevelDescription(4), &TAuswahlform::RLKallesIMAGEClick},
        {Label5, QStringLiteral("Zeige Online-Highscore"), &TAuswahlform::Label5Click},
        {Label4, QStringLiteral("Spielanleitung anzeigen"), &TAuswahlform::Label4Click},
        {Label3, QStringLiteral("Ich mach lieber was sinnvolles"), &TAuswahlform::Label3Click},
    };

    connect(RLK2005IMAGE, &TImage::clicked, this, &TAuswahlform::RLK2005IMAGEClick);
    connect(RLK2002IMAGE, &TImage::clicked, this, &TAuswahlform::RLK2002IMAGEClick);
    connect(RLK2000IMAGE, &TImage::clicked, this, &TAuswahlform::RLK2000IMAGEClick);
    connect(RLKallesIMAGE, &TImage::clicked, this, &TAuswahlform::RLKallesIMAGEClick);
    connect(Label3, &TLabel::clicked, this, &TAuswahlform::Label3Click);
    connect(Label4, &TLabel::clicked, this, &TAuswahlform::Label4Click);
    connect(Label5, &TLabel::clicked, this, &TAuswahlform::Label5Click);
    connect(RLK2005IMAGE, &TImage::mouseMoved, this, &TAuswahlform::RLK2005IMAGEMouseMove);
    connect(RLK2002IMAGE, &TImage::mouseMoved, this, &TAuswahlform::RLK2002IMAGEMouseMove);
    connect(RLK2000IMAGE, &TImage::mouseMoved, this, &TAuswahlform::RLK2000IMAGEMouseMove);
    connect(RLKallesIMAGE, &TImage::mouseMoved, this, &TAuswahlform::RLKallesIMAGEMouseMove);
    connect(Label3, &TLabel::mouseMoved, this, &TAuswahlform::Label3MouseMove);
    connect(Label4, &TLabel::mouseMoved, this, &TAuswahlform::Label4MouseMove);
    connect(Label5, &TLabel::mouseMoved, this, &TAuswahlform::Label5MouseMove);
    connect(MainImage, &TImage::mouseMoved, this, &TAuswahlform::MainImageMouseMove);

    FormCreate();
}

void TAuswahlform::FormCreate() {
    LoadJpegResource(Pictures::Background, *MainImage);
    LoadBitmapResource(Pictures::CurrentLogo, *RLK2005IMAGE);
    LoadBitmapResource(Pictures::Logo2002, *RLK2002IMAGE);
    LoadBitmapResource(Pictures::Logo2000, *RLK2000IMAGE);
    LoadBitmapResource(Pictures::Logo1985, *RLKallesIMAGE);
}

TAuswahlform::~TAuswahlform() = default;

THilfeForm& TAuswahlform::HilfeForm() {
    if (!hilfe_)
        hilfe_ = std::make_unique<THilfeForm>();
    return *hilfe_;
}

void TAuswahlform::Describe(const QString& description) {
    SetLabelText(*Label2, description);
    ShowHandPointer();
}

void TAuswahlform::RLK2005IMAGEClick() {
    done(1);
}
void TAuswahlform::RLK2002IMAGEClick() {
    done(2);
}
void TAuswahlform::RLK2000IMAGEClick() {
    done(3);
}
void TAuswahlform::RLKallesIMAGEClick() {
    done(4);
}

void TAuswahlform::Label3Click() {
    done(EndeChosen);
    // A game under way ends with its message loop; before the first game,
    // the start-up reads the result.
    QCoreApplication::quit();
}

void TAuswahlform::Label4Click() {
    HilfeForm().exec();
}

void TAuswahlform::Label5Click() {
    IgnoringFailures([this] { OpenHighscoreList(1, this); });
}

void TAuswahlform::RLK2005IMAGEMouseMove() {
    Describe(ChoiceOf(RLK2005IMAGE).description);
}
void TAuswahlform::RLK2002IMAGEMouseMove() {
    Describe(ChoiceOf(RLK2002IMAGE).description);
}
void TAuswahlform::RLK2000IMAGEMouseMove() {
    Describe(ChoiceOf(RLK2000IMAGE).description);
}
void TAuswahlform::RLKallesIMAGEMouseMove() {
    Describe(ChoiceOf(RLKallesIMAGE).description);
}
void TAuswahlform::Label3MouseMove() {
    Describe(ChoiceOf(Label3).description);
}
void TAuswahlform::Label4MouseMove() {
    Describe(ChoiceOf(Label4).description);
}
void TAuswahlform::Label5MouseMove() {
    Describe(ChoiceOf(Label5).description);
}

void TAuswahlform::MainImageMouseMove() {
    SetLabelText(*Label2, QString());
    ShowArrowPointer();
}

const TAuswahlform::Choice& TAuswahlform::ChoiceOf(const QWidget* element) const {
    return *std::find_if(choices_.begin(), choices_.end(),
                         [element](const Choice& choice) { return choice.element == element; });
}

void TAuswahlform::MoveFocus(int steps) {
    const int count = static_cast<int>(choices_.size());
    if (focused_ < 0)
        focused_ = steps > 0 ? 0 : count - 1;
    else
        focused_ = ((focused_ + steps) % count + count) % count;
    const Choice& choice = choices_[static_cast<std::size_t>(focused_)];
    focusFrame_->Follow(*choice.element);
    // The pointer stays as it is: it belongs to the mouse.
    SetLabelText(*Label2, choice.description);
}

bool TAuswahlform::focusNextPrevChild(bool next) {
    MoveFocus(next ? 1 : -1);
    return true;
}

void TAuswahlform::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain) {
        TScreen::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        MoveFocus(1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        MoveFocus(-1);
        return;
    default:
        break;
    }
    // A key held down since before the screen opened (the Return that left
    // the game-over screen) chooses nothing.
    if (event->isAutoRepeat())
        return;
    if (key >= Qt::Key_0 + Levels::First && key <= Qt::Key_0 + Levels::Last) {
        done(key - Qt::Key_0); // the digit is the level
        return;
    }
    const bool activate = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (activate && focused_ >= 0) {
        (this->*choices_[static_cast<std::size_t>(focused_)].click)();
        return;
    }
    TScreen::keyPressEvent(event);
}
