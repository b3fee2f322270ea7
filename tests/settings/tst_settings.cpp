/*
 * Exercises readSettings() and writeSettings() on a real file in a temporary folder, plus the two
 * not-found messages. Qt Test calls init() before each test function and again before each data
 * row, so no row sees a file left by another. read() puts raw bytes on disk and checks the parsed
 * fields, write() sets fields and checks the raw bytes, and writeThenRead() joins both directions.
 * The expected file has four CR LF lines: language file, port, number of users, and one number
 * that carries both the configuration byte and the model flag.
 */
#include "settings/settings.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <QtTest>

// Qt Test finds the tests through the meta-object: a private slot is run as a test, except init()
// and the _data functions, which it matches by name. A new test must therefore be declared among
// the slots.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void missingFileGivesDefaults();
    void read_data();
    void read();
    void write_data();
    void write();
    void writeThenRead();
    void writeFailureKeepsOldFile();
    void notFoundTexts();

private:
    // Null until init() runs. Replacing the object deletes the previous folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Builds the path only; the file exists once a test has written it.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Vocard.ini")); }
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here keeps Qt Test from running the test function, so no test works on a path
    // without a folder.
    QVERIFY(m_dir->isValid());
}

void TestSettings::missingFileGivesDefaults()
{
    // Nothing has created the file, so found is false while the values are still usable. These
    // defaults differ from those of an empty file, which gives an empty language name and
    // modello14 true.
    const SettingsLoad load = readSettings(iniPath());
    QVERIFY(!load.found);
    QCOMPARE(load.values.fileLingua, QStringLiteral("English.lan"));
    QCOMPARE(load.values.previousPort, 1);
    QCOMPARE(load.values.numUtenti, quint8(8));
    QCOMPARE(load.values.byteConfig, quint8(0));
    QCOMPARE(load.values.modello14, false);
}

void TestSettings::read_data()
{
    // Each row must stream its values in this column order and with these types, and read()
    // fetches them by these names.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fileLingua");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("byteConfig");
    QTest::addColumn<bool>("modello14");

    // Takes the numbers as text so that rows can pass malformed ones. The language line is fixed
    // and the last line is terminated too.
    const auto ini = [](const char *port, const char *users, const char *line4) {
        return QByteArray("English.lan\r\n") + port + "\r\n" + users + "\r\n" + line4 + "\r\n";
    };

    QTest::newRow("as written") << ini("COM3", "16", "44") << "English.lan" << 3 << 16 << 44
                                << true;
    // The unterminated last line still counts: 300 is 256 + 44, so the byte is 44 and the flag is
    // false.
    QTest::newRow("no CR LF at the end") << QByteArray("Italiano.lan\r\nCOM2\r\n32\r\n300")
                                         << "Italiano.lan" << 2 << 32 << 44 << false;
    // The literal is split because the "a" that follows is a hex digit and would otherwise be
    // taken into the \xE7 escape.
    QTest::newRow("8-bit file name") << QByteArray("Fran\xE7"
                                                   "ais.lan\r\nCOM1\r\n8\r\n0\r\n")
                                     << QStringLiteral("Fran\u00E7ais.lan") << 1 << 8 << 0 << true;

    // Number of users: the reader lets 24 through (the users list maps it to 8 later).
    QTest::newRow("users 24") << ini("COM1", "24", "0") << "English.lan" << 1 << 24 << 0 << true;
    QTest::newRow("users 8") << ini("COM1", "8", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("users 32") << ini("COM1", "32", "0") << "English.lan" << 1 << 32 << 0 << true;
    // A multiple of 8 is not enough: 40 falls back to 8.
    QTest::newRow("users 40") << ini("COM1", "40", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("users 12") << ini("COM1", "12", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("users 0") << ini("COM1", "0", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("users 300") << ini("COM1", "300", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("users 264 not a byte")
        << ini("COM1", "264", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("users -8") << ini("COM1", "-8", "0") << "English.lan" << 1 << 8 << 0 << true;
    // A fraction is dropped and does not make the line invalid.
    QTest::newRow("users 16.4") << ini("COM1", "16.4", "0") << "English.lan" << 1 << 16 << 0
                                << true;
    QTest::newRow("users text") << ini("COM1", "sedici", "0") << "English.lan" << 1 << 8 << 0
                                << true;

    // Port: the first three characters are never examined.
    QTest::newRow("COM0") << ini("COM0", "8", "0") << "English.lan" << 1 << 8 << 0 << true;
    // One past the highest accepted port, 32, so the result is port 1.
    QTest::newRow("COM33") << ini("COM33", "8", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("COM32") << ini("COM32", "8", "0") << "English.lan" << 32 << 8 << 0 << true;
    QTest::newRow("COM20") << ini("COM20", "8", "0") << "English.lan" << 20 << 8 << 0 << true;
    QTest::newRow("XYZ5") << ini("XYZ5", "8", "0") << "English.lan" << 5 << 8 << 0 << true;
    QTest::newRow("negative port")
        << ini("COM-5", "8", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("COM only") << ini("COM", "8", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("port with blank")
        << ini("COM 7", "8", "0") << "English.lan" << 7 << 8 << 0 << true;
    // Too large for a 32-bit int; the result must be port 1, not a wrapped number.
    QTest::newRow("port beyond int")
        << ini("COM99999999999", "8", "0") << "English.lan" << 1 << 8 << 0 << true;
    // The 9 is the third character and is skipped with the prefix, which leaves no number and
    // gives port 1.
    QTest::newRow("digit in the prefix ignored")
        << ini("CO9", "8", "0") << "English.lan" << 1 << 8 << 0 << true;

    // Line 4: model flag and configuration byte.
    QTest::newRow("V 0") << ini("COM1", "8", "0") << "English.lan" << 1 << 8 << 0 << true;
    QTest::newRow("V 255") << ini("COM1", "8", "255") << "English.lan" << 1 << 8 << 255 << true;
    // First value past the byte range: the low byte is 0 and the flag turns false.
    QTest::newRow("V 256") << ini("COM1", "8", "256") << "English.lan" << 1 << 8 << 0 << false;
    QTest::newRow("V 300") << ini("COM1", "8", "300") << "English.lan" << 1 << 8 << 44 << false;
    QTest::newRow("V 511") << ini("COM1", "8", "511") << "English.lan" << 1 << 8 << 255 << false;
    QTest::newRow("V text") << ini("COM1", "8", "abc") << "English.lan" << 1 << 8 << 0 << true;
    // An out-of-range number counts as 0 with the flag true; keeping its low byte would have given
    // 112.
    QTest::newRow("V 70000 out of 16 bits")
        << ini("COM1", "8", "70000") << "English.lan" << 1 << 8 << 0 << true;
    // The low byte of -1 is 255, and a negative number lies outside 0 to 255, so the flag is
    // false.
    QTest::newRow("V -1") << ini("COM1", "8", "-1") << "English.lan" << 1 << 8 << 255 << false;
    QTest::newRow("V 32767") << ini("COM1", "8", "32767") << "English.lan" << 1 << 8 << 255
                             << false;

    // Short files: the line buffer keeps the previous line's text.
    QTest::newRow("empty file") << QByteArray() << "" << 1 << 8 << 0 << true;
    // The language name is reused for the three absent lines and holds no number there, so each
    // falls back: port 1, users 8, byte 0.
    QTest::newRow("one line") << QByteArray("Deutsch.lan\r\n") << "Deutsch.lan" << 1 << 8 << 0
                              << true;
    QTest::newRow("two lines") << QByteArray("English.lan\r\nCOM5\r\n") << "English.lan" << 5 << 8
                               << 0 << true;
    QTest::newRow("three lines") << QByteArray("English.lan\r\nCOM4\r\n16\r\n") << "English.lan"
                                 << 4 << 16 << 16 << true;
    // Empty lines do replace the buffer, and the empty language name is kept, not turned into
    // English.lan.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n\r\n\r\n") << "" << 1 << 8 << 0 << true;
    QTest::newRow("extra lines ignored") << QByteArray("English.lan\r\nCOM2\r\n16\r\n3\r\n99\r\n")
                                         << "English.lan" << 2 << 16 << 3 << true;
}

void TestSettings::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, fileLingua);
    QFETCH(int, port);
    QFETCH(int, users);
    QFETCH(int, byteConfig);
    QFETCH(bool, modello14);

    // Raw bytes, not writeSettings(), so the reader is also tested on contents the writer does not
    // produce.
    QVERIFY(writeBytes(iniPath(), file));
    const SettingsLoad load = readSettings(iniPath());
    // Found means the file could be read, whatever it contains.
    QVERIFY(load.found);
    QCOMPARE(load.values.fileLingua, fileLingua);
    QCOMPARE(load.values.previousPort, port);
    QCOMPARE(int(load.values.numUtenti), users);
    QCOMPARE(int(load.values.byteConfig), byteConfig);
    QCOMPARE(load.values.modello14, modello14);
}

void TestSettings::write_data()
{
    QTest::addColumn<QString>("fileLingua");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("byteConfig");
    QTest::addColumn<bool>("modello14");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("model 1.4, 0x2C") << "English.lan" << 3 << 16 << 0x2C << true
                                     << QByteArray("English.lan\r\nCOM3\r\n16\r\n44\r\n");
    // The older model adds 256 to the byte: 44 + 256 = 300.
    QTest::newRow("older model, 0x2C") << "English.lan" << 3 << 16 << 0x2C << false
                                       << QByteArray("English.lan\r\nCOM3\r\n16\r\n300\r\n");
    QTest::newRow("older model, 0") << "Italiano.lan" << 16 << 32 << 0 << false
                                    << QByteArray("Italiano.lan\r\nCOM16\r\n32\r\n256\r\n");
    QTest::newRow("model 1.4, 255") << "English.lan" << 1 << 8 << 255 << true
                                    << QByteArray("English.lan\r\nCOM1\r\n8\r\n255\r\n");
    // The letter goes out as the single byte E7, not as the two bytes of UTF-8.
    QTest::newRow("8-bit file name") << QStringLiteral("Fran\u00E7ais.lan") << 1 << 8 << 0 << true
                                     << QByteArray("Fran\xE7"
                                                   "ais.lan\r\nCOM1\r\n8\r\n0\r\n");
    // An empty name still takes up its line, so the other values keep their positions.
    QTest::newRow("empty file name")
        << "" << 1 << 8 << 0 << true << QByteArray("\r\nCOM1\r\n8\r\n0\r\n");
    // No sign in the port line: ports below 1 are written as the port 1 they read back as.
    QTest::newRow("port 0") << "English.lan" << 0 << 8 << 0 << true
                            << QByteArray("English.lan\r\nCOM1\r\n8\r\n0\r\n");
    QTest::newRow("negative port")
        << "English.lan" << -3 << 8 << 0 << true << QByteArray("English.lan\r\nCOM1\r\n8\r\n0\r\n");
}

void TestSettings::write()
{
    QFETCH(QString, fileLingua);
    QFETCH(int, port);
    QFETCH(int, users);
    QFETCH(int, byteConfig);
    QFETCH(bool, modello14);
    QFETCH(QByteArray, file);

    // An old, longer file is replaced in full.
    QVERIFY(writeBytes(iniPath(), "Old.lan\r\nCOM9\r\n8\r\n0\r\nstray line\r\n"));
    VocardSettings values;
    values.fileLingua = fileLingua;
    values.previousPort = port;
    values.numUtenti = quint8(users);
    values.byteConfig = quint8(byteConfig);
    values.modello14 = modello14;
    QVERIFY(writeSettings(iniPath(), values));
    QCOMPARE(readBytes(iniPath()), file);
}

void TestSettings::writeThenRead()
{
    for (bool model : { true, false }) {
        // Covers both ends of the byte and its top bit. With the flag false, 0x80 is stored as 128
        // + 256 = 384 and must come back as 128.
        for (int byte : { 0, 1, 0x2C, 0x80, 255 }) {
            VocardSettings values;
            values.fileLingua = QStringLiteral("Espa\u00F1ol.lan");
            values.previousPort = 12;
            values.numUtenti = 32;
            values.byteConfig = quint8(byte);
            values.modello14 = model;
            QVERIFY(writeSettings(iniPath(), values));
            const SettingsLoad load = readSettings(iniPath());
            QVERIFY(load.found);
            QCOMPARE(load.values.fileLingua, values.fileLingua);
            QCOMPARE(load.values.previousPort, 12);
            QCOMPARE(load.values.numUtenti, quint8(32));
            QCOMPARE(load.values.byteConfig, quint8(byte));
            QCOMPARE(load.values.modello14, model);
        }
    }
}

void TestSettings::writeFailureKeepsOldFile()
{
    // The parent folder does not exist: the writer must report failure and not create it.
    QVERIFY(
        !writeSettings(m_dir->filePath(QStringLiteral("missing/Vocard.ini")), VocardSettings()));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing/Vocard.ini"))));

    // A folder standing where the file should be: nothing is replaced.
    QVERIFY(QDir().mkdir(iniPath()));
    QVERIFY(!writeSettings(iniPath(), VocardSettings()));
    QVERIFY(QFileInfo(iniPath()).isDir());
}

void TestSettings::notFoundTexts()
{
    QCOMPARE(settingsNotFoundItalian(QStringLiteral("Vocard.ini")),
        QStringLiteral("Impossibile trovare il file 'Vocard.ini': ripristino valori predefiniti."));
    QCOMPARE(settingsNotFoundEnglish(QStringLiteral("Vocard.ini")),
        QStringLiteral("File 'Vocard.ini' not found: restoring default values."));
}

// Runs without a GUI, so no display is needed. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
