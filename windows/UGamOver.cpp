#include "windows/UGamOver.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"
#include "common/EntryText.h"
#include "game/GameReplay.h"
#include "net/Highscore.h"
#include "net/THighscoreHttp.h"
#include "windows/EntryValidator.h"

#include <QCheckBox>
#include <QMessageBox>
#include <algorithm>

namespace {
constexpr int EditLeft = 88;
constexpr int EditLabelLeft = 24;
constexpr int EditLabelGap = 4;
constexpr int OnlineWidth = 329; // the check box as designed

TEdit* MakeEdit(QWidget* parent, const QString& text, int y) {
    auto* edit = new TEdit(text, parent);
    edit->setGeometry(EditLeft, y, 121, 21);
    edit->setMaxLength(EntryText::Longest);
    edit->setValidator(new TEntryValidator(edit));
    return edit;
}

// The player learns that the score did not arrive, rather than find an error
// page or a list without it.
void ReportScoreNotSent(QWidget* screen) {
    QMessageBox::warning(screen, TFormGameOver::tr("Das Morvanispiel"),
                         TFormGameOver::tr("Deine Punktzahl konnte nicht an die "
                                           "Highscore-Liste gesendet werden."));
}
} // namespace

TFormGameOver::TFormGameOver(QWidget* parent)
    : TEndScreen(parent, tr("Game Over"), QSize(443, 181)) {
    const QFont small = Style::SansSerif(11);
    Label1 = Named(MakeLabel(this, tr("Weiter so! Du bist auf dem richtigen Weg!"), {24, 16},
                             Style::SansSerif(19, true)),
                   "Label1");
    RetryImage =
        AddWayOn({"RetryImage", {336, 40}, Pictures::FiveDoves, QString(), tr("Neuer Versuch")},
                 nullptr, [this] { RetryImageClick(); });
    RetryImage->setToolTip(tr("Punkte online übertragen und neuer Versuch"));
    RetryImage->setToolTipDuration(2500);
    // Each edit's label keeps clear of its edit.
    const auto editLabel = [this, &small](const QString& text, int y, const char* name) {
        TLabel* label = Named(MakeLabel(this, QString(), {EditLabelLeft, y}, small), name);
        label->setMaximumWidth(EditLeft - EditLabelGap - EditLabelLeft);
        SetLabelText(*label, text);
        return label;
    };
    Label2 = editLabel(tr("Name"), 72, "Label2");
    Label3 = editLabel(tr("Gemeinde"), 96, "Label3");
    PunkteLBL = Named(MakeLabel(this, tr("Deine Punktzahl"), {24, 48}, small), "PunkteLBL");
    GemeindeEDIT = Named(MakeEdit(this, tr("Gemeinde"), 96), "GemeindeEDIT");
    NameEDIT = Named(MakeEdit(this, tr("Name"), 72), "NameEDIT");
    OnlineCBOX = Named(
        new QCheckBox(tr("Eintrag in online-Highscore-Liste (Internetzugang erforderlich)"), this),
        "OnlineCBOX");
    OnlineCBOX->setGeometry(EditLeft, 128, OnlineWidth, 17);
    ShrinkUntil(*OnlineCBOX, [box = OnlineCBOX] {
        // A longer text takes the room up to the screen's edge first.
        const int room = box->parentWidget()->width() - box->x();
        box->resize(std::clamp(box->sizeHint().width(), OnlineWidth, room), box->height());
        return box->sizeHint().width() <= box->width();
    });
    OnlineCBOX->setChecked(true);
    // A button paints its background in the button colour; this one takes
    // the window colour, painted light blue.
    OnlineCBOX->setBackgroundRole(QPalette::Window);
    Style::PaintBackground(*OnlineCBOX, Style::FieldBlue);
    IdHTTP1 = new THighscoreHttp(this);
    // A screen reader names each edit by its label.
    Label2->setBuddy(NameEDIT);
    Label3->setBuddy(GemeindeEDIT);
    setTabOrder(NameEDIT, GemeindeEDIT);
    setTabOrder(GemeindeEDIT, OnlineCBOX);
}

ModalResult TFormGameOver::Execute(Levels::Id level, int score, const QByteArray& verlauf) {
    level_ = level.Number();
    score_ = score;
    verlauf_ = verlauf;
    return Run();
}

void TFormGameOver::showEvent(QShowEvent* event) {
    TScreen::showEvent(event);
    FormShow();
}

void TFormGameOver::FormShow() {
    SetLabelText(*PunkteLBL, tr("Deine Punkttzahl: %1").arg(score_));
    // Wherever the player left it last time, the screen opens on the name.
    NameEDIT->setFocus();
}

void TFormGameOver::RetryImageClick() {
    if (OnlineCBOX->isChecked()) {
        const int sent = GameReplay::SentScore(score_);
        bool arrived = false;
        IgnoringFailures([this, sent, &arrived] {
            if (IdHTTP1)
                arrived = SubmitScore(*IdHTTP1, level_, NameEDIT->text(), GemeindeEDIT->text(),
                                      sent, verlauf_);
        });
        // The list only shows a score that arrived.
        if (arrived)
            IgnoringFailures([this] { OpenHighscoreList(level_, this); });
        else
            ReportScoreNotSent(this);
    }
    Finish(ModalResult::Next);
}
