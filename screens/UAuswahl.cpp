/*
 * Builds the level selection as a background picture with four picture buttons and several labels
 * laid over it, and turns clicks into the modal result. A level picture ends the screen with 1 to
 * 4, "Ende" with 0 and a request to quit the application; help and highscore open without ending
 * the selection themselves. Mouse movement drives the hover text: an active element writes its
 * description into Label2 and switches to the hand pointer, and the background undoes both.
 */
#include "screens/UAuswahl.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "net/Highscore.h"
#include "screens/UHilfe.h"

#include <QCoreApplication>

namespace {
// Callers step x by 96, so the 90 pixel wide buttons stand 6 pixels apart; the last starts at 320
// and ends at 410 of the screen's 440.
TImage* MakeLevelButton(QWidget* parent, int x) {
    return new TImage(parent, {x, 72, 90, 90}, TImage::Fit::Stretch, TImage::Key::Transparent);
}
} // namespace

TAuswahlform::TAuswahlform(QWidget* parent)
    : TScreen(parent, QStringLiteral("Auswahl"), QSize(440, 248), Frame::ToolWindowNoButtons) {
    const QFont font = Style::SansSerif(16, true);
    // Created before its siblings because Qt stacks later children on top: made last, this
    // picture, which fills the screen, would cover the buttons and labels and take their mouse
    // events.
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

    // Runs after the images are created, since it dereferences their pointers.
    FormCreate();
}

void TAuswahlform::FormCreate() {
    LoadJpegResource(Pictures::Background, *MainImage);
    LoadBitmapResource(Pictures::CurrentLogo, *RLK2005IMAGE);
    LoadBitmapResource(Pictures::Logo2002, *RLK2002IMAGE);
    LoadBitmapResource(Pictures::Logo2000, *RLK2000IMAGE);
    LoadBitmapResource(Pictures::Logo1985, *RLKallesIMAGE);
}

// Defined here, where THilfeForm is a complete type: the header only forward-declares it, and the
// unique_ptr cannot delete an incomplete type.
TAuswahlform::~TAuswahlform() = default;

// Later calls return the same window, so the reference stays good until this screen is destroyed,
// and hilfe_ with it.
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
    // EndeChosen is 0, which no level uses, so the result tells leaving apart from a choice.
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
    Describe(QStringLiteral("Ich fange grade erst an [für Einsteiger]"));
}
void TAuswahlform::RLK2002IMAGEMouseMove() {
    Describe(QStringLiteral("Ich war schon in Toronto [für Fortgeschrittene]"));
}
void TAuswahlform::RLK2000IMAGEMouseMove() {
    Describe(QStringLiteral("Ich war auch schon in Rom [für alte Hasen]"));
}
void TAuswahlform::RLKallesIMAGEMouseMove() {
    Describe(QStringLiteral("Ich war schon 1984 dabei [für total Verrückte]"));
}
void TAuswahlform::Label3MouseMove() {
    Describe(QStringLiteral("Ich mach lieber was sinnvolles"));
}
void TAuswahlform::Label4MouseMove() {
    Describe(QStringLiteral("Spielanleitung anzeigen"));
}
void TAuswahlform::Label5MouseMove() {
    Describe(QStringLiteral("Zeige Online-Highscore"));
}

// Without this handler the last description and the hand pointer would stay after the mouse moved
// from an element to the background.
void TAuswahlform::MainImageMouseMove() {
    SetLabelText(*Label2, QString());
    ShowArrowPointer();
}
