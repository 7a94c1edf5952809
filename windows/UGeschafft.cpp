#include "windows/UGeschafft.h"

#include "assets/Pictures.h"
#include "assets/Style.h"
#include "assets/TImage.h"

TFormGeschafft::TFormGeschafft(QWidget* parent)
    : TScreen(parent, QStringLiteral("Glückwunsch"), QSize(344, 151), Frame::ToolWindowNoButtons) {
    const QFont font = Style::SansSerif(19, true);
    MainImage = Named(new TImage(this, rect(), TImage::Fit::Center), "MainImage");
    Label1 = Named(MakeLabel(this, QStringLiteral("Alles klar."), {8, 8}, font), "Label1");
    Label2 = Named(MakeLabel(this, QString(), {16, 104}, font), "Label2");
    SydneyImage =
        Named(new TImage(this, {256, 64, 73, 73}, TImage::Fit::Stretch, TImage::Key::Transparent),
              "SydneyImage");
    Label3 = Named(MakeLabel(this, QStringLiteral("Der Ravelintreff kann kommen!"), {8, 32}, font),
                   "Label3");

    connect(SydneyImage, &TImage::clicked, this, &TFormGeschafft::SydneyImageClick);
    WatchHover({{SydneyImage, QStringLiteral("Auf nach Sydney!"), QStringLiteral("Weiterspielen")}},
               MainImage, Label2);
    OnReturnKey([this] { SydneyImageClick(); });

    FormCreate();
}

void TFormGeschafft::FormCreate() {
    LoadJpegResource(Pictures::Background, *MainImage);
    LoadBitmapResource(Pictures::NextEventLogo, *SydneyImage);
}

void TFormGeschafft::SydneyImageClick() {
    Finish(ModalResult::Back);
}
