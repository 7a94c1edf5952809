// A player's name and community take only what the highscore list keeps:
// the rule as a table, then the game-over screen's two real edits typed,
// pasted and written into through an input method.

#include "TestSupport.h"

#include "common/EntryText.h"
#include "windows/UGamOver.h"

#include <QClipboard>
#include <QInputMethodEvent>

namespace {
const QString Emoji = QStringLiteral("😀"); // two UTF-16 units
// Exactly 40 characters, the limit itself. Rows build on this length: one more character makes 41,
// and left(39) leaves room for one.
const QString Forty = QStringLiteral("Jugendgruppe St. Ulrich zu Brunnfeld Süd");

// The ways a text gets into an edit.
enum class Input { Typed, Pasted, InputMethod };

// Typed as the keyboard delivers it: one key event per character, an emoji
// with both of its halves.
void Type(QWidget* edit, const QString& text) {
    // toUcs4 joins an emoji's two halves into one code point, so its key event carries both. A
    // loop over the QString's own units would send two events with half an emoji each.
    for (const char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                            Qt::NoModifier);
}

// Each way delivers its event synchronously, so the caller can check the edit's text as soon as
// this returns.
void Put(QWidget* edit, Input input, const QString& text) {
    switch (input) {
    case Input::Typed:
        Type(edit, text);
        break;
    case Input::Pasted:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case Input::InputMethod: {
        // The whole text arrives in one event with no key press, so a check on key events alone
        // would miss it.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
        break;
    }
    }
}
} // namespace

// Lets Input be a test data column and be fetched back. The macro has to stand at global scope,
// hence after the namespace closes.
Q_DECLARE_METATYPE(Input)

class TestEntryNames : public QObject {
    Q_OBJECT
private slots:
    // Which texts the list keeps as they stand.
    void storable_data();
    void storable();
    // Each edit takes what the list keeps and refuses the rest whole, the
    // field left as it was; a longer paste is cut at 40 characters.
    void edits_data();
    void edits();
};

// Qt Test pairs this with storable() by the _data suffix and runs that slot once for each row.
void TestEntryNames::storable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("storable");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("umlauts and sharp s") << QStringLiteral("Jörg Groß-Müller") << true;
    // These characters take one byte each in Windows-1252, but their Unicode values lie above FF
    // (the euro sign is 20AC), so a plain range check up to FF would refuse them.
    QTest::newRow("the bytes 80 to 9F") << QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ") << true;
    QTest::newRow("Latin-1's last letters") << QStringLiteral("ÀÞßÿ") << true;
    QTest::newRow("Polish") << QStringLiteral("Łódź") << false;
    QTest::newRow("Cyrillic") << QStringLiteral("Москва") << false;
    QTest::newRow("a quotation mark Windows-1252 lacks") << QStringLiteral("‚Jörg‛") << false;
    QTest::newRow("emoji") << Emoji << false;
    QTest::newRow("an emoji's first half") << Emoji.left(1) << false;
    QTest::newRow("an emoji's second half") << Emoji.right(1) << false;
    QTest::newRow("forty characters") << Forty << true;
    QTest::newRow("forty-one characters") << Forty + QStringLiteral("!") << false;
    // 40 characters but 120 bytes in UTF-8: the limit counts characters, not UTF-8 bytes.
    QTest::newRow("forty euro signs") << QString(40, QChar(0x20AC)) << true;
}

void TestEntryNames::storable() {
    QFETCH(QString, text);
    QFETCH(bool, storable);
    QCOMPARE(EntryText::Storable(text), storable);
}

void TestEntryNames::edits_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("allSelected");
    QTest::addColumn<Input>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    const QString sixty = Forty + QStringLiteral(" und Nord, Ost und West");
    // The text is 40 + 23 = 63 characters long. A failure here returns before any row is added.
    QVERIFY(sixty.size() > 60);
    const QString jorg = QStringLiteral("Jörg");
    QTest::newRow("typed accent") << jorg << false << Input::Typed << QStringLiteral("é")
                                  << QStringLiteral("Jörgé");
    QTest::newRow("typed euro sign over the selection")
        << jorg << true << Input::Typed << QStringLiteral("€") << QStringLiteral("€");
    QTest::newRow("typed Polish letter")
        << jorg << false << Input::Typed << QStringLiteral("ł") << jorg;
    // Typing over a selection normally deletes it first; a refused letter must not cost the
    // selected text.
    QTest::newRow("typed Polish letter over the selection")
        << jorg << true << Input::Typed << QStringLiteral("ł") << jorg;
    QTest::newRow("typed emoji") << jorg << false << Input::Typed << Emoji << jorg;
    QTest::newRow("pasted umlauts")
        << QString() << false << Input::Pasted << QStringLiteral("Groß-Müller")
        << QStringLiteral("Groß-Müller");
    // The letters that would fit are not picked out: one that can't be kept refuses the whole
    // paste.
    QTest::newRow("pasted, one letter not kept")
        << jorg << false << Input::Pasted << QStringLiteral(" aus Łódź") << jorg;
    QTest::newRow("pasted emoji over the selection")
        << jorg << true << Input::Pasted << QStringLiteral("Jörg ") + Emoji << jorg;
    QTest::newRow("pasted sixty, cut at forty")
        << QString() << false << Input::Pasted << sixty << Forty;
    // The emoji takes units 40 and 41, so a cut at 40 would leave its first half. The expected
    // result is an empty field, not the 39 good characters.
    QTest::newRow("pasted with an emoji where the cut falls")
        << QString() << false << Input::Pasted << Forty.left(39) + Emoji + QStringLiteral("xyz")
        << QString();
    QTest::newRow("pasted into a full field")
        << Forty << false << Input::Pasted << QStringLiteral("x") << Forty;
    QTest::newRow("typed into a full field")
        << Forty << false << Input::Typed << QStringLiteral("x") << Forty;
    QTest::newRow("input method sharp s")
        << jorg << false << Input::InputMethod << QStringLiteral("ß") << QStringLiteral("Jörgß");
    QTest::newRow("input method emoji") << jorg << false << Input::InputMethod << Emoji << jorg;
    QTest::newRow("input method Japanese")
        << jorg << false << Input::InputMethod << QStringLiteral("東京") << jorg;
}

void TestEntryNames::edits() {
    QFETCH(QString, before);
    QFETCH(bool, allSelected);
    QFETCH(Input, input);
    QFETCH(QString, text);
    QFETCH(QString, after);
    GameFixture game;
    ShowAndWait(GameOverForm());
    for (TEdit* edit : {ControlNamed<TEdit>(GameOverForm(), "NameEDIT"),
                        ControlNamed<TEdit>(GameOverForm(), "GemeindeEDIT")}) {
        Click(edit); // the edit selects its text when it gets the focus
        // The focus must arrive before the text is set; a later one would select the new text, and
        // input meant for its end would replace it.
        QTRY_VERIFY(edit->hasFocus());
        edit->setText(before);
        if (allSelected)
            edit->selectAll();
        const bool unchanged = after == before;
        // Read before the input, as the comparison below needs the selection as it stood then.
        const QString selectedBefore = edit->selectedText();
        Put(edit, input, text);
        QCOMPARE(edit->text(), after);
        QVERIFY(EntryText::Storable(edit->text()));
        // Refused input must keep the selection too; accepted input replaces it, so there is
        // nothing to compare.
        if (unchanged)
            QCOMPARE(edit->selectedText(), selectedBefore);
    }
}

MORVANI_TEST_MAIN(TestEntryNames)
#include "test_entry_names.moc"
