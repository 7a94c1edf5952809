/*
 * Shows the game's instructions and credits in two fixed text boxes, with a field of symbols
 * between them that explain themselves when pointed at or reached by Tab. One table holds the
 * texts by tag, and symbols_ pairs each picture with its tag, so a picture event leads through the
 * event filter to a table row and from there to three labels. Mouse moves that reach the window
 * itself put the opening hint back. Texts stay German in the tables and are translated at the
 * moment they are put into a widget.
 */
#include "windows/UHilfe.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace {
// A text of the help screen in the game's language; a blank stays blank.
QString Text(const char* german) {
    // The context here has to match the one in the QT_TRANSLATE_NOOP marks. Where the lookup finds
    // no translation, Qt hands back the German text unchanged.
    return QCoreApplication::translate("THilfeForm", german);
}

// Used both for the label's first text and for its reset, so the two cannot drift apart.
QString PointAtASymbol() {
    return Text(QT_TRANSLATE_NOOP("THilfeForm", "(Für Beschreibung auf ein Symbol zeigen)"));
}

// What the description table knows the pictures that are no event logo by.
constexpr int DovesTag = 1;
// These tags share one number range with the picture numbers, so neither may equal a picture
// number in the table.
constexpr int CarTag = 2;

// The German texts, translated where they are shown.
struct SymbolDescription {
    int tag;           // the picture's number, or one of the two above
    const char* title; // Label1
    const char* line1; // Label3
    const char* line2; // Label4, empty for none
};

// The size is fixed at 13, one row for each entry of symbols_. With fewer rows than that the array
// would be filled up with tag 0 and null texts, so change the count together with the rows.
constexpr std::array<SymbolDescription, 13> SymbolDescriptions{{
    {DovesTag, QT_TRANSLATE_NOOP("THilfeForm", "Bonus:"),
     QT_TRANSLATE_NOOP("THilfeForm", "Das Logo des Jubeljahres 2000"),
     QT_TRANSLATE_NOOP("THilfeForm", "- erhöht die Zahl der \"Leben\"")},
    {CarTag, QT_TRANSLATE_NOOP("THilfeForm", "Das Morvani-Mobil"),
     QT_TRANSLATE_NOOP("THilfeForm", "- mehr Infos unter www.morvani-brunnfeld.de"),
     QT_TRANSLATE_NOOP("THilfeForm", "- fährt öfters mal durch Brunnfeld")},
    {1985,
     QT_TRANSLATE_NOOP("THilfeForm", "Übergabe des RLK-Kreuzes an die Jugend der Welt 1984, Rom"),
     QT_TRANSLATE_NOOP("THilfeForm",
                       "\"Tragt es durch die ganze Welt als ein Zeichen für Christi Liebe zur "
                       "Menschheit.\" (Pelor)"),
     ""},
    {1987, QT_TRANSLATE_NOOP("THilfeForm", "II.Ravelintreff 1987, Buenos Aires"),
     QT_TRANSLATE_NOOP(
         "THilfeForm",
         "\"Und wir haben erkannt und geglaubt die Liebe, die Gott zu uns hat\"  (1.Joh 4,16)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 1.000.000 Jugendliche")},
    {1989, QT_TRANSLATE_NOOP("THilfeForm", "IV.Ravelintreff 1989, Santiago de Compostela"),
     QT_TRANSLATE_NOOP("THilfeForm", "\"Ich bin der Weg, die Wahrheit und das Leben\" (Joh 14,6)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 600.000 Jugendliche")},
    {1991, QT_TRANSLATE_NOOP("THilfeForm", "VI.Ravelintreff 1991, Czestochowa"),
     QT_TRANSLATE_NOOP("THilfeForm",
                       "\"...Ihr habt einen kindlichen Geist empfangen...\" (Rm 8,15)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 1.500.000 Jugendliche")},
    {1993, QT_TRANSLATE_NOOP("THilfeForm", "VIII.Ravelintreff 1993, Denver"),
     QT_TRANSLATE_NOOP(
         "THilfeForm",
         "\"Ich bin gekommen, damit sie das Leben und volle Genüge haben sollen\" (Joh 10,10)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 700.000 Jugendliche")},
    {1995, QT_TRANSLATE_NOOP("THilfeForm", "X.Ravelintreff 1995, Manila"),
     QT_TRANSLATE_NOOP("THilfeForm",
                       "\"Wie mich der Vater gesandt hat, so sende ich euch\" (Joh 20,21)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 5.000.000 Jugendliche")},
    {1997, QT_TRANSLATE_NOOP("THilfeForm", "XII.Ravelintreff 1997, Paris"),
     QT_TRANSLATE_NOOP("THilfeForm",
                       "\"Meister - wo ist deine Herberge? Kommt und seht!\" (Joh 1,38-39)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 1.200.000 Jugendliche")},
    {2000, QT_TRANSLATE_NOOP("THilfeForm", "XV.Ravelintreff 2000, Rom"),
     QT_TRANSLATE_NOOP(
         "THilfeForm",
         "\"Und das Wort ist Fleisch geworden und hat unter uns gewohnt\" (Joh 1,14)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 2.000.000 Jugendliche")},
    {2002, QT_TRANSLATE_NOOP("THilfeForm", "XVII.Ravelintreff 2002, Toronto"),
     QT_TRANSLATE_NOOP(
         "THilfeForm",
         "\"Ihr seid das Salz der Erde ... Ihr seid das Licht der Welt\" (Mt 5,13-14)"),
     QT_TRANSLATE_NOOP("THilfeForm", "ca. 900.000 Jugendliche")},
    {2005, QT_TRANSLATE_NOOP("THilfeForm", "XX.Ravelintreff 2005, Köln."),
     QT_TRANSLATE_NOOP("THilfeForm", "\"Wir sind gekommen, um ihn anzubeten.\" (Mt 2,2)"),
     QT_TRANSLATE_NOOP("THilfeForm", "voraussichtlich. 800.000 Jugendliche")},
    {Pictures::CarLogo, QT_TRANSLATE_NOOP("THilfeForm", "Bonus:"),
     QT_TRANSLATE_NOOP("THilfeForm", "Das Morvani-mobil-Logo"),
     QT_TRANSLATE_NOOP("THilfeForm",
                       "- verringert etwas die Geschwindigkeit, mit der die Logos fallen")},
}};

// The row of the description table known by `tag`; null for none.
const SymbolDescription* DescriptionOf(int tag) {
    // The first match wins, so a second row with the same tag would never be shown. Tag 1987, for
    // example, passes over the doves, the car and 1985 and stops at the fourth row.
    const auto row = std::find_if(SymbolDescriptions.begin(), SymbolDescriptions.end(),
                                  [tag](const SymbolDescription& d) { return d.tag == tag; });
    // The pointer leads into the constant table, so it stays valid as long as the program runs and
    // nobody has to free it.
    return row == SymbolDescriptions.end() ? nullptr : &*row;
}

// The second line as shown: a blank where the row has none, as the label
// always had a line there.
QString SecondLine(const SymbolDescription& row) {
    // Looks at the first character only: an empty literal counts as no line, but the pointer
    // itself must not be null. The 1985 row has "" here and yields a single blank.
    return *row.line2 ? Text(row.line2) : QStringLiteral(" ");
}

// The lines of a text box in the game's language, empty lines left empty.
QStringList Lines(std::initializer_list<const char*> german) {
    // Entries without a translation mark, such as the row of dashes, take the same path and
    // normally come back as they are.
    QStringList lines;
    for (const char* line : german)
        lines.append(*line ? Text(line) : QString());
    return lines;
}

// Each entry becomes one line of the box, in this order. The sentence about losing a "Leben" runs
// across two entries, so its translation has to be split at a matching place.
QStringList Instructions() {
    return Lines({
        QT_TRANSLATE_NOOP("THilfeForm", "Spielanleitung:"),
        "------------------------------------------",
        QT_TRANSLATE_NOOP(
            "THilfeForm",
            "Die fallenden Symbole müssen durch Anklicken eingesammelt werden. Verfehlt man ein "
            "Symbol, wird ein "),
        QT_TRANSLATE_NOOP(
            "THilfeForm",
            "\"Leben\" abgezogen. Wieviel Leben man noch hat, kann an der Anzahl der Tauben "
            "abgelesen werden. "),
        "",
        QT_TRANSLATE_NOOP("THilfeForm",
                          "Je nach Schwierigkeitsgrad können einige Symbole ignoriert werden:"),
        QT_TRANSLATE_NOOP(
            "THilfeForm",
            "\"Einsteiger\" brauchen nur das aktuelle Logo und die Bonus-Symbole einsammeln."),
        QT_TRANSLATE_NOOP("THilfeForm", "\"Kanadier\" zusätzlich das Logo von 2002"),
        QT_TRANSLATE_NOOP("THilfeForm", "\"Römer\" zusätzlich das Logo von 2000"),
        QT_TRANSLATE_NOOP("THilfeForm", "\"Total Verrückte\" müssen alle Logos einfangen."),
        "",
        QT_TRANSLATE_NOOP("THilfeForm", "Pause mit [Leertaste]"),
    });
}

QStringList Credits() {
    return Lines({
        QT_TRANSLATE_NOOP(
            "THilfeForm",
            "Die Rechte an den Logos und Symbolen liegen bei ihren jeweiligen Eigentümern."),
        "",
        QT_TRANSLATE_NOOP("THilfeForm", "Programmierung: Fridolin Haselbeck, Juni 2005"),
        QT_TRANSLATE_NOOP("THilfeForm", "Entwickelt mit C++ und Qt, Grafiken selbst gezeichnet"),
        QT_TRANSLATE_NOOP("THilfeForm",
                          "Server-Skripte für die Online-Highscore-Liste: Benedikt Sonnleitner"),
        "",
        QT_TRANSLATE_NOOP("THilfeForm", "Die Morvanis der Pfarrgemeinde St. Ulrich"),
        "Brunnfeld",
        "www.morvani-brunnfeld.de",
    });
}

// A disabled frame: the text box in it takes no focus and cannot be scrolled.
QFrame* MakePanel(QWidget* parent, QRect geometry) {
    auto* panel = new QFrame(parent);
    panel->setGeometry(geometry);
    // Qt extends the disabled state to child widgets, including those added later, so the text box
    // made in this panel is disabled without a call of its own.
    panel->setEnabled(false);
    return panel;
}

// A read-only text box filling its panel, without scroll bars.
QPlainTextEdit* MakeMemo(QFrame* panel, const QStringList& lines) {
    auto* memo = new QPlainTextEdit(panel);
    // Taken once from the panel's size at this moment, in the panel's own coordinates: the panel
    // needs its geometry first, and a later resize of it would not carry over to the box.
    memo->setGeometry(panel->rect());
    memo->setReadOnly(true);
    // Hiding the bar does not stop Qt from keeping its range up to date; showEvent reads that
    // range to tell whether the text fits.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    // Disabled widgets get no mouse moves of their own; with tracking on,
    // Qt passes the moves on to the window, which resets the description.
    for (QWidget* passOn :
         {static_cast<QWidget*>(panel), static_cast<QWidget*>(memo), memo->viewport()})
        passOn->setMouseTracking(true);
    return memo;
}

// On a disabled panel the text stays as readable as on an enabled box.
void PaintMemo(QPlainTextEdit& memo, QRgb colour) {
    QPalette palette = memo.palette();
    // Read from the active group before the loop, because the disabled group would normally supply
    // a greyed colour.
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(colour));
        palette.setColor(group, QPalette::Text, text);
    }
    memo.setPalette(palette);
}

// Scales a picture of another size into a 50 by 50 box with its proportions kept, so logos of
// different shapes line up in one row.
TImage* MakeIcon(QWidget* parent, int x, int y) {
    auto* icon =
        new TImage(parent, {x, y, 50, 50}, TImage::Fit::Proportional, TImage::Key::Transparent);
    // Shrunk to little more than half, copied pixels would break up the
    // years and outlines.
    icon->SetShrink(TImage::Shrink::Smooth);
    return icon;
}
} // namespace

THilfeForm::THilfeForm(QWidget* parent)
    : TScreen(parent, tr("Hilfe"), QSize(565, 521), Frame::CloseButtonOnly) {
    // The panel comes first, as the text box is made inside it and copies its size.
    Panel1 = Named(MakePanel(this, {8, 8, 545, 169}), "Panel1");
    Memo1 = Named(MakeMemo(Panel1, Instructions()), "Memo1");
    constexpr int RowTop = 184;
    // The columns are 52 pixels apart, which leaves 2 between the 50 pixel boxes. The tenth starts
    // at 16 + 9 * 52 = 484 and ends at 534, inside the window's 565.
    Image2005 = Named(MakeIcon(this, 16, RowTop), "Image2005");
    Image2002 = Named(MakeIcon(this, 68, RowTop), "Image2002");
    Image2000 = Named(MakeIcon(this, 120, RowTop), "Image2000");
    Image1997 = Named(MakeIcon(this, 172, RowTop), "Image1997");
    Image1995 = Named(MakeIcon(this, 224, RowTop), "Image1995");
    Image1993 = Named(MakeIcon(this, 276, RowTop), "Image1993");
    Image1991 = Named(MakeIcon(this, 328, RowTop), "Image1991");
    Image1989 = Named(MakeIcon(this, 380, RowTop), "Image1989");
    Image1987 = Named(MakeIcon(this, 432, RowTop), "Image1987");
    Image1985 = Named(MakeIcon(this, 484, RowTop), "Image1985");
    constexpr int BonusTop = 248;
    ImageTaube = Named(MakeIcon(this, 16, BonusTop), "ImageTaube");
    Image2006 = Named(MakeIcon(this, 68, BonusTop), "Image2006");
    AutoBild = Named(
        new TImage(this, {392, BonusTop, 138, 52}, TImage::Fit::Natural, TImage::Key::Transparent),
        "AutoBild");
    Label1 =
        Named(MakeLabel(this, PointAtASymbol(), {16, 312}, Style::SansSerif(16, true)), "Label1");
    // Both detail lines stay empty until a symbol is described; only Label1 carries text at the
    // start.
    Label3 = Named(MakeLabel(this, QString(), {16, 336}, Style::SansSerif(11)), "Label3");
    Label4 = Named(MakeLabel(this, QString(), {16, 352}, Style::SansSerif(11)), "Label4");
    Panel2 = Named(MakePanel(this, {8, 376, 545, 129}), "Panel2");
    Memo2 = Named(MakeMemo(Panel2, Credits()), "Memo2");

    // Each logo by its picture number, the doves and the car by their own.
    symbols_ = {{Image2005, 2005}, {Image2002, 2002},      {Image2000, 2000},
                {Image1997, 1997}, {Image1995, 1995},      {Image1993, 1993},
                {Image1991, 1991}, {Image1989, 1989},      {Image1987, 1987},
                {Image1985, 1985}, {ImageTaube, DovesTag}, {Image2006, Pictures::CarLogo},
                {AutoBild, CarTag}};
    // Has to exist before Tab can reach a symbol, since the event filter uses it without a check.
    focusFrame_ = new TFocusFrame(this);
    for (const auto& [picture, tag] : symbols_) {
        // Lets this window see the picture's events before the picture does, so one handler serves
        // all the symbols.
        picture->installEventFilter(this);
        // Reachable by Tab (the mouse keeps pointing as before), and told
        // to a screen reader by its description.
        picture->setFocusPolicy(Qt::TabFocus);
        // Every tag in symbols_ needs a row in the table, because the result is used below without
        // a null check. A new symbol therefore takes a row there as well as an entry above.
        const SymbolDescription* row = DescriptionOf(tag);
        picture->setAccessibleName(Text(row->title));
        picture->setAccessibleDescription(
            QString(Text(row->line1) + QLatin1Char(' ') + SecondLine(*row)).trimmed());
    }
    // Read and done: Return closes the screen as Escape and its close button do.
    OnReturnKey([this] { reject(); });

    // Comes last, as it works on the text boxes, the pictures and symbols_, all of which must be
    // set up by then.
    FormCreate();
}

void THilfeForm::FormCreate() {
    Style::PaintBackground(*this, Style::FieldBlue);
    PaintMemo(*Memo1, Style::FieldBlue);
    PaintMemo(*Memo2, Style::FieldBlue);
    // For these symbols the tag is also the number of the picture to load, the car logo included.
    // DovesTag and CarTag are no picture numbers, so their two pictures are loaded by name after
    // the loop.
    for (const auto& [picture, tag] : symbols_)
        if (tag != DovesTag && tag != CarTag)
            LoadBitmapResource(tag, *picture);
    LoadBitmapResource(Pictures::FiveDoves, *ImageTaube);
    LoadLayoutPicture(Pictures::Car, *AutoBild);
}

bool THilfeForm::eventFilter(QObject* watched, QEvent* event) {
    // Focus counts only while focusNextPrevChild is running. Focus that arrives in another way,
    // such as when the window becomes active again, leaves the description alone.
    const bool byTab = event->type() == QEvent::FocusIn && tabbing_;
    if (event->type() == QEvent::MouseMove || byTab)
        for (const auto& [picture, tag] : symbols_)
            if (picture == watched) {
                // Pointing and tabbing show the same text, but only tabbing moves the focus frame,
                // so the mouse can describe one symbol while the frame stays on another.
                Describe(tag);
                if (byTab)
                    focusFrame_->Follow(*picture);
            }
    // The event is only observed here; whether it goes on to the picture is left to the base
    // class.
    return TScreen::eventFilter(watched, event);
}

bool THilfeForm::focusNextPrevChild(bool next) {
    // In an active window Qt delivers FocusIn while the focus is being moved, so the flag has to
    // be raised before the call and can be lowered right after it.
    tabbing_ = true;
    const bool moved = TScreen::focusNextPrevChild(next);
    tabbing_ = false;
    return moved;
}

void THilfeForm::Describe(int tag) {
    const SymbolDescription* row = DescriptionOf(tag);
    // An unknown tag leaves the labels showing what they showed before.
    if (!row)
        return;
    SetLabelText(*Label1, Text(row->title));
    SetLabelText(*Label3, Text(row->line1));
    // Set even when the row has no second line: going from 1987 to 1985, the blank replaces the
    // number of participants that would otherwise remain.
    SetLabelText(*Label4, SecondLine(*row));
}

// Undoes Describe by bringing back the texts the constructor gave the three labels.
void THilfeForm::FormMouseMove() {
    SetLabelText(*Label1, PointAtASymbol());
    SetLabelText(*Label3, QString());
    SetLabelText(*Label4, QString());
}

void THilfeForm::showEvent(QShowEvent* event) {
    TScreen::showEvent(event);
    // A vertical maximum of 0 means the whole text is visible. It matters because the boxes are
    // disabled and have no bars, so lines beyond the edge could not be scrolled to. This runs
    // after the base class has handled the show event, and again on each later showing.
    for (QPlainTextEdit* memo : {Memo1, Memo2})
        ShrinkUntil(*memo, [memo] { return memo->verticalScrollBar()->maximum() == 0; });
}

// Receives moves over the bare window and those the disabled text boxes let through, so the hint
// returns once the pointer goes from a symbol to either of them.
void THilfeForm::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    FormMouseMove();
}
