/*
 * Checks how a log builds its text: an entry is stamped with the time from a replaceable clock,
 * put in front of the older text, closed with CR LF and announced by a signal. Most tests fix the
 * clock and compose the expected text with the static formatTime, which has its own table of
 * literal results per locale. The last test runs on the real clock, so it accepts a range of
 * seconds.
 */
#include "base/activitylog.h"

#include <QSignalSpy>
#include <QtTest>

class TestActivityLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineLayout();
    void newestLineFirst();
    void setTextReplacesEverything();
    void formatTime_data();
    void formatTime();
    void localClockByDefault();
};

void TestActivityLog::lineLayout()
{
    ActivityLog log;
    const QTime t(13, 47, 59);
    log.setClock([t] { return t; });
    QSignalSpy changed(&log, &ActivityLog::textChanged);

    // An empty entry still makes a full line: stamp, "> " and CR LF.
    log.AggRegistro(QString());
    const QString stamp = ActivityLog::formatTime(t);
    QCOMPARE(log.text(), stamp + QStringLiteral("> \r\n"));
    QCOMPARE(changed.count(), 1);
    // The signal carries the whole text, not just the line that was added.
    QCOMPARE(changed.at(0).at(0).toString(), log.text());

    // The caller's text is kept as it is, blanks and line breaks included.
    log.setText(QString());
    log.AggRegistro(QStringLiteral(" Config1 = 2Ch "));
    QCOMPARE(log.text(), stamp + QStringLiteral(">  Config1 = 2Ch \r\n"));
}

void TestActivityLog::newestLineFirst()
{
    ActivityLog log;
    int second = 0;
    // The clock may be read only once per entry: A takes second 0 and B second 1, and an extra
    // reading would shift B's stamp.
    log.setClock([&second] { return QTime(9, 0, second++); });
    log.AggRegistro(QStringLiteral("A"));
    log.AggRegistro(QStringLiteral("B"));
    QCOMPARE(log.text(),
        ActivityLog::formatTime(QTime(9, 0, 1)) + QStringLiteral("> B\r\n")
            + ActivityLog::formatTime(QTime(9, 0, 0)) + QStringLiteral("> A\r\n"));
}

void TestActivityLog::setTextReplacesEverything()
{
    ActivityLog log;
    log.setClock([] { return QTime(8, 5, 3); });
    log.AggRegistro(QStringLiteral("dropped"));
    const QString saved = QStringLiteral("kept\r\n");
    log.setText(saved);
    log.AggRegistro(QStringLiteral("Benvenuto"));
    QCOMPARE(log.text(),
        ActivityLog::formatTime(QTime(8, 5, 3)) + QStringLiteral("> Benvenuto\r\n") + saved);
}

void TestActivityLog::formatTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // Regional formats, with the seconds and without the time zone some carry.
    QTest::newRow("C") << "C"
                       << "13:07:09";
    QTest::newRow("Italian") << "it_IT"
                             << "13:07:09";
    QTest::newRow("US English") << "en_US"
                                << "1:07:09\u202FPM";
}

void TestActivityLog::formatTime()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const QString got = ActivityLog::formatTime(QTime(13, 7, 9), QLocale(locale));
    // Locale data differ in the blank before AM/PM; compare with plain blanks.
    QString plain = got;
    plain.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    QString want = expected;
    want.replace(QChar(0x202F), QLatin1Char(' '));
    QCOMPARE(plain, want);
}

void TestActivityLog::localClockByDefault()
{
    ActivityLog log;
    log.setClock({}); // an empty clock puts the local one back
    const QTime before = QTime::currentTime();
    log.AggRegistro(QStringLiteral("x"));
    const QTime after = QTime::currentTime();
    // The stamp is one of the seconds between the two readings.
    const QString line = log.text();
    // From 23:59:59 to 00:00:01 secsTo gives -86398, and adding a day's 86400 seconds makes that
    // 2.
    int span = before.secsTo(after);
    if (span < 0) // midnight passed
        span += 24 * 3600;
    bool matched = false;
    // Milliseconds are dropped so that t steps through whole seconds; addSecs wraps at midnight,
    // as the clock does.
    QTime t(before.hour(), before.minute(), before.second());
    for (int i = 0; i <= span + 1 && !matched; ++i, t = t.addSecs(1))
        matched = line == ActivityLog::formatTime(t) + QStringLiteral("> x\r\n");
    QVERIFY2(matched, qPrintable(line));
}

QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
