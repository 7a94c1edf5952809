/*
 * Lays out the success screen, whose one picture is the way on: its click ends the modal run with
 * ModalResult::Back.
 */
#include "windows/UGeschafft.h"

#include "assets/Pictures.h"
#include "assets/Style.h"

TFormGeschafft::TFormGeschafft(QWidget* parent)
    : TEndScreen(parent, tr("Glückwunsch"), QSize(344, 151)) {
    const QFont font = Style::SansSerif(19, true);
    Label1 = Named(MakeLabel(this, tr("Alles klar."), {8, 8}, font), "Label1");
    // Made before the picture, since AddWayOn is handed this pointer; the label starts empty.
    Label2 = Named(MakeLabel(this, QString(), {16, 104}, font), "Label2");
    SydneyImage = AddWayOn({"SydneyImage",
                            {256, 64},
                            Pictures::NextEventLogo,
                            tr("Auf nach Sydney!"),
                            tr("Weiterspielen")},
                           Label2, [this] { SydneyImageClick(); });
    Label3 = Named(MakeLabel(this, tr("Der Ravelintreff kann kommen!"), {8, 32}, font), "Label3");
}

void TFormGeschafft::SydneyImageClick() {
    Finish(ModalResult::Back);
}
