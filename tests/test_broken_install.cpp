// A game folder copied without Qt's image plugins: the background picture, a
// JPEG, cannot be read. The game says so once, in German, and ends with 1.

#include "TestSupport.h"

#include "windows/UAuswahl.h"
#include "windows/Unit1.h"

#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace {
const QString Complaint =
    QStringLiteral("Das Spiel ist unvollständig installiert: Bild 1 kann nicht gelesen werden. "
                   "Bitte installiere das Spiel neu.");

// What the code under test writes to stderr while `action` runs.
QByteArray StderrOf(const std::function<void()>& action) {
    QTemporaryFile capture;
    if (!capture.open())
        qFatal("no file for stderr");
    std::fflush(stderr);
    const int original = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(original, STDERR_FILENO);
    close(original);
    QFile written(capture.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}
} // namespace

class TestBrokenInstall : public QObject {
    Q_OBJECT
private slots:
    // One message box and the same line on stderr; exit code 1, no game, no
    // window left over.
    void withoutJpegPlugin();
};

void TestBrokenInstall::withoutJpegPlugin() {
    QVERIFY(!QImageReader::supportedImageFormats().contains("jpeg")); // the broken folder
    TickCounter counter;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onlyWindow = false;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        onlyWindow = true;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != box)
                onlyWindow = false;
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    int exitCode = -1;
    const QByteArray said = StderrOf([&exitCode] { exitCode = RunProgram(*qApp); });
    QCOMPARE(exitCode, 1);
    QCOMPARE(title, QStringLiteral("Das Morvanispiel"));
    QCOMPARE(text, Complaint);
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(onlyWindow);
    QVERIFY2(said.split('\n').contains(Complaint.toUtf8()), said.constData());
    QCOMPARE(counter.Ticks, 0); // not a single tick
    QVERIFY(LevelForm() == nullptr);
    QVERIFY(Form() == nullptr);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The platform is loaded; from here on Qt finds no plugin at all.
    QTemporaryDir emptyPluginFolder;
    QCoreApplication::setLibraryPaths({emptyPluginFolder.path()});
    SetUpApplication(app);
    TestBrokenInstall test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_broken_install.moc"
