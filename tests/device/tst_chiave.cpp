/*
 * Checks two pure rules of the access code against tables of examples: how a code and a command
 * become the block sent to the device, and how the text of the code field is corrected while it is
 * typed. The block is built both by the free function and by a Chiave object that keeps its last
 * block, and the two must agree. The preamble comes from the built-in profile or from a profile
 * file written to a temporary folder.
 */
#include "base/textfile.h"
#include "device/chiave.h"
#include "device/deviceprofile.h"

#include <QTemporaryDir>
#include <QtTest>

class TestChiave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void block_data();
    void block();
    void preambleFromProfile();
    void textPassRule_data();
    void textPassRule();
};

static QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

void TestChiave::block_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("tail"); // what follows the preamble

    // The tail holds one byte per character of the code, then the command: "47" with command 3
    // gives 4, 7, 3 and a block of 16 + 2 + 1 = 19 bytes.
    QTest::newRow("two digits, clock") << "47" << 3 << bytes({ 4, 7, 3 });
    QTest::newRow("empty code, download") << "" << 0 << bytes({ 0 });
    QTest::newRow("four digits, upload") << "1234" << 1 << bytes({ 1, 2, 3, 4, 1 });
    QTest::newRow("seven digits, reset") << "9876543" << 2 << bytes({ 9, 8, 7, 6, 5, 4, 3, 2 });
    QTest::newRow("letter before last digit") << "12A4" << 0 << bytes({ 1, 2, 0, 4, 0 });
    QTest::newRow("marks count as 0") << "-.+ 5" << 3 << bytes({ 0, 0, 0, 0, 5, 3 });
    // U+0663 is a digit to Unicode, yet only 0 to 9 keep their value: it goes out as 0 and still
    // takes its place in the block.
    QTest::newRow("non-latin digit") << QString::fromUtf8("1\u0663") << 0 << bytes({ 1, 0, 0 });
}

void TestChiave::block()
{
    QFETCH(QString, code);
    QFETCH(int, command);
    QFETCH(QByteArray, tail);
    const QByteArray preamble = DeviceProfile::builtIn().preamble;
    QCOMPARE(preamble.size(), 16);

    const QByteArray block = GenChiave(quint8(command), code, preamble);
    QCOMPARE(block.size(), 16 + code.size() + 1);
    QCOMPARE(block.left(16), preamble);
    QCOMPARE(block.mid(16), tail);

    // The object must build the same block as the free function and hold it for bytes().
    Chiave kept(preamble);
    QCOMPARE(kept.GenChiave(quint8(command), code), block);
    QCOMPARE(kept.bytes(), block);
}

void TestChiave::preambleFromProfile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(DeviceProfile::fileName());
    // The first line holds the sixteen preamble bytes in hexadecimal, the second the default code.
    QVERIFY(TextFile::writeLinesAtomic(path,
        { QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E FF"),
            QStringLiteral("4321") }));
    const DeviceProfile profile = DeviceProfile::load(path);

    Chiave chiave(profile.preamble);
    const QByteArray block = chiave.GenChiave(DeviceCommand::SetClock, profile.defaultCode);
    QCOMPARE(
        block, bytes({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255, 4, 3, 2, 1, 3 }));

    // A later block replaces the earlier one whole.
    QCOMPARE(chiave.GenChiave(DeviceCommand::DownloadRegister, QString()).size(), 17);
}

void TestChiave::textPassRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<QString>("label");

    QTest::newRow("default code") << "0000"
                                  << "0000" << false << "[4]";
    QTest::newRow("seven digits") << "1234567"
                                  << "1234567" << false << "[7]";
    // The label counts the text before the removal, so "12345678" is cut to seven characters and
    // still labelled "[8]".
    QTest::newRow("eighth digit") << "12345678"
                                  << "1234567" << true << "[8]";
    QTest::newRow("letter at end") << "12a"
                                   << "12" << true << "[3]";
    // The rule looks at the last character only, so a letter further in stays without a beep.
    QTest::newRow("letter before last") << "1a2"
                                        << "1a2" << false << "[3]";
    QTest::newRow("one letter") << "x"
                                << "" << true << "[1]";
    QTest::newRow("emptied") << ""
                             << "" << true << "[0]";
    QTest::newRow("colon, just above 9") << "5:"
                                         << "5" << true << "[2]";
    QTest::newRow("slash, just below 0") << "5/"
                                         << "5" << true << "[2]";
    QTest::newRow("non-latin digit") << QString::fromUtf8("5\u0663") << "5" << true << "[2]";
}

void TestChiave::textPassRule()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QFETCH(bool, beep);
    QFETCH(QString, label);
    const TextPassChange change = TextPassChanged(text);
    QCOMPARE(change.text, kept);
    QCOMPARE(change.beep, beep);
    QCOMPARE(change.lengthLabel, label);
}

QTEST_GUILESS_MAIN(TestChiave)
#include "tst_chiave.moc"
