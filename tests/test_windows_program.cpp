// The game as a Windows program: each screen keeps the program on the
// taskbar and in Alt+Tab, the program file carries its manifest and an icon
// of every size Windows shows, and the small text is a TrueType face.

#include "TestSupport.h"

#include "assets/Style.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/Unit1.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <windows.h>

namespace {
HWND Handle(QWidget* window) {
    return reinterpret_cast<HWND>(window->winId());
}

LONG_PTR ExtendedStyle(HWND window) {
    return GetWindowLongPtrW(window, GWL_EXSTYLE);
}

// Windows gives a taskbar button and an Alt+Tab entry to a visible window
// that is no tool window and has no owner, or asks for one; an owned window
// is reached through its owner's.
bool HasTaskbarButton(HWND window) {
    const LONG_PTR extended = ExtendedStyle(window);
    return IsWindowVisible(window) && !(extended & WS_EX_TOOLWINDOW) &&
           (!GetWindow(window, GW_OWNER) || (extended & WS_EX_APPWINDOW));
}

HWND TaskbarWindowOf(HWND window) {
    while (!HasTaskbarButton(window) && GetWindow(window, GW_OWNER))
        window = GetWindow(window, GW_OWNER);
    return window;
}

// What a screen looks like to Windows while it is up.
struct ScreenFrame {
    bool toolWindow = true;
    bool caption = false;
    bool titleBarButtons = true;
    bool reachable = false; // through a taskbar button
    bool foreground = false;
};

ScreenFrame FrameOf(QWidget* screen) {
    const HWND window = Handle(screen);
    ScreenFrame frame;
    frame.toolWindow = ExtendedStyle(window) & WS_EX_TOOLWINDOW;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    frame.caption = (style & WS_CAPTION) == WS_CAPTION;
    frame.titleBarButtons = style & WS_SYSMENU;
    frame.reachable = HasTaskbarButton(TaskbarWindowOf(window));
    frame.foreground = QTest::qWaitFor([window] { return GetForegroundWindow() == window; }, 5000);
    return frame;
}

void Verify(const ScreenFrame& frame) {
    QVERIFY(!frame.toolWindow);
    QVERIFY(frame.caption);
    QVERIFY(!frame.titleBarButtons);
    QVERIFY(frame.reachable);
    QVERIFY(frame.foreground);
}

// The game's program file, beside the test.
QString ProgramPath() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u"/morvanispiel.exe");
}

// A resource of the game's program file, read as data.
class ProgramFile {
public:
    ProgramFile() {
        module_ = LoadLibraryExW(reinterpret_cast<LPCWSTR>(ProgramPath().utf16()), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    ~ProgramFile() {
        if (module_)
            FreeLibrary(module_);
    }
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    QByteArray Resource(LPCWSTR name, LPCWSTR type) const {
        const HRSRC found = FindResourceW(module_, name, type);
        if (!found)
            return {};
        const HGLOBAL loaded = LoadResource(module_, found);
        return QByteArray(static_cast<const char*>(LockResource(loaded)),
                          qsizetype(SizeofResource(module_, found)));
    }

private:
    HMODULE module_ = nullptr;
};

quint16 Word(const QByteArray& data, qsizetype at) {
    return quint16(uchar(data.at(at)) | uchar(data.at(at + 1)) << 8);
}

// Whether the alphas run from clear through partly to fully opaque: drawn
// with smooth edges, not with a one-bit mask.
bool SmoothAlpha(const QList<int>& alphas) {
    const bool clear = alphas.contains(0), opaque = alphas.contains(255);
    const bool partly = std::any_of(alphas.begin(), alphas.end(),
                                    [](int alpha) { return alpha > 0 && alpha < 255; });
    return clear && opaque && partly;
}
} // namespace

class TestWindowsProgram : public QObject {
    Q_OBJECT
private slots:
    // The level screen on its own, as before the first game and between
    // games, has a taskbar button of its own; the end screens are reached
    // through the main window's. None is a tool window, none has title-bar
    // buttons, and each comes to the front when it opens.
    void levelScreenReachable();
    void endScreensReachable();
    // The manifest: the player's own rights, Windows 10 and 11, per-monitor
    // DPI awareness as Qt sets it.
    void manifest();
    // The icon: 16, 24, 32, 48, 64 and 256 px, each in full colour with
    // smooth alpha.
    void icon();
    // The file properties in German and in English, each block named in
    // the list of translations Windows picks its language's from.
    void versionInformation_data();
    void versionInformation();
    // The small text is drawn from a smoothly scalable face, never from the
    // bitmap "MS Sans Serif".
    void smallTextFace();
};

void TestWindowsProgram::levelScreenReachable() {
    ProgramWindows windows;
    ScreenFrame frame;
    WhenModal([&frame](QWidget* screen) {
        frame = FrameOf(screen);
        static_cast<QDialog*>(screen)->done(static_cast<int>(ModalResult::Closed));
    });
    windows.Auswahlform->exec();
    Verify(frame);
    QCOMPARE(windows.Auswahlform->parentWidget(), nullptr);
}

void TestWindowsProgram::endScreensReachable() {
    GameFixture game;
    ScreenFrame gameOver, success;
    HWND gameOverButton = nullptr;
    WhenModal([&](QWidget* screen) {
        gameOver = FrameOf(screen);
        gameOverButton = TaskbarWindowOf(Handle(screen));
        ControlNamed<QCheckBox>(GameOverForm(), "OnlineCBOX")->setChecked(false);
        GameOverForm()->done(static_cast<int>(ModalResult::Next));
    });
    QCOMPARE(OpenGameOver(), ModalResult::Next);
    Verify(gameOver);
    QCOMPARE(gameOverButton, Handle(Form()));
    WhenModal([&](QWidget* screen) {
        success = FrameOf(screen);
        SuccessForm()->done(static_cast<int>(ModalResult::Back));
    });
    QCOMPARE(SuccessForm()->exec(), static_cast<int>(ModalResult::Back));
    Verify(success);
}

void TestWindowsProgram::manifest() {
    const ProgramFile program;
    QVERIFY(program.Loaded());
    const QByteArray manifest = program.Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    QVERIFY(!manifest.isEmpty());
    QString level, awareness;
    QStringList systems;
    QXmlStreamReader xml(manifest);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"requestedExecutionLevel")
            level = xml.attributes().value(QStringLiteral("level")).toString();
        else if (xml.name() == u"supportedOS")
            systems << xml.attributes().value(QStringLiteral("Id")).toString();
        else if (xml.name() == u"dpiAwareness")
            awareness = xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(level, QStringLiteral("asInvoker"));
    QCOMPARE(systems, QStringList{QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")});
    QCOMPARE(awareness, QStringLiteral("PerMonitorV2"));
}

void TestWindowsProgram::icon() {
    const ProgramFile program;
    QVERIFY(program.Loaded());
    const QByteArray group = program.Resource(L"MAINICON", RT_GROUP_ICON);
    QVERIFY(group.size() >= 6);
    constexpr qsizetype EntryBytes = 14;
    QList<int> sizes;
    for (int i = 0; i < Word(group, 4); ++i) {
        const qsizetype entry = 6 + i * EntryBytes;
        const int size = uchar(group.at(entry)) == 0 ? 256 : uchar(group.at(entry));
        sizes << size;
        QCOMPARE(Word(group, entry + 6), quint16(32)); // bits per pixel
        const QByteArray image =
            program.Resource(MAKEINTRESOURCEW(Word(group, entry + 12)), RT_ICON);
        QList<int> alphas;
        if (size == 256) {
            QVERIFY(image.startsWith("\x89PNG"));
            const QImage png = QImage::fromData(image, "PNG");
            QCOMPARE(png.size(), QSize(256, 256));
            for (int y = 0; y < png.height(); ++y)
                for (int x = 0; x < png.width(); ++x)
                    alphas << qAlpha(png.pixel(x, y));
        } else {
            constexpr qsizetype HeaderBytes = 40;
            QCOMPARE(Word(image, 14), quint16(32)); // a 32-bit bitmap
            QCOMPARE(int(Word(image, 4)), size);
            for (qsizetype at = HeaderBytes + 3; at < HeaderBytes + size * size * 4; at += 4)
                alphas << uchar(image.at(at));
        }
        QVERIFY2(SmoothAlpha(alphas), qPrintable(QStringLiteral("%1 px").arg(size)));
    }
    QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 256}));
}

void TestWindowsProgram::versionInformation_data() {
    QTest::addColumn<quint16>("language");
    QTest::addColumn<QString>("copyright");
    QTest::newRow("German") << quint16(0x0407)
                            << QStringLiteral("(C) Morvanispiel-Team, Lizenz GPL-3.0-or-later");
    QTest::newRow("English") << quint16(0x0409)
                             << QStringLiteral("(C) Morvanispiel-Team, licence GPL-3.0-or-later");
}

void TestWindowsProgram::versionInformation() {
    QFETCH(quint16, language);
    QFETCH(QString, copyright);
    const QString program = ProgramPath();
    const auto path = reinterpret_cast<LPCWSTR>(program.utf16());
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &unused);
    QVERIFY(size > 0);
    QByteArray data(qsizetype(size), '\0');
    QVERIFY(GetFileVersionInfoW(path, 0, size, data.data()));
    const auto value = [&data](const QString& key) -> std::pair<const void*, UINT> {
        void* found = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data.data(), reinterpret_cast<LPCWSTR>(key.utf16()), &found, &length))
            return {nullptr, 0};
        return {found, length};
    };
    const auto [translations, bytes] = value(QStringLiteral("\\VarFileInfo\\Translation"));
    QList<quint32> pairs;
    for (UINT at = 0; at + 4 <= bytes; at += 4) {
        quint32 pair = 0; // language, then code page
        std::memcpy(&pair, static_cast<const char*>(translations) + at, sizeof pair);
        pairs << pair;
    }
    constexpr quint32 Windows1252 = 1252;
    QVERIFY(pairs.contains(language | Windows1252 << 16));
    const auto hex = [](quint32 number) {
        return QString::number(number, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    };
    const QString block = QStringLiteral("\\StringFileInfo\\") + hex(language) + hex(Windows1252) +
                          QStringLiteral("\\");
    const auto text = [&value, &block](const char* name) {
        const auto [found, length] = value(block + QLatin1String(name));
        return found && length > 0 ? QString::fromWCharArray(static_cast<const wchar_t*>(found))
                                   : QString();
    };
    QCOMPARE(text("ProductName"), QStringLiteral("Das Morvanispiel"));
    QCOMPARE(text("LegalCopyright"), copyright);
}

void TestWindowsProgram::smallTextFace() {
    const QFontInfo small(Style::SansSerif(11));
    qInfo("small text in %s", qPrintable(small.family()));
    QVERIFY2(QFontDatabase::isSmoothlyScalable(small.family(), small.styleName()),
             qPrintable(small.family()));
    QVERIFY(small.family() != u"MS Sans Serif");
}

MORVANI_TEST_MAIN(TestWindowsProgram)
#include "test_windows_program.moc"
