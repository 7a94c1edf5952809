// The Windows-1252 table that the game writes its texts with and the server
// reads them back with, held against the code page's published code points.

#include "TestSupport.h"

#include "common/Windows1252.h"

class TestWindows1252 : public QObject {
    Q_OBJECT
private slots:
    // Each byte stands for its character of the code page; the five bytes
    // the code page leaves unassigned for the C1 controls of their number.
    void byteToCharacter_data();
    void byteToCharacter();
    // Characters the code page has no byte for have none.
    void characterWithoutByte_data();
    void characterWithoutByte();
    // Every byte's character leads back to that byte.
    void everyByteRoundTrips();
};

void TestWindows1252::byteToCharacter_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");
    const std::pair<int, int> rows[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
        {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
        {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
        {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161},
        {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xC4, 0x00C4}, {0xDF, 0x00DF}, {0xE4, 0x00E4}, {0xFF, 0x00FF},
    };
    for (const auto& [byte, character] : rows)
        QTest::addRow("0x%02X", byte) << byte << character;
}

void TestWindows1252::byteToCharacter() {
    QFETCH(int, byte);
    QFETCH(int, character);
    QCOMPARE(int(Windows1252::ToUnicode(static_cast<unsigned char>(byte))), character);
    const auto back = Windows1252::FromUnicode(static_cast<char16_t>(character));
    QVERIFY(back);
    QCOMPARE(int(*back), byte);
}

void TestWindows1252::characterWithoutByte_data() {
    QTest::addColumn<int>("character");
    QTest::newRow("A with macron") << 0x0100;
    QTest::newRow("L with stroke") << 0x0141;
    QTest::newRow("n with acute") << 0x0144;
    QTest::newRow("Greek alpha") << 0x03B1;
    QTest::newRow("hyphen") << 0x2010;
    QTest::newRow("line separator") << 0x2028;
    QTest::newRow("next to the euro sign") << 0x20AD;
    QTest::newRow("replacement character") << 0xFFFD;
}

void TestWindows1252::characterWithoutByte() {
    QFETCH(int, character);
    QCOMPARE(Windows1252::FromUnicode(static_cast<char16_t>(character)), std::nullopt);
}

void TestWindows1252::everyByteRoundTrips() {
    for (int byte = 0; byte < 256; ++byte) {
        const auto back =
            Windows1252::FromUnicode(Windows1252::ToUnicode(static_cast<unsigned char>(byte)));
        QVERIFY2(back && *back == byte, qPrintable(QString::number(byte, 16)));
    }
}

MORVANI_TEST_MAIN(TestWindows1252)
#include "test_windows1252.moc"
