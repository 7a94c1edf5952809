// The picture catalogue and the picture control: formats, sizes, key colours,
// fitting, transparency and presses.

#include "TestSupport.h"

#include "assets/Pictures.h"
#include "assets/TImage.h"
#include "common/KeyColour.h"

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {
QByteArray ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint32 Le32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 Le16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// A small keyed picture: key colour all round, a 2 x 2 motif in the middle.
QImage KeyedSquare(QRgb key, QRgb motif) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(key);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x)
            picture.setPixel(x, y, motif);
    return picture;
}

// `picture` with its key pixels fully transparent, made here step by step.
QImage KeyedPicture(const QImage& picture) {
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb key = TImage::KeyColour(picture);
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x)
            if ((keyed.pixel(x, y) | 0xFF000000u) == key)
                keyed.setPixel(x, y, 0);
    return keyed;
}

// A premultiplied picture drawn over a plain colour.
QImage Over(const QImage& premultiplied, QRgb colour) {
    QImage result(premultiplied.size(), QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y))[x];
            const int rest = 255 - qAlpha(p);
            result.setPixel(x, y,
                            qRgb(qRed(p) + qRed(colour) * rest / 255,
                                 qGreen(p) + qGreen(colour) * rest / 255,
                                 qBlue(p) + qBlue(colour) * rest / 255));
        }
    return result;
}

// The largest difference of one colour channel between two pictures of one size.
int ColourDistance(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

bool OutsideAreaIs(const QImage& shot, const QRect& area, QRgb colour) {
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!area.contains(x, y) && shot.pixel(x, y) != colour)
                return false;
    return true;
}
} // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    // Pictures decoded ahead on a thread of their own are the pictures as
    // decoded when read; one that cannot be read throws when it is read, and
    // again when read once more. First, while nothing is decoded yet.
    void readAhead();
    // Every numbered bitmap is a 24-bit uncompressed bottom-up BMP of the right
    // size, painted in its key colour in all four corners.
    void bitmapCatalogue_data();
    void bitmapCatalogue();
    // The background is a baseline 3-component JPEG with an Exif header and no JFIF header.
    void backgroundJpeg();
    void loadersReplaceThePicture();

    void pictureRect_data();
    void pictureRect();
    // Key pixels show the parent's colour, motif pixels the motif, also stretched.
    void transparentKeyShowsParent();
    void opaquePictureCoversParent();
    // The key is the bottom-left pixel's colour, whatever the other corners
    // hold, and only pixels of exactly that colour are left undrawn.
    void keyIsTheBottomLeftPixel();
    // The key is taken anew whenever the picture changes, before or after marking.
    void keyFollowsThePicture();
    // Presses over transparent pixels reach the picture, not what lies beneath.
    void pressOnTransparentPixelReachesPicture();
    void clickNeedsPressAndReleaseInside();
    // Every catalogue picture in a control of each size the game uses: the
    // picture scaled to the nearest pixel, its key pixels showing the parent;
    // where the control shrinks smoothly, averaged with its key left out.
    void controlShowsThePicture_data();
    void controlShowsThePicture();
    // Controls that show the same picture alike share one prepared copy;
    // the catalogue decodes each picture once.
    void controlsShareOnePicture();
};

void TestPictures::readAhead() {
    const QString background = Pictures::JpegPath(Pictures::Background);
    const QString logo = Pictures::BitmapPath(2007);
    const QString missing = Pictures::BitmapPath(4711);
    Pictures::ReadAhead({{background, "jpeg"}, {missing, "bmp"}, {logo, "bmp"}});
    QCOMPARE(Pictures::ReadPicture(logo, "bmp"), QImage(logo, "bmp"));
    QCOMPARE(Pictures::ReadPicture(background, "jpeg"), QImage(background, "jpeg"));
    for (int read = 0; read < 2; ++read)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Pictures::ReadPicture(missing, "bmp"));
}

void TestPictures::bitmapCatalogue_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("key");
    for (const CataloguePicture& picture : PictureCatalogue())
        if (qstrcmp(picture.format, "bmp") == 0)
            QTest::newRow(qPrintable(picture.row))
                << picture.path << picture.size << picture.corners.value();
}

void TestPictures::bitmapCatalogue() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QRgb, key);
    const QByteArray bytes = ReadResource(path);
    QVERIFY2(bytes.size() > 54, qPrintable(path));
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(Le32(bytes, 14), 40u); // info header
    QCOMPARE(int(Le32(bytes, 18)), size.width());
    QCOMPARE(int(qint32(Le32(bytes, 22))), size.height()); // positive: bottom-up
    QCOMPARE(Le16(bytes, 28), quint16(24));
    QCOMPARE(Le32(bytes, 30), 0u); // uncompressed
    const int rowBytes = (size.width() * 3 + 3) / 4 * 4;
    QCOMPARE(bytes.size() - int(Le32(bytes, 10)), rowBytes * size.height());

    const QImage picture = Pictures::ReadPicture(path, "bmp");
    QCOMPARE(picture.size(), size);
    CheckCorners(picture, key);
    QCOMPARE(TImage::KeyColour(picture) & 0xFFFFFF, key);
}

void TestPictures::keyIsTheBottomLeftPixel() {
    // Nine colours, one per pixel; the shipped pictures share one colour in
    // every corner and cannot tell the corners apart.
    QImage picture(3, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgb(40 * x + 10, 40 * y + 10, 200));
    const QRgb bottomLeft = picture.pixel(0, 2);
    QCOMPARE(TImage::KeyColour(picture), bottomLeft | 0xFF000000u);
    QCOMPARE(KeyColour::Of(picture), bottomLeft | 0xFF000000u);
    const QImage keyed = KeyColour::Keyed(picture);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(qAlpha(keyed.pixel(x, y)), x == 0 && y == 2 ? 0 : 255);
}

void TestPictures::backgroundJpeg() {
    const QByteArray bytes = ReadResource(Pictures::JpegPath(Pictures::Background));
    QVERIFY(bytes.startsWith("\xFF\xD8"));
    bool exif = false, jfif = false, baseline = false;
    int components = 0;
    for (int at = 2; at + 4 <= bytes.size();) {
        QCOMPARE(quint8(bytes[at]), quint8(0xFF));
        const quint8 marker = quint8(bytes[at + 1]);
        const int length = qFromBigEndian<quint16>(bytes.constData() + at + 2);
        if (marker == 0xE1 && bytes.mid(at + 4, 6) == QByteArray("Exif\0\0", 6))
            exif = true;
        if (marker == 0xE0 && bytes.mid(at + 4, 5) == QByteArray("JFIF\0", 5))
            jfif = true;
        if (marker == 0xC0) {
            baseline = true;
            components = quint8(bytes[at + 9]);
        }
        if (marker == 0xDA)
            break; // the scan follows
        at += 2 + length;
    }
    QVERIFY(exif);
    QVERIFY(!jfif);
    QVERIFY(baseline);
    QCOMPARE(components, 3);

    TImage control;
    LoadJpegResource(Pictures::Background, control);
    QCOMPARE(control.Picture().size(), QSize(486, 463));
}

void TestPictures::loadersReplaceThePicture() {
    TImage control;
    LoadBitmapResource(2005, control);
    QCOMPARE(control.Picture().size(), QSize(90, 90));
    LoadBitmapResource(101, control);
    QCOMPARE(control.Picture().size(), QSize(101, 101));
    control.ClearPicture();
    QVERIFY(!control.HasPicture());
}

void TestPictures::pictureRect_data() {
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("fit");
    QTest::addColumn<QRect>("expected");
    using F = TImage::Fit;
    QTest::newRow("stretch up") << QSize(90, 90) << QSize(45, 30) << int(F::Stretch)
                                << QRect(0, 0, 90, 90);
    QTest::newRow("stretch down") << QSize(73, 73) << QSize(101, 101) << int(F::Stretch)
                                  << QRect(0, 0, 73, 73);
    QTest::newRow("proportional square")
        << QSize(50, 50) << QSize(101, 101) << int(F::Proportional) << QRect(0, 0, 50, 50);
    QTest::newRow("proportional wide")
        << QSize(50, 50) << QSize(138, 52) << int(F::Proportional) << QRect(0, 0, 50, 18);
    QTest::newRow("proportional tall")
        << QSize(50, 50) << QSize(30, 70) << int(F::Proportional) << QRect(0, 0, 21, 50);
    QTest::newRow("proportional flat control")
        << QSize(50, 20) << QSize(90, 90) << int(F::Proportional) << QRect(0, 0, 20, 20);
    QTest::newRow("centre smaller")
        << QSize(792, 461) << QSize(486, 463) << int(F::Center) << QRect(153, -1, 486, 463);
    QTest::newRow("centre larger cut evenly")
        << QSize(440, 248) << QSize(486, 463) << int(F::Center) << QRect(-23, -107, 486, 463);
    QTest::newRow("centre odd difference")
        << QSize(343, 151) << QSize(486, 463) << int(F::Center) << QRect(-71, -156, 486, 463);
    QTest::newRow("natural") << QSize(384, 101) << QSize(369, 101) << int(F::Natural)
                             << QRect(0, 0, 369, 101);
}

void TestPictures::pictureRect() {
    QFETCH(QSize, control);
    QFETCH(QSize, picture);
    QFETCH(int, fit);
    QFETCH(QRect, expected);
    QCOMPARE(TImage::PictureRect(control, picture, TImage::Fit(fit)), expected);
}

void TestPictures::transparentKeyShowsParent() {
    QWidget parent;
    parent.resize(20, 20);
    parent.setStyleSheet(QStringLiteral("background: #FF0000"));
    parent.setAutoFillBackground(true);
    auto* control = new TImage(&parent);
    control->setGeometry(0, 0, 8, 8);
    control->SetFit(TImage::Fit::Stretch);
    control->SetTransparent(true);
    control->SetPicture(KeyedSquare(0xFF00FF, 0x0000FF));
    CheckColours(parent.grab().toImage(), {{{0, 0}, 0xFF0000}, // key: parent shows
                                           {{7, 7}, 0xFF0000},
                                           {{3, 3}, 0x0000FF}, // motif, stretched 2x
                                           {{4, 4}, 0x0000FF},
                                           {{10, 10}, 0xFF0000}});
}

void TestPictures::opaquePictureCoversParent() {
    QWidget parent;
    parent.resize(8, 8);
    parent.setStyleSheet(QStringLiteral("background: #FF0000"));
    auto* control = new TImage(&parent);
    control->setGeometry(0, 0, 4, 4);
    control->SetPicture(KeyedSquare(0xFF00FF, 0x0000FF));
    CheckColours(parent.grab().toImage(), {{{0, 0}, 0xFF00FF}});
}

void TestPictures::keyFollowsThePicture() {
    QWidget parent;
    parent.resize(4, 4);
    parent.setStyleSheet(QStringLiteral("background: #FF0000"));
    auto* control = new TImage(&parent);
    control->setGeometry(0, 0, 4, 4);
    control->SetPicture(KeyedSquare(0x00FF00, 0xFF00FF)); // marked after loading
    control->SetTransparent(true);
    CheckColours(parent.grab().toImage(),
                 {{{0, 0}, 0xFF0000}, {{1, 1}, 0xFF00FF}}); // pink is motif
    control->SetPicture(KeyedSquare(0xFF00FF, 0x00FF00));   // new picture, new key
    CheckColours(parent.grab().toImage(), {{{0, 0}, 0xFF0000}, {{1, 1}, 0x00FF00}});
}

void TestPictures::pressOnTransparentPixelReachesPicture() {
    QWidget window;
    window.resize(100, 100);
    auto* beneath = new TImage(&window);
    beneath->setGeometry(0, 0, 90, 90);
    LoadBitmapResource(2002, *beneath);
    auto* control = new TImage(&window);
    control->setGeometry(0, 0, 90, 90);
    control->SetFit(TImage::Fit::Stretch);
    control->SetTransparent(true);
    LoadBitmapResource(2005, *control);
    ShowAndWait(&window);
    QVERIFY(control->Picture().pixel(0, 0) == TImage::KeyColour(control->Picture()));
    QSignalSpy top(control, &TImage::pressed);
    QSignalSpy under(beneath, &TImage::pressed);
    Click(control, QPoint(0, 0), Qt::RightButton);
    QCOMPARE(top.count(), 1);
    QCOMPARE(top.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(under.count(), 0);
}

void TestPictures::clickNeedsPressAndReleaseInside() {
    QWidget window;
    window.resize(200, 100);
    auto* control = new TImage(&window);
    control->setGeometry(0, 0, 90, 90);
    ShowAndWait(&window);
    QSignalSpy clicks(control, &TImage::clicked);
    Click(control);
    QCOMPARE(clicks.count(), 1);
    Click(control, std::nullopt, Qt::RightButton);
    QCOMPARE(clicks.count(), 1);
    QWindow* handle = window.windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(150, 40)); // let go outside
    QCOMPARE(clicks.count(), 1);
}

void TestPictures::controlShowsThePicture_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fit");
    QTest::addColumn<int>("shrink");
    using F = TImage::Fit;
    const int nearest = int(TImage::Shrink::Nearest), smooth = int(TImage::Shrink::Smooth);
    for (int n = 101; n <= 105; ++n)
        QTest::addRow("%d lives 73", n) << n << QSize(73, 73) << int(F::Stretch) << nearest;
    for (int n : {105, 1985, 1987, 1989, 1991, 1993, 1995, 1997, 2000, 2002, 2005, 2006, 2007}) {
        QTest::addRow("%d symbol 90", n) << n << QSize(90, 90) << int(F::Stretch) << nearest;
        QTest::addRow("%d help 50", n) << n << QSize(50, 50) << int(F::Proportional) << smooth;
    }
    QTest::addRow("2007 button 73") << 2007 << QSize(73, 73) << int(F::Stretch) << nearest;
    // Smooth only where the picture shrinks: at its own size or larger, pixels are copied.
    QTest::addRow("2005 symbol 90, smooth") << 2005 << QSize(90, 90) << int(F::Stretch) << smooth;
    QTest::addRow("2005 at 120, smooth") << 2005 << QSize(120, 120) << int(F::Stretch) << smooth;
}

void TestPictures::controlShowsThePicture() {
    QFETCH(int, number);
    QFETCH(QSize, size);
    QFETCH(int, fit);
    QFETCH(int, shrink);
    const QRgb parentColour = 0xFF123456;
    QWidget parent;
    parent.resize(size);
    parent.setStyleSheet(QStringLiteral("background: #123456"));
    auto* control =
        new TImage(&parent, QRect(QPoint(), size), TImage::Fit(fit), TImage::Key::Transparent);
    control->SetShrink(TImage::Shrink(shrink));
    LoadBitmapResource(number, *control);
    const QImage shot = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QImage picture = Picture(number);
    const QRgb key = TImage::KeyColour(picture);
    const QRect area = TImage::PictureRect(size, picture.size(), TImage::Fit(fit));
    const bool smooth =
        TImage::Shrink(shrink) == TImage::Shrink::Smooth && area.width() < picture.width();
    if (smooth) {
        // Averaged from the keyed picture: over the parent, within rounding.
        const QImage averaged = KeyedPicture(picture).scaled(area.size(), Qt::IgnoreAspectRatio,
                                                             Qt::SmoothTransformation);
        const int distance = ColourDistance(shot.copy(area), Over(averaged, parentColour));
        QVERIFY2(distance <= 2, qPrintable(QString::number(distance)));
        QVERIFY(OutsideAreaIs(shot, area, parentColour));
        return;
    }
    const QImage scaled =
        picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            QRgb expected = parentColour;
            if (area.contains(x, y)) {
                const QRgb pixel = scaled.pixel(x - area.x(), y - area.y()) | 0xFF000000u;
                if (pixel != key)
                    expected = pixel;
            }
            if (shot.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shot.pixel(x, y), 8, 16)
                                     .arg(expected, 8, 16)));
        }
}

void TestPictures::controlsShareOnePicture() {
    QWidget field;
    auto* first =
        new TImage(&field, {0, 0, 90, 90}, TImage::Fit::Stretch, TImage::Key::Transparent);
    auto* second =
        new TImage(&field, {100, 0, 90, 90}, TImage::Fit::Stretch, TImage::Key::Transparent);
    auto* opaque = new TImage(&field, {200, 0, 90, 90}, TImage::Fit::Stretch);
    LoadBitmapResource(2005, *first);
    LoadBitmapResource(2005, *second);
    LoadBitmapResource(2005, *opaque);
    QCOMPARE(first->Picture().constBits(), second->Picture().constBits());
    QCOMPARE(first->Shown().constBits(), second->Shown().constBits());
    QVERIFY(first->Shown().constBits() != opaque->Shown().constBits()); // keyed differently
    // The opaque form of a 24-bit bitmap is the decoded picture itself.
    QCOMPARE(opaque->Shown().constBits(), opaque->Picture().constBits());

    TImage background, other;
    LoadJpegResource(Pictures::Background, background);
    LoadJpegResource(Pictures::Background, other);
    QCOMPARE(background.Picture().constBits(), other.Picture().constBits());
}

MORVANI_TEST_MAIN(TestPictures)
#include "test_pictures.moc"
