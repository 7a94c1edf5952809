// Every screen's texts fit their fixed layouts, in German, in English and in
// a made-up language whose every text is 40 % longer than the German: no
// text is cut by its control, none runs off its screen or into another
// control; German and English show in their designed fonts, the longer
// texts may take a smaller one. A failure names the control by its object
// name.

#include "TestSupport.h"

#include "assets/TImage.h"
#include "windows/PlayField.h"
#include "windows/UAuswahl.h"
#include "windows/UGamOver.h"
#include "windows/UGeschafft.h"
#include "windows/UHilfe.h"
#include "windows/Unit1.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTranslator>
#include <cmath>
#include <memory>

namespace {
// The game's own translation contexts; Qt's own words stay as they are.
bool GameContext(const char* context) {
    static const QStringList ours = {
        QStringLiteral("Levels"),        QStringLiteral("Program"),
        QStringLiteral("TAuswahlform"),  QStringLiteral("TForm1"),
        QStringLiteral("TFormGameOver"), QStringLiteral("TFormGeschafft"),
        QStringLiteral("THilfeForm"),    QStringLiteral("TPlayField")};
    return ours.contains(QLatin1String(context));
}

// Every German text of the game, 40 % longer: words of "x" added at its end,
// so that a label that wraps can still wrap them.
class LongerTexts final : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        const QString text = QString::fromUtf8(source);
        // The banner's translation names a picture, not a text.
        if (!GameContext(context) || text.trimmed().isEmpty() || text == QLatin1String("banner"))
            return QString();
        const int extra = static_cast<int>(std::ceil(text.size() * 0.4));
        QString longer = text;
        for (int i = 0; i < extra; ++i)
            longer += i % 5 == 0 ? QLatin1Char(' ') : QLatin1Char('x');
        return longer;
    }
};

// The game's texts in `language` ("de", "en" or "longer") while it lives.
class SpokenLanguage {
public:
    explicit SpokenLanguage(const QString& language) {
        if (language == QLatin1String("en")) {
            auto english = std::make_unique<QTranslator>();
            if (!english->load(QStringLiteral(":/i18n/morvanispiel_en.qm")))
                qFatal("the English translation is not built in");
            translator_ = std::move(english);
        } else if (language == QLatin1String("longer")) {
            translator_ = std::make_unique<LongerTexts>();
        }
        if (translator_)
            QCoreApplication::installTranslator(translator_.get());
    }
    ~SpokenLanguage() {
        if (translator_)
            QCoreApplication::removeTranslator(translator_.get());
    }
    SpokenLanguage(const SpokenLanguage&) = delete;
    SpokenLanguage& operator=(const SpokenLanguage&) = delete;

private:
    std::unique_ptr<QTranslator> translator_;
};

constexpr char SmallerThanDesigned[] = ": shown smaller than designed";

// `control`'s rectangle in its window's coordinates.
QRect InWindow(const QWidget* control) {
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

// Where a control's text does not fit the control itself; empty where it fits.
QString CutText(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty())
            return QString();
        const QRect room = label->contentsRect();
        const int flags =
            static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
        return room.contains(needed) ? QString() : QStringLiteral("text cut by its label");
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect room =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        constexpr int InnerMargin = 2; // Qt's own margin left and right of the text
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * InnerMargin;
        return needed <= room.width() ? QString() : QStringLiteral("text cut by its edit");
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Its width as the style lays it out; in height, the text's line
        // (the style's margins around it may go).
        const bool fits = button->sizeHint().width() <= button->width() &&
                          button->fontMetrics().height() <= button->height();
        return fits ? QString() : QStringLiteral("text cut by its button");
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        const bool fits = memo->verticalScrollBar()->maximum() == 0 &&
                          memo->horizontalScrollBar()->maximum() == 0;
        return fits ? QString() : QStringLiteral("text runs past the end of its box");
    }
    return QString();
}

bool ShowsText(const QWidget* control) {
    return qobject_cast<const QLabel*>(control) || qobject_cast<const QLineEdit*>(control) ||
           qobject_cast<const QAbstractButton*>(control) ||
           qobject_cast<const QPlainTextEdit*>(control);
}

// The controls that a text must keep clear of: the other texts, and the
// pictures that are not a background under the whole screen or field.
bool Obstacle(const QWidget* control) {
    if (ShowsText(control))
        return true;
    if (!qobject_cast<const TImage*>(control) || qobject_cast<const TPlayField*>(control))
        return false;
    return control->parentWidget() && control->geometry() != control->parentWidget()->rect();
}

// Every text of `window` as it shows now that is cut, runs off the window or
// out of the panel it lies on, or overlaps another control: "name: what".
QStringList Misfits(QWidget* window) {
    QStringList misfits;
    QList<QWidget*> shown;
    for (QWidget* control : window->findChildren<QWidget*>())
        if (control->isVisibleTo(window))
            shown.append(control);
    for (QWidget* control : shown) {
        if (!ShowsText(control))
            continue;
        const QString name = control->objectName().isEmpty()
                                 ? QString::fromLatin1(control->metaObject()->className())
                                 : control->objectName();
        const QString says =
            QStringLiteral(" (\"%1\")")
                .arg(qobject_cast<QLabel*>(control) ? qobject_cast<QLabel*>(control)->text()
                                                    : QString());
        if (const QString cut = CutText(control); !cut.isEmpty())
            misfits.append(name + QStringLiteral(": ") + cut + says);
        if (Shrunk(*control))
            misfits.append(name + QLatin1String(SmallerThanDesigned) + says);
        for (const QWidget* outer = control; outer != window; outer = outer->parentWidget())
            if (!outer->parentWidget()->rect().contains(outer->geometry())) {
                misfits.append(name + QStringLiteral(": runs out of ") +
                               (outer->parentWidget() == window
                                    ? QStringLiteral("its screen")
                                    : outer->parentWidget()->objectName()) +
                               says);
                break;
            }
        if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QLabel*>(control) == nullptr)
            continue; // the boxes, edits and buttons keep their designed places
        for (const QWidget* other : shown)
            if (other != control && Obstacle(other) && !other->isAncestorOf(control) &&
                InWindow(control).intersects(InWindow(other)))
                misfits.append(name + QStringLiteral(": overlaps ") + other->objectName() + says);
    }
    return misfits;
}

// Adds what does not fit `window` now to `misfits`, once each.
void Collect(QStringList& misfits, QWidget* window) {
    for (const QString& misfit : Misfits(window))
        if (!misfits.contains(misfit))
            misfits.append(misfit);
}

// Hovers each of `controls` in turn and collects what does not fit meanwhile.
template <class Control>
void CollectHovering(QStringList& misfits, QWidget* window, const QList<Control*>& controls) {
    for (Control* control : controls) {
        Hover(control);
        Collect(misfits, window);
    }
}

// With MORVANI_FIT_SHOTS naming a folder, each screen is kept there as
// the window system shows it: "<language>-<screen>.png".
void KeepShot(const QString& language, QString screen, QWidget* window) {
    const QString folder = qEnvironmentVariable("MORVANI_FIT_SHOTS");
    if (folder.isEmpty())
        return;
    window->raise();
    QTest::qWait(200); // painted and on the screen
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    const QString file = folder + QLatin1Char('/') + language + QLatin1Char('-') +
                         screen.replace(QLatin1Char(' '), QLatin1Char('-')) +
                         QStringLiteral(".png");
    QVERIFY2(shot.save(file), qPrintable(file));
}

// A score as long as a long game's.
constexpr int LongScore = 9999999;
} // namespace

class TestFit : public QObject {
    Q_OBJECT
private slots:
    // Every screen in every language, with each of its hover texts.
    void screen_data();
    void screen();
};

void TestFit::screen_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("screen");
    for (const char* language : {"de", "en", "longer"})
        for (const char* screen :
             {"level", "main window", "pause", "help", "success", "game over", "Bestätigung"})
            QTest::addRow("%s %s", language, screen)
                << QString::fromLatin1(language) << QString::fromUtf8(screen);
}

void TestFit::screen() {
    QFETCH(QString, language);
    QFETCH(QString, screen);
    const SpokenLanguage spoken(language);
    GameFixture game;
    Probe().SetScore(LongScore);
    QStringList misfits;
    if (screen == QLatin1String("level")) {
        ShowAndWait(LevelForm());
        Collect(misfits, LevelForm());
        CollectHovering(misfits, LevelForm(), LevelForm()->findChildren<QWidget*>());
        Hover(ControlNamed(LevelForm(), "RLKallesIMAGE"));
        KeepShot(language, screen, LevelForm());
    } else if (screen == QLatin1String("main window")) {
        Collect(misfits, Form());
        KeepShot(language, screen, Form());
    } else if (screen == QLatin1String("pause")) {
        // The fixture stops the game: the first blank resumes it, the second pauses.
        QTest::keyClick(Form(), Qt::Key_Space);
        QTest::keyClick(Form(), Qt::Key_Space);
        auto* field = ControlNamed<TPlayField>(Form(), "MainImage");
        QVERIFY(!field->Notice().isEmpty());
        if (!field->rect().contains(field->NoticeRect()))
            misfits.append(QStringLiteral("MainImage: the pause notice runs off the field"));
        Collect(misfits, Form());
        KeepShot(language, screen, Form());
    } else if (screen == QLatin1String("help")) {
        ShowAndWait(HelpForm());
        Collect(misfits, HelpForm());
        CollectHovering(misfits, HelpForm(), HelpForm()->findChildren<TImage*>());
        Hover(ControlNamed(HelpForm(), "Image1985"));
        KeepShot(language, screen, HelpForm());
    } else if (screen == QLatin1String("success")) {
        WhenModal([&misfits, &language, &screen](QWidget* modal) {
            Collect(misfits, modal);
            CollectHovering(misfits, modal, modal->findChildren<TImage*>());
            KeepShot(language, screen, modal);
            static_cast<QDialog*>(modal)->done(0);
        });
        SuccessForm()->Run();
    } else if (screen == QLatin1String("game over")) {
        WhenModal([&misfits, &language, &screen](QWidget* modal) {
            Collect(misfits, modal);
            CollectHovering(misfits, modal, modal->findChildren<TImage*>());
            KeepShot(language, screen, modal);
            static_cast<QDialog*>(modal)->done(0);
        });
        OpenGameOver();
    } else {
        bool asked = false;
        WhenModal([&misfits, &asked, &language, &screen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            asked = box != nullptr;
            if (!box)
                return;
            Collect(misfits, box);
            KeepShot(language, screen, box);
            box->escapeButton()->click();
        });
        QTest::keyClick(Form(), Qt::Key_Escape);
        QVERIFY(asked);
        Form()->Timer1->stop();
    }
    if (language == QLatin1String("longer")) {
        // A text longer than its layout was made for may take a smaller
        // font, which is told; the German and the English show as designed.
        const QStringList shrunk = misfits.filter(QLatin1String(SmallerThanDesigned));
        for (const QString& smaller : shrunk) {
            qInfo("longer by 40 %%: %s", qUtf8Printable(smaller));
            misfits.removeOne(smaller);
        }
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
}

MORVANI_TEST_MAIN(TestFit)
#include "test_fit.moc"
