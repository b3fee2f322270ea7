// Prints how long the alert rules take on a large archive:
//   bench_alerts [CALLS [DOWNLOAD [FOLDER | SERVER]]]   (default 1000000 and 1000)
// SERVER is "postgresql://..." or "service=NAME" naming an empty database.
// The rules are the defaults and a monthly quota for every user.
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "record/devicedate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Packs the digits two to a byte from byte 6 on, the first of each pair in the high half, and puts
// their count in byte 1: "0612" gives r[1] = 4, r[6] = 0x06, r[7] = 0x12. The nibbles are ORed in,
// so the digit bytes of r must come zeroed. Bytes 6 to 15 hold at most 20 digits, where the loop
// stops.
void putDigits(QByteArray &r, const QByteArray &digits)
{
    r[1] = char(digits.size());
    for (int i = 0; i < digits.size() && i < 20; ++i) {
        const int nibble = digits.at(i) - '0';
        r[6 + i / 2] = char(quint8(r[6 + i / 2]) | (i % 2 ? nibble : nibble << 4));
    }
}

// Calls of 16 users, 300 a day from 06:00 to 21:59 on every day (weekends and
// nights give out-of-hours calls), a call abroad in 97 to one of twenty
// countries, a premium call in 211, a mobile call in five.
QByteArray makeRegister(qint64 count, qint64 offset)
{
    static const char *const countries[] = { "44", "33", "49", "1", "7", "41", "43", "34", "351",
        "353", "420", "48", "30", "31", "32", "45", "46", "47", "380", "86" };
    QByteArray out;
    out.reserve(count * 16);
    // i numbers the call in the whole series, so makeRegister(a, 0) + makeRegister(b, a) equals
    // makeRegister(a + b, 0). main relies on this to grow the register.
    for (qint64 i = offset; i < offset + count; ++i) {
        // Every month gets 28 days of calls, so the date is plain division: call 8400 falls on day
        // 28, which is 1 February 2000.
        const qint64 day = i / 300;
        const int month = int(day / 28 % 12) + 1;
        const int year = 2000 + int(day / 28 / 12);
        QByteArray r(16, '\0');
        r[0] = char(1 + i % 16);
        // Date and time count down: 1 January is 31 in the day byte and 12 in the month byte,
        // 06:00 is 18 and 60. The year is not stored.
        r[2] = char(GiorniMese(quint8(month), qint16(year)) - int(day % 28));
        r[3] = char(13 - month);
        // One call every 3.2 minutes, rounded down: the day's first at 06:00, its last at 21:56.
        const int minuteOfDay = 6 * 60 + int(i % 300) * 16 * 60 / 300;
        r[4] = char(24 - minuteOfDay / 60);
        r[5] = char(60 - minuteOfDay % 60);
        QByteArray digits;
        // Seven digits whatever i is. 7919 shares no factor with 9000000, so no tail comes twice
        // within nine million calls.
        const QByteArray tail = QByteArray::number(1000000 + (i * 7919) % 9000000);
        // The first test that holds decides, so call 20467 (97 * 211) goes abroad. Each call
        // abroad takes the next country: call 0 gets 44, call 97 gets 33.
        if (i % 97 == 0)
            digits = "00" + QByteArray(countries[i / 97 % 20]) + tail;
        else if (i % 211 == 0)
            digits = "89" + tail;
        else if (i % 5 == 0)
            digits = "33" + tail;
        else
            digits = "06" + tail;
        putDigits(r, digits);
        out += r;
    }
    return out;
}

struct Stopwatch {
    QElapsedTimer wall;
    std::clock_t cpu = 0;
    void restart()
    {
        wall.restart();
        // Counts this process only: the work of a PostgreSQL server shows in the wall time alone.
        cpu = std::clock();
    }
    QString text() const
    {
        return QStringLiteral("%1 s (processor %2 s)")
            .arg(double(wall.nsecsElapsed()) / 1e9, 7, 'f', 3)
            .arg(double(std::clock() - cpu) / CLOCKS_PER_SEC, 6, 'f', 3);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 calls = args.size() > 1 ? args[1].toLongLong() : 1000000;
    const qint64 download = args.size() > 2 ? args[2].toLongLong() : 1000;
    // Declared before the archive and so destroyed after it: the folder goes only once the archive
    // object is gone.
    QTemporaryDir temp;
    const QString folder = args.size() > 3 ? args[3] : temp.path();
    const bool server
        = ArchiveDialect::forLocation(folder).engine == ArchiveDialect::Engine::Postgres;
    const QString path
        = server ? folder : QDir(folder).filePath(QStringLiteral("bench_alerts.sqlite"));
    // A log left by an earlier run must go together with its database. A server's database is not
    // emptied here.
    if (!server)
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(path + QLatin1String(suffix));

    CallArchive archive;
    if (!archive.open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message));
        return 1;
    }
    CallAlerts alerts(archive);
    // The archive filled without rules: what is measured is the rules alone.
    if (!alerts.setRulesText(QStringLiteral("# none\n"))) {
        std::fprintf(stderr, "%s\n", qPrintable(alerts.lastError().message));
        return 1;
    }
    const QByteArray base = makeRegister(calls, 0);
    RegisterBatch batch;
    batch.device = QStringLiteral("Vocard");
    // Must be the year makeRegister starts from, since the records carry none.
    batch.year = 2000;
    batch.records = base;
    Stopwatch t;
    t.restart();
    const RegisterArchiveResult a = archive.addRegister(batch);
    if (!a.complete) {
        std::fprintf(stderr, "%s\n", qPrintable(a.summary()));
        return 1;
    }
    std::printf(
        "import of %lld calls without rules:            %s\n", a.callsAdded, qPrintable(t.text()));

    const QString rules
        = AlertRules::defaultText() + QStringLiteral("quota user=all prefix=33 calls=400\n");
    if (!alerts.setRulesText(rules)) {
        std::fprintf(stderr, "%s\n", qPrintable(alerts.lastError().message));
        return 1;
    }
    t.restart();
    // No bound is given on either side, so every call is checked. An empty result means failure;
    // zero alerts is a valid result.
    const std::optional<qint64> raised = alerts.recheck(std::nullopt, std::nullopt);
    if (!raised) {
        std::fprintf(stderr, "%s\n", qPrintable(alerts.lastError().message));
        return 1;
    }
    std::printf("recheck of every call (%lld alerts raised):  %s\n", *raised, qPrintable(t.text()));
    t.restart();
    // The alerts of the first pass are stored by now. A failure here prints -1 and does not end
    // the run.
    const std::optional<qint64> again = alerts.recheck(std::nullopt, std::nullopt);
    std::printf("the same recheck again (%lld raised):         %s\n", again.value_or(-1),
        qPrintable(t.text()));

    // A later download holds the old calls with the new ones behind them, so base is sent again
    // and only the calls after it are new.
    batch.records = base + makeRegister(download, calls);
    t.restart();
    const RegisterArchiveResult b = archive.addRegister(batch);
    const QString whole = t.text();
    // The calls can be archived while raising their alerts fails, so both are checked.
    if (!b.complete || !b.alertsError.isEmpty()) {
        std::fprintf(stderr, "%s %s\n", qPrintable(b.summary()), qPrintable(b.alertsError));
        return 1;
    }
    std::printf("download of %lld more calls, rules included:    %s  (%lld alerts)\n", b.callsAdded,
        qPrintable(whole), b.alertsRaised);
    t.restart();
    // This pass finds the download's alerts already stored, the one after the DELETE has to store
    // them again: the two times differ by that work.
    const std::optional<qint64> ofBatch = alerts.raiseForBatch(b.downloadId);
    std::printf("the rules alone on that download again:        %s  (%lld raised)\n",
        qPrintable(t.text()), ofBatch.value_or(-1));
    // The same with its alerts to raise, as the download raised them.
    QSqlQuery drop(archive.database());
    drop.prepare(QStringLiteral("DELETE FROM alerts WHERE batch_id = ?"));
    drop.addBindValue(b.downloadId);
    if (!drop.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(drop.lastError().text()));
        return 1;
    }
    t.restart();
    const std::optional<qint64> raisedAgain = alerts.raiseForBatch(b.downloadId);
    std::printf("the rules alone on it, its alerts taken away:  %s  (%lld raised)\n",
        qPrintable(t.text()), raisedAgain.value_or(-1));
    return 0;
}
