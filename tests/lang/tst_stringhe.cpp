#include "base/textfile.h"
#include "lang/extratexts.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "support/alltextkeys.h"
#include "viewer/viewerkeys.h"

#include <QFile>
#include <QSet>
#include <QtTest>

class TestStringhe : public QObject {
    Q_OBJECT

private:
    static QString languageFile(const QString &name)
    {
        return QStringLiteral(VOCARD_LANGUAGES_DIR "/") + name;
    }

private Q_SLOTS:
    void keysStandInFileOrder()
    {
        const QStringList &keys = Stringhe::keys();
        QCOMPARE(keys.size(), 71);
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 71);
        QCOMPARE(keys.at(0), QStringLiteral("NomeTab1"));
        QCOMPARE(keys.at(9), QStringLiteral("SalvaComePref"));
        QCOMPARE(keys.at(21), QStringLiteral("PulsInvOra"));
        QCOMPARE(keys.at(34), QStringLiteral("MessErrPriFile"));
        QCOMPARE(keys.at(54), QStringLiteral("MessBenvenuto"));
        QCOMPARE(keys.at(59), QStringLiteral("SelezLingua"));
        QCOMPARE(keys.at(63), QStringLiteral("Config1Bit7"));
        QCOMPARE(keys.at(70), QStringLiteral("Config1Bit0"));
        QCOMPARE(Stringhe::keyName(Stringhe::Key::Utenti), QStringLiteral("Utenti"));
    }

    void accessorsAndValueMeetTheSameText()
    {
        Stringhe s;
        s.setNomeTab1(QStringLiteral("Uno"));
        QCOMPARE(s.value(QStringLiteral("NomeTab1")), QStringLiteral("Uno"));
        QCOMPARE(s.text(Stringhe::Key::NomeTab1), QStringLiteral("Uno"));

        QVERIFY(s.setValue(QStringLiteral("Config1Bit0"), QStringLiteral("Bit zero")));
        QCOMPARE(s.Config1Bit0(), QStringLiteral("Bit zero"));
        QCOMPARE(s.Config1Bit1(), QStringLiteral("Bit 1")); // a neighbour is untouched

        const Stringhe before = s;
        QVERIFY(!s.setValue(QStringLiteral("Nessuna"), QStringLiteral("x")));
        QVERIFY(!s.setValue(QStringLiteral("nometab1"), QStringLiteral("x"))); // names are exact
        QCOMPARE(s.value(QStringLiteral("Nessuna")), QString());
        for (const QString &key : Stringhe::keys())
            QCOMPARE(s.value(key), before.value(key));
    }

    // A language file that cannot be loaded leaves the built-in texts, so they
    // must read exactly as the English file does.
    void builtInTextsAreEnglishLan()
    {
        const std::optional<QStringList> lines = TextFile::readLines(languageFile("English.lan"));
        QVERIFY(lines);
        QVERIFY(lines->size() >= Stringhe::KeyCount); // the Info text may follow
        const Stringhe s;
        for (int i = 0; i < Stringhe::KeyCount; ++i)
            QCOMPARE(s.value(Stringhe::keys().at(i)), lines->at(i));
    }

    void languageFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("English") << QStringLiteral("English.lan");
        QTest::newRow("Italiano") << QStringLiteral("Italiano.lan");
    }
    void languageFiles()
    {
        QFETCH(QString, name);
        QFile f(languageFile(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        const qsizetype lineCount = bytes.count("\r\n");
        QCOMPARE(bytes.count('\n'), lineCount); // no lone LF or CR
        QCOMPARE(bytes.count('\r'), lineCount);

        const std::optional<QStringList> lines = TextFile::readLines(f.fileName());
        QVERIFY(lines);
        for (int i = 0; i < Stringhe::KeyCount; ++i)
            QVERIFY2(!lines->at(i).trimmed().isEmpty(), qPrintable(name));

        // After the keys, the Info text: what the program really needs, its
        // version and where its README is.
        const QString info = infoTextIn(f.fileName());
        for (const char *piece : { "{version}", "Windows 10", "Debian 12", "README.md",
                 "https://www.orvessa.example/vocard", "115 200 bps" })
            QVERIFY2(info.contains(QLatin1String(piece)), piece);
        QVERIFY(!info.contains(QLatin1String("98SE")));
    }

    // Every added text is in both files; the Italian file translates them.
    void addedTexts()
    {
        ExtraTexts english;
        ExtraTexts italian;
        QVERIFY(english.loadLanguageFile(languageFile("English.lan")));
        QVERIFY(italian.loadLanguageFile(languageFile("Italiano.lan")));
        const std::optional<QStringList> lines = TextFile::readLines(languageFile("Italiano.lan"));
        QVERIFY(lines);
        // Each key once in all the folders' tables, and once in the file.
        QHash<QString, int> lineOf;
        for (int i = Stringhe::KeyCount; i < lines->size(); ++i)
            lineOf.insert(lines->at(i).section(QLatin1Char('='), 0, 0), i);
        QSet<QString> seen;
        for (const TextKey &key : allTextKeys()) {
            const QString name = ExtraTexts::keyName(key);
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen.insert(name);
            QVERIFY2(lineOf.contains(name), qPrintable(name));
            QCOMPARE(english.text(key), ExtraTexts::builtInText(key));
        }
        QCOMPARE(italian.text(ViewerKey::TitoloArchivio), QStringLiteral("Archivio chiamate"));
        QCOMPARE(italian.text(ViewerKey::DescrCategorieFile).count(QChar(0xE8)), 1);

        // A file of the earlier 71 lines keeps the built-in texts, and an
        // unknown key or a line without "=" changes nothing.
        italian.load({ QStringLiteral("Bit 0"), QStringLiteral("Nessuna=x"),
            QStringLiteral("PulsStampa"), QStringLiteral("PulsSalva=Salva") });
        QCOMPARE(italian.text(ViewerKey::PulsStampa), QStringLiteral("Print..."));
        QCOMPARE(italian.text(ViewerKey::PulsSalva), QStringLiteral("Salva"));
    }

    // A text left in English in the Italian file is a missed translation; one
    // that loses or gains a placeholder shows the wrong values.
    void addedTextsTranslated()
    {
        ExtraTexts italian;
        QVERIFY(italian.loadLanguageFile(languageFile("Italiano.lan")));
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        const auto placeholders = [](const QString &text) {
            QStringList found;
            for (const QRegularExpressionMatch &m : placeholder.globalMatch(text))
                found << m.captured();
            found.sort();
            found.removeDuplicates();
            return found;
        };
        for (const TextKey &key : allTextKeys()) {
            const QString english = ExtraTexts::builtInText(key);
            const QString translated = italian.text(key);
            QVERIFY2(translated != english, qPrintable(ExtraTexts::keyName(key)));
            QVERIFY2(placeholders(translated) == placeholders(english),
                qPrintable(ExtraTexts::keyName(key)));
        }
    }

    void italianIsWindows1252()
    {
        const std::optional<QStringList> lines = TextFile::readLines(languageFile("Italiano.lan"));
        QVERIFY(lines);
        // MessRegVuoto carries an accented letter, stored as the single byte 0xE8.
        QVERIFY(lines->at(33).contains(QChar(0xE8)));
        QCOMPARE(lines->at(59), QStringLiteral("Lingua selezionata: "));
    }
};

QTEST_APPLESS_MAIN(TestStringhe)
#include "tst_stringhe.moc"
