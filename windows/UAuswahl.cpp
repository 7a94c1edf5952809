#include "windows/UAuswahl.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "net/Highscore.h"
#include "windows/UHilfe.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <array>

namespace {
// The level buttons from left to right, by the names the players' scripts
// and the tests find them by.
constexpr std::array<const char*, Levels::All.size()> LevelButtonNames = {
    "RLK2005IMAGE", "RLK2002IMAGE", "RLK2000IMAGE", "RLKallesIMAGE"};
constexpr int LevelButtonsLeft = 32;
constexpr int LevelButtonsStep = 96;
constexpr int LevelButtonsTop = 72;

// A text of the level table in the game's language.
QString LevelText(const char* text) {
    return QCoreApplication::translate("Levels", text);
}

// What a level's button does, as a screen reader says it: "Für Einsteiger:
// nur das Logo von 2005 fangen".
QString SpokenLevel(const Levels::Level& row) {
    QString name = LevelText(row.name);
    name[0] = name[0].toUpper();
    //: A level button's spoken name: the level's name, then which logos count.
    return QCoreApplication::translate("TAuswahlform", "%1: %2 fangen")
        .arg(name, LevelText(row.catches));
}
} // namespace

TAuswahlform::TAuswahlform(QWidget* parent)
    : TScreen(parent, tr("Auswahl"), QSize(440, 248), Frame::ToolWindowNoButtons) {
    const QFont font = Style::SansSerif(16, true);
    MainImage = Named(new TImage(this, rect(), TImage::Fit::Center), "MainImage");
    Label1 = Named(MakeLabel(this, tr("Schwierigkeitsgrad auswählen"), {96, 16}, font), "Label1");
    Label2 = Named(MakeLabel(this, QString(), {32, 176}, font), "Label2");
    Label3 = Named(MakeLabel(this, tr("Ende"), {368, 224}, font), "Label3");
    Label4 = Named(MakeLabel(this, QStringLiteral("- ? -"), {227, 222}, font), "Label4");
    // The logos from left to right, then the links along the bottom.
    for (std::size_t i = 0; i < Levels::All.size(); ++i) {
        const Levels::Level& row = Levels::All[i];
        const int x = LevelButtonsLeft + LevelButtonsStep * static_cast<int>(i);
        auto* button = Named(new TImage(this, {x, LevelButtonsTop, 90, 90}, TImage::Fit::Stretch,
                                        TImage::Key::Transparent),
                             LevelButtonNames[i]);
        const Levels::Id level = *Levels::Id::Numbered(row.number);
        levelButtons_.push_back(button);
        AddChoice(button, LevelText(row.description), SpokenLevel(row),
                  [this, level] { Choose(level); });
    }
    Label5 = Named(MakeLabel(this, tr("Highscore"), {32, 220}, font), "Label5");
    focusFrame_ = new TFocusFrame(this);
    AddChoice(Label5, tr("Zeige Online-Highscore"), tr("Highscore"), [this] { Label5Click(); });
    AddChoice(Label4, tr("Spielanleitung anzeigen"), tr("Hilfe"), [this] { Label4Click(); });
    AddChoice(Label3, tr("Ich mach lieber was sinnvolles"), tr("Ende"), [this] { Label3Click(); });
    std::vector<HoverText> hoverTexts;
    for (const Choice& choice : choices_)
        hoverTexts.push_back({choice.element, choice.description, choice.spokenName});
    WatchHover(std::move(hoverTexts), MainImage, Label2);

    FormCreate();
}

template <class Element>
void TAuswahlform::AddChoice(Element* element, const QString& description,
                             const QString& spokenName, std::function<void()> click) {
    choices_.push_back({element, description, spokenName, click});
    connect(element, &Element::clicked, this, std::move(click));
}

void TAuswahlform::ReadPicturesAhead() {
    // The program's icon first: it is set before the screen is made.
    std::vector<std::pair<QString, const char*>> pictures{
        {Pictures::Icon, "png"}, {Pictures::JpegPath(Pictures::Background), "jpeg"}};
    for (const Levels::Level& row : Levels::All)
        pictures.emplace_back(Pictures::BitmapPath(row.logo), "bmp");
    Pictures::ReadAhead(pictures);
}

void TAuswahlform::FormCreate() {
    LoadJpegResource(Pictures::Background, *MainImage);
    for (std::size_t i = 0; i < Levels::All.size(); ++i)
        LoadBitmapResource(Levels::All[i].logo, *levelButtons_[i]);
}

TAuswahlform::~TAuswahlform() = default;

std::optional<Levels::Id> TAuswahlform::ChooseLevel() {
    chosen_.reset();
    Run();
    return chosen_;
}

THilfeForm& TAuswahlform::HilfeForm() {
    if (!hilfe_)
        hilfe_ = std::make_unique<THilfeForm>();
    return *hilfe_;
}

void TAuswahlform::Choose(Levels::Id level) {
    chosen_ = level;
    Finish(ModalResult::Next);
}

void TAuswahlform::Label3Click() {
    chosen_.reset();
    Finish(ModalResult::Closed);
    // A game under way ends with its message loop; before the first game,
    // the start-up reads the result.
    QCoreApplication::quit();
}

void TAuswahlform::Label4Click() {
    HilfeForm().exec();
}

void TAuswahlform::Label5Click() {
    IgnoringFailures([this] { OpenHighscoreList(Levels::First, this); });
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
    if (const auto level = Levels::Id::Numbered(key - Qt::Key_0);
        level && key >= Qt::Key_0 && key <= Qt::Key_9) {
        Choose(*level); // the digit is the level
        return;
    }
    const bool activate = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (activate && focused_ >= 0) {
        choices_[static_cast<std::size_t>(focused_)].click();
        return;
    }
    TScreen::keyPressEvent(event);
}
