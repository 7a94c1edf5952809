// The record of a game: what is written is read back as it was, its bytes stay
// as they are, and every record that lies about itself is refused with its
// reason.

#include "TestSupport.h"

#include "game/GameRecord.h"

using GameRecord::Press;
using GameRecord::Record;

// QTest::addColumn and QFETCH carry the records through QVariant, which needs the type declared as
// a metatype, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Record)

namespace {

// Level, seed, field width and height, the presses as tick, x and y, then the tick of the loss.
// The presses cover two in one tick, the last place of the field (791, 460) and the first (0, 0);
// the loss comes one tick after the last press.
Record Small() {
    return {1, 0xDEADBEEF, 792, 461, {{12, 100, 200}, {12, 791, 460}, {300, 0, 0}}, 301};
}

// The record's bytes from hexadecimal, as base64url.
QByteArray FromHex(const char* hex) {
    // Encode leaves out the padding, so it is left out here too; otherwise bytesPinned would
    // compare unequal text.
    return QByteArray::fromHex(hex).toBase64(QByteArray::Base64UrlEncoding |
                                             QByteArray::OmitTrailingEquals);
}

} // namespace

class TestGameRecord : public QObject {
    Q_OBJECT
private slots:
    // Encoded and decoded again, a record is what it was.
    void roundTrip_data();
    void roundTrip();
    // The bytes of a small record, so that a change of the format is seen.
    void bytesPinned();
    // Every kind of lie or damage is refused, with its reason.
    void refused_data();
    void refused();
    // The longest game that counts still passes; one tick more does not.
    void fourHoursPass();
    // An hour of hurried play, two presses a second, stays small.
    void hourIsSmall();
};

void TestGameRecord::roundTrip_data() {
    QTest::addColumn<Record>("record");
    QTest::newRow("no press") << Record{4, 0, 792, 461, {}, 1};
    QTest::newRow("small") << Small();
    // Ticks are stored as the distance from the press before, so the second press here has
    // distance 0, which must stay legal.
    QTest::newRow("presses in one tick") << Record{2, 7, 10, 10, {{5, 1, 1}, {5, 2, 2}}, 6};
    QTest::newRow("largest seed and field")
        << Record{3,
                  UINT32_MAX,
                  GameRecord::MaxFieldSide,
                  GameRecord::MaxFieldSide,
                  {{0, GameRecord::MaxFieldSide - 1, GameRecord::MaxFieldSide - 1}},
                  1};
}

void TestGameRecord::roundTrip() {
    QFETCH(Record, record);
    const QByteArray text = GameRecord::Encode(record);
    // These three characters belong to plain base64 and its padding, not to unpadded base64url.
    QVERIFY(!text.contains('=') && !text.contains('+') && !text.contains('/'));
    const GameRecord::Decoded decoded = GameRecord::Decode(text);
    QCOMPARE(decoded.refusal, nullptr);
    QVERIFY(decoded.record.has_value());
    QVERIFY(*decoded.record == record);
}

// Numbers are written in groups of seven bits, lowest first, with the high bit set on every byte
// but the last: 9806 is 24 + 6 * 128 = 792. The second press, 791 + 792 * 460 = 365111, becomes
// b7a416, and a002 is the distance 300 - 12 = 288.
void TestGameRecord::bytesPinned() {
    // Version 1, level 1, seed, 792 x 461, three presses (ticks since the one
    // before, x + 792 y), one tick to the loss.
    QCOMPARE(GameRecord::Encode(Small()), FromHex("01"
                                                  "01"
                                                  "effdb6f50d"
                                                  "9806"
                                                  "cd03"
                                                  "03"
                                                  "0c"
                                                  "a4d609"
                                                  "00"
                                                  "b7a416"
                                                  "a002"
                                                  "00"
                                                  "01"));
}

void TestGameRecord::refused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    const QString malformed = QStringLiteral("record cut short or malformed");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("unknown record version");
    QTest::newRow("not base64url") << QByteArray("AQE*") << QStringLiteral("record not base64url");
    QTest::newRow("plain base64") << QByteArray("AQ+/") << QStringLiteral("record not base64url");
    // Well formed apart from its first byte, so only the version can be the reason.
    QTest::newRow("version 2") << FromHex("02010098060a0001")
                               << QStringLiteral("unknown record version");
    QTest::newRow("cut in the head") << FromHex("01010098") << malformed;
    QTest::newRow("cut in a press") << FromHex("0101009806cd03010ca4") << malformed;
    // No presses are announced, and the bytes end where the distance to the loss should follow.
    QTest::newRow("no loss") << FromHex("0101009806cd0300") << malformed;
    QTest::newRow("number too long") << FromHex("0101ffffffffff01") << malformed;
    // Four bytes hold 28 bits, so the fifth may add only four more, at most 0f; 1f sets a 33rd
    // bit.
    QTest::newRow("number past 32 bits") << FromHex("0101ffffffff1f9806cd030001") << malformed;
    // 8100 is 1 with an empty group behind it. Only the short spelling 01 is accepted, so a number
    // has just one form.
    QTest::newRow("number spelt long") << FromHex("01018100009806cd030001") << malformed;
    QTest::newRow("bytes after it")
        << FromHex("0101009806cd03000100") << QStringLiteral("bytes after the record");
    QTest::newRow("level 0") << FromHex("0100009806cd030001") << QStringLiteral("no such level");
    QTest::newRow("level 5") << FromHex("0105009806cd030001") << QStringLiteral("no such level");
    QTest::newRow("no field") << FromHex("01010000cd030001")
                              << QStringLiteral("field size out of bounds");
    // 8140 is 1 + 64 * 128 = 8193, a height beyond the limit.
    QTest::newRow("field too high")
        << FromHex("010100980681400001") << QStringLiteral("field size out of bounds");
    // ffff03 announces 65535 presses with two bytes left. The count itself is the reason given,
    // not the record running out.
    QTest::newRow("more presses than bytes")
        << FromHex("0101009806cd03ffff030c00") << QStringLiteral("too many presses");
    // 792 * 461 = 365112 places: the next one is off the field.
    QTest::newRow("press off the field") << FromHex("0101009806cd0301"
                                                    "0c"
                                                    "b8a416"
                                                    "01")
                                         << QStringLiteral("press outside the field");
    // The final 00 puts the loss in the tick of the last press; it has to come at least one tick
    // later.
    QTest::newRow("lost at its last press") << FromHex("0101009806cd0301"
                                                       "0c"
                                                       "00"
                                                       "00")
                                            << QStringLiteral("game lost before its last press");
    // 81f92b is 1 + 121 * 128 + 43 * 16384 = 720001, one tick past four hours at 50 ticks a
    // second.
    QTest::newRow("press after four hours") << FromHex("0101009806cd0301"
                                                       "81f92b"
                                                       "00"
                                                       "01")
                                            << QStringLiteral("game too long");
    // Every 'A' is valid base64url and decodes to zero bits, which would be an unknown version;
    // the length must therefore be checked first.
    QTest::newRow("too long as text")
        << QByteArray(GameRecord::MaxEncodedSize + 1, 'A') << QStringLiteral("record too long");
}

void TestGameRecord::refused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    const GameRecord::Decoded decoded = GameRecord::Decode(text);
    QVERIFY(!decoded.record.has_value());
    // Checked before the text is compared, so that a missing reason is told apart from a wrong
    // one.
    QVERIFY(decoded.refusal != nullptr);
    QCOMPARE(QString::fromUtf8(decoded.refusal), reason);
}

void TestGameRecord::fourHoursPass() {
    Record record{1, 1, 792, 461, {{GameRecord::MaxTicks - 1, 5, 5}}, GameRecord::MaxTicks};
    QVERIFY(GameRecord::Decode(GameRecord::Encode(record)).record.has_value());
    // The press stays within the limit, so now the loss alone is too late. Encode still writes
    // such a record; it is Decode that refuses it.
    record.lostAtTick = GameRecord::MaxTicks + 1;
    QCOMPARE(QString::fromUtf8(GameRecord::Decode(GameRecord::Encode(record)).refusal),
             QStringLiteral("game too long"));
}

void TestGameRecord::hourIsSmall() {
    Record record{1, 12345, 792, 461, {}, 0};
    std::uint32_t ticks = 0;
    for (int i = 0; i < 2 * 60 * 60; ++i) {
        // Half a second at 50 ticks a second; 7200 presses end at tick 180000.
        ticks += 25;
        // The remainders keep each press on the 792 x 461 field, as Decode demands, while
        // spreading the places.
        record.presses.push_back({ticks, (i * 37) % 792, (i * 53) % 461});
    }
    record.lostAtTick = ticks + 1;
    const QByteArray text = GameRecord::Encode(record);
    qInfo("an hour with %lld presses: %lld bytes of base64url",
          static_cast<long long>(record.presses.size()), static_cast<long long>(text.size()));
    // A press takes one byte for the distance 25 and at most three for its place, so 7200 need up
    // to 28800 bytes, about 38400 characters, below the 49152 allowed here.
    QVERIFY(text.size() < 48 * 1024);
    QVERIFY(GameRecord::Decode(text).record.has_value());
}

// Nothing here opens a window, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestGameRecord)
#include "test_game_record.moc"
