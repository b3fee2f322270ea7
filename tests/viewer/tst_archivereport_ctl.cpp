/*
 * Runs the program VOCARD_CTL_PROGRAM as a separate process with "archive report" and checks its
 * exit code, what it says on standard error and the PDF it writes. The tests share one folder:
 * initTestCase fills a.sqlite there once, and run names that archive at the end of the command
 * line. The data rows then vary the options between them.
 */
#include "archivefixture.h"

#include "support/files.h"

#include <QProcess>
#include <QtTest>

class TstArchiveReportCtl : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Gives the program's exit code, or -1 when it does not start, outlasts a minute or crashes;
    // the tests expect 0, 2 or 6, so -1 fails them.
    int run(const QStringList &arguments, QString *err = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without a display: the report needs none.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        // A relative name such as r.pdf or no/such/folder/r.pdf is looked up from here.
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
            QStringList { QStringLiteral("archive"), QStringLiteral("report") } + arguments
                + QStringList { QStringLiteral("--archive"), m_dir.filePath("a.sqlite") });
        if (!p.waitForFinished(60000))
            return -1;
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        CallArchive archive;
        QVERIFY(archive.open(m_dir.filePath("a.sqlite")));
        QVERIFY(archiveCalls(archive, QStringLiteral("Office"), officeCalls()));
    }

    void writesThePdf_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("said");
        QTest::newRow("a month, itemised")
            << QStringList { "--from", "2026-02-01", "--to", "2026-02-28", "--calls" } << "3 calls";
        QTest::newRow("one user, full numbers")
            << QStringList { "--user", "1", "--full-numbers" } << "4 calls";
        QTest::newRow("every alert") << QStringList { "--all-alerts", "--user", "2" } << "calls";
        QTest::newRow("empty period")
            << QStringList { "--from", "2025-01-01", "--to", "2025-01-31" } << "0 calls";
    }
    void writesThePdf()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, said);
        const QString out = m_dir.filePath("r.pdf");
        // The rows share r.pdf: without this, one could pass on the PDF an earlier row wrote.
        QFile::remove(out);
        QString err;
        QCOMPARE(run(QStringList { out } + options, &err), 0);
        QVERIFY2(err.contains(said), qPrintable(err));
        QVERIFY(readBytes(out).startsWith("%PDF"));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        // February 2026 has 28 days, so the 30th must be refused, not carried over into March.
        QTest::newRow("not a date") << QStringList { "r.pdf", "--from", "2026-02-30" } << 2;
        QTest::newRow("range backwards")
            << QStringList { "r.pdf", "--from", "2026-03-01", "--to", "2026-02-01" } << 2;
        QTest::newRow("folder missing") << QStringList { "no/such/folder/r.pdf" } << 6;
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QCOMPARE(run(arguments), code);
    }
};

QTEST_GUILESS_MAIN(TstArchiveReportCtl)
#include "tst_archivereport_ctl.moc"
