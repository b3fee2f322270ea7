/*
 * Follows a choice of language through LanguageSwitcher: compare the name with the current one,
 * apply the file, regenerate the names, then log. The fixture's callables and its connection to
 * the log write each step into events, so the tests can compare the order as well as the content.
 * The apply callable really loads the file, because the log line must already use the new texts.
 */
#include "base/activitylog.h"
#include "lang/languagefile.h"
#include "lang/languageswitcher.h"

#include <QTemporaryDir>
#include <QtTest>

class TestLanguageSwitcher : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The order of the members matters: the switcher is built with references to strings and log,
    // so these must exist before it and be destroyed after it.
    struct Fixture {
        Stringhe strings;
        ActivityLog log;
        LanguageSwitcher switcher { strings, log };
        QStringList events;
        // Counts line ends, which gives the number of log entries as long as each fills one line.
        int logLines() const { return static_cast<int>(log.text().count(QStringLiteral("\r\n"))); }
    };

    void setUp(Fixture &f)
    {
        f.switcher.setFolder(m_dir.path());
        f.switcher.setFileLingua(QStringLiteral("English.lan"));
        // The callables keep a reference to the fixture. That holds because the switcher that
        // stores them is part of it.
        f.switcher.setApplyLanguage([&f](const QString &path) {
            f.events << QStringLiteral("apply ") + path;
            CaricaLingua(f.strings, path, f.log);
        });
        f.switcher.setRegenerateNames([&f] { f.events << QStringLiteral("names"); });
        // Records the entry without what stands before "> " and without its line end, so the
        // expected events need no variable part.
        QObject::connect(&f.log, &ActivityLog::textChanged, &f.log, [&f](const QString &text) {
            f.events << QStringLiteral("log ")
                    + text.section(QStringLiteral("> "), 1).section(QStringLiteral("\r\n"), 0, 0);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // 60 lines: the last one is the language-selected text, repeated to the end.
        QFile f(m_dir.filePath(QStringLiteral("Italiano.lan")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 1; i < 60; ++i)
            f.write("riga\r\n");
        f.write("Lingua scelta: \r\n");
    }

    void choosingTheCurrentFileDoesNothing()
    {
        Fixture f;
        setUp(f);
        // False means that nothing was done: no callable ran and nothing was logged.
        QVERIFY(!f.switcher.choose(QStringLiteral("English.lan")));
        QCOMPARE(f.events, QStringList());
        QCOMPARE(f.log.text(), QString());
        QCOMPARE(f.switcher.FileLingua(), QStringLiteral("English.lan"));
    }

    void choosingAnotherFileAppliesRenamesAndLogsInTheNewLanguage()
    {
        Fixture f;
        setUp(f);
        QVERIFY(f.switcher.choose(QStringLiteral("Italiano.lan")));
        QCOMPARE(f.switcher.FileLingua(), QStringLiteral("Italiano.lan"));
        const QString path = m_dir.path() + QStringLiteral("/Italiano.lan");
        // The Italian words prove the order: logged before the file was applied, the entry would
        // still be in English.
        QCOMPARE(f.events,
            QStringList({ QStringLiteral("apply ") + path, QStringLiteral("names"),
                QStringLiteral("log Lingua scelta: 'Italiano.lan'") }));

        // The same choice again is ignored: one log line in all.
        QVERIFY(!f.switcher.choose(QStringLiteral("Italiano.lan")));
        QCOMPARE(f.logLines(), 1);
    }

    void comparisonIsCaseSensitive()
    {
        Fixture f;
        setUp(f);
        // A file that is not there: the language stays, but the choice is still
        // made and logged with the current texts.
        QVERIFY(f.switcher.choose(QStringLiteral("english.lan")));
        QCOMPARE(f.switcher.FileLingua(), QStringLiteral("english.lan"));
        QVERIFY(f.events.contains(QStringLiteral("log Language selected: 'english.lan'")));
        QCOMPARE(f.logLines(), 2); // the load failure, then the choice
    }

    void worksWithoutCallables()
    {
        Stringhe strings;
        ActivityLog log;
        LanguageSwitcher switcher(strings, log);
        // Nothing is loaded without the apply callable, so the entry is logged with the built-in
        // English text, and the choice still counts as made.
        QVERIFY(switcher.choose(QStringLiteral("Italiano.lan")));
        QVERIFY(log.text().contains(QStringLiteral("> Language selected: 'Italiano.lan'\r\n")));
    }
};

QTEST_GUILESS_MAIN(TestLanguageSwitcher)
#include "tst_languageswitcher.moc"
