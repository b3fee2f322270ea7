/*
 * Checks how the path of a language file leads to a locale, and how QtTranslation puts Qt's own
 * texts into that language. localeOf prefers a CodiceLingua line after the 71 captions, then a
 * language name as the file name, and falls back to "en". The translation acts on the whole
 * application, so the last test also checks that it is gone once its object is destroyed.
 */
#include "lang/qttranslation.h"

#include "support/files.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

class TestQtTranslation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A language file of 71 lines and the extra lines given.
    QString languageFile(const QString &name, const QByteArray &extra)
    {
        QByteArray bytes;
        for (int i = 0; i < 71; ++i)
            bytes += "x\r\n";
        const QString path = m_dir.filePath(name);
        writeBytes(path, bytes + extra);
        return path;
    }

private slots:
    void localeOfLanguageFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("locale");
        QTest::newRow("the file's own code")
            << "Mine.lan" << QByteArray("CodiceLingua=it\r\n") << "it";
        // The name alone would give "en", so "de" shows that the code wins.
        QTest::newRow("the code before the name")
            << "English.lan" << QByteArray("CodiceLingua=de") << "de";
        QTest::newRow("English name") << "Italian.lan" << QByteArray() << "it";
        QTest::newRow("native name") << "Italiano.lan" << QByteArray() << "it";
        QTest::newRow("native name, other case") << "DEUTSCH.LAN" << QByteArray() << "de";
        QTest::newRow("no code, no known name") << "Klingon2.lan" << QByteArray() << "en";
        // The unusable code is ignored, and "Mine" is no language name either, so the fallback
        // remains.
        QTest::newRow("a code that is no language")
            << "Mine.lan" << QByteArray("CodiceLingua=zz!") << "en";
        // Only after the 71 lines: a caption that happens to start so is no code.
        QTest::newRow("code within the 71 lines") << "Mine.lan" << QByteArray() << "en";
    }
    void localeOfLanguageFile()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, extra);
        QFETCH(QString, locale);
        QString path = languageFile(file, extra);
        // This row needs the code on each of the 71 lines and none after them, so the file is
        // written again. The branch goes by the row's tag: if the two strings differ, the row
        // still passes but tests plain filler.
        if (QString(QTest::currentDataTag()) == QLatin1String("code within the 71 lines"))
            writeBytes(path, QByteArray("CodiceLingua=fr\r\n").repeated(71));
        QCOMPARE(QtTranslation::localeOf(path), locale);
    }

    void shippedFiles()
    {
        // The macro must be a string literal, as it is joined to the file name at compile time.
        QCOMPARE(QtTranslation::localeOf(QStringLiteral(VOCARD_LANGUAGES_DIR "/English.lan")),
            QStringLiteral("en"));
        QCOMPARE(QtTranslation::localeOf(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan")),
            QStringLiteral("it"));
    }

    // Qt's own buttons follow the language, and back.
    void appliesAndReplaces()
    {
        // Looks the text up anew at each call. With no translator installed, translate returns the
        // source text "Cancel".
        const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
        {
            // The inner block ends the object's life before the last check.
            QtTranslation translation;
            QVERIFY2(translation.apply(QStringLiteral("it")),
                "qtbase_it.qm not found: install qt6-translations-l10n");
            QCOMPARE(cancel(), QStringLiteral("Annulla"));
            QVERIFY(translation.apply(QStringLiteral("de")));
            QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
            translation.apply(QStringLiteral("en"));
            QCOMPARE(cancel(), QStringLiteral("Cancel"));
            QVERIFY(translation.apply(QStringLiteral("it")));
            // Italian is active at this point, so the next check shows that a language without a
            // translation falls back to English and does not keep the one before.
            QVERIFY(!translation.apply(QStringLiteral("tlh")));
            QCOMPARE(cancel(), QStringLiteral("Cancel"));
            // Installed once more, so that the destructor has a translation to remove.
            QVERIFY(translation.apply(QStringLiteral("it")));
        }
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
    }
};

QTEST_GUILESS_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
