// Prints how long the archive takes for a large register and how big it gets:
//   bench_archive [RECORDS [TAIL [FOLDER | SERVER]]]   (default 1000000 and 100000)
// SERVER is "postgresql://..." or "service=NAME" naming an empty database.
#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "record/devicedate.h"
#include "viewer/archivedcalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// A register of plausible calls: a few hundred a day, the months running on
// over the years, about one record in fifty empty.
QByteArray makeRegister(qint64 count, qint64 offset)
{
    QByteArray out;
    out.reserve(count * 16);
    for (qint64 i = offset; i < offset + count; ++i) {
        const qint64 day = i / 300;
        const int month = int(day / 28 % 12) + 1;
        const int year = 2020 + int(day / 28 / 12);
        QByteArray r(16, '\0');
        // Records 49, 99, 149 and so on are the empty ones, marked by 255 in the user byte; the
        // others go round users 1 to 16. A million records thus hold 980000 calls.
        r[0] = char(i % 50 == 49 ? 255 : 1 + i % 16);
        r[1] = char(6 + i % 10);
        // Stored counting down, like the month, hour and minute below. Record 8700 is day 29, so 2
        // February 2020: with 29 from GiorniMese the day byte is 28 and the month byte 11.
        r[2] = char(GiorniMese(quint8(month), qint16(year)) - int(day % 28));
        r[3] = char(13 - month);
        // Twelve records in a row share an hour, so the 300 of a day run through 25 hours and the
        // last twelve come back to the hour the day began with. Hour 0 is stored as 24, minute 0
        // as 60.
        r[4] = char(24 - int(i / 12 % 24));
        r[5] = char(60 - int(i % 60));
        // The mask leaves only the bits worth 8 and 1 in each half byte, so every digit is 0, 1, 8
        // or 9 and never above 9: 0xC7 becomes 0x81. A wider mask could let through halves that
        // are no decimal digit. All ten bytes are filled, whatever length r[1] gives.
        for (int k = 6; k < 16; ++k)
            r[k] = char((i * 2654435761u >> (k * 3)) & 0x99);
        out += r;
    }
    return out;
}

// Wall time and processor time: on a busy machine the second says what the
// archive itself costs.
struct Stopwatch {
    QElapsedTimer wall;
    std::clock_t cpu = 0;
    void restart()
    {
        wall.restart();
        cpu = std::clock();
    }
    QString text() const
    {
        return QStringLiteral("%1 s (processor %2 s)")
            .arg(double(wall.nsecsElapsed()) / 1e9, 6, 'f', 2)
            .arg(double(std::clock() - cpu) / CLOCKS_PER_SEC, 5, 'f', 2);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 records = args.size() > 1 ? args[1].toLongLong() : 1000000;
    const qint64 tail = args.size() > 2 ? args[2].toLongLong() : 100000;
    QTemporaryDir temp;
    const QString folder = args.size() > 3 ? args[3] : temp.path();
    const bool server
        = ArchiveDialect::forLocation(folder).engine == ArchiveDialect::Engine::Postgres;
    const QString path
        = server ? folder : QDir(folder).filePath(QStringLiteral("bench_archive.sqlite"));
    if (!server)
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(path + QLatin1String(suffix));

    const QByteArray base = makeRegister(records, 0);
    RegisterBatch first;
    first.device = QStringLiteral("Vocard");
    first.year = 2020;
    first.records = base;
    Stopwatch t;
    // A fresh SQLite file of the register, under rules (none: the defaults):
    // the import's time as text and in seconds.
    const auto scratchImport = [&](const QString &name, const QString &rules, QString *text) {
        const QString file = QDir(folder).filePath(name);
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(file + QLatin1String(suffix));
        double seconds = -1;
        {
            CallArchive scratch;
            if (scratch.open(file) && (rules.isNull() || CallAlerts(scratch).setRulesText(rules))) {
                t.restart();
                const RegisterArchiveResult r = scratch.addRegister(first);
                if (r.complete) {
                    seconds = double(t.wall.nsecsElapsed()) / 1e9;
                    *text = t.text();
                }
            }
        }
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(file + QLatin1String(suffix));
        return seconds;
    };
    // The same import where no rule fires: what the alerts cost beside it.
    // Each import is timed twice, turn about, and the quicker counts: the
    // machine's own swings (the writing back of an earlier file) are as large
    // as the difference measured.
    double quietSeconds = 0, rulesSeconds = 0;
    QString quietText, rulesText;
    if (!server) {
        for (int pass = 0; pass < 2; ++pass) {
            QString text;
            const double quiet = scratchImport(QStringLiteral("bench_quiet.sqlite"),
                QStringLiteral("watch prefix=99999999999\n"), &text);
            if (quiet < 0)
                return 1;
            if (quietSeconds == 0 || quiet < quietSeconds)
                quietSeconds = quiet, quietText = text;
            if (pass == 0) {
                const double rules
                    = scratchImport(QStringLiteral("bench_rules.sqlite"), QString(), &text);
                if (rules < 0)
                    return 1;
                rulesSeconds = rules, rulesText = text;
            }
        }
        std::printf("import of %lld records, no rule firing:       %s  (best of two)\n", records,
            qPrintable(quietText));
    }

    CallArchive archive;
    if (!archive.open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message));
        return 1;
    }
    t.restart();
    const RegisterArchiveResult a = archive.addRegister(first);
    QString importTime = t.text();
    double importSeconds = double(t.wall.nsecsElapsed()) / 1e9;
    if (!a.complete) {
        std::fprintf(stderr, "%s\n", qPrintable(a.summary()));
        return 1;
    }
    if (rulesSeconds > 0 && rulesSeconds < importSeconds)
        importSeconds = rulesSeconds, importTime = rulesText;
    std::printf("import of %lld records (new series):          %s  (%lld calls, %lld alerts%s)\n",
        records, qPrintable(importTime), a.callsAdded, a.alertsRaised,
        server ? "" : "; best of two");
    if (quietSeconds > 0)
        std::printf(
            "  ... with the default rules / no rule firing:  %.2f\n", importSeconds / quietSeconds);

    RegisterBatch grown = first;
    grown.records = base + makeRegister(tail, records);
    t.restart();
    const RegisterArchiveResult b = archive.addRegister(grown);
    const QString continueTime = t.text();
    if (!b.complete || b.added != tail) {
        std::fprintf(stderr, "%s\n", qPrintable(b.summary()));
        return 1;
    }
    std::printf("continuing download of %lld on top of %lld:  %s  (%lld recognised)\n",
        records + tail, records, qPrintable(continueTime), b.alreadyArchived);

    t.restart();
    const RegisterArchiveResult c = archive.addRegister(grown);
    std::printf("the same register again (nothing new):         %s\n", qPrintable(t.text()));
    if (!c.complete || c.added != 0)
        return 1;

    t.restart();
    const qint64 calls = archive.callCount();
    std::printf("count of %lld calls:                          %s\n", calls, qPrintable(t.text()));

    // What a viewer asks of the archive: a quarter of the time span, one device.
    CallFilter filter;
    filter.from = QDateTime(QDate(2021, 1, 1), QTime(0, 0));
    filter.to = CallFilter::endOfDay(QDate(2022, 6, 30));
    filter.device = QStringLiteral("Vocard");
    t.restart();
    const qint64 filtered = ArchivedCalls::count(archive, filter);
    std::printf(
        "count with a filter (%lld calls):             %s\n", filtered, qPrintable(t.text()));
    t.restart();
    const auto perUser = ArchivedCalls::perUser(archive, filter);
    std::printf("calls per user with that filter (%lld users):  %s\n",
        perUser ? qint64(perUser->size()) : -1, qPrintable(t.text()));
    CallFilter oneUser = filter;
    oneUser.users = { 3 };
    t.restart();
    const qint64 ofUser = ArchivedCalls::count(archive, oneUser);
    std::printf(
        "count of one user with that filter (%lld):     %s\n", ofUser, qPrintable(t.text()));
    if (server)
        return 0;

    QSqlQuery q(archive.database());
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // What the alerts cost on disk beside the calls, indexes included (where
    // SQLite was built with its page statistics).
    if (q.exec(QStringLiteral("SELECT CASE WHEN s.tbl_name = 'alerts' THEN 1 ELSE 0 END, "
                              "SUM(d.pgsize) FROM dbstat d JOIN sqlite_schema s ON s.name = d.name "
                              "WHERE s.tbl_name IN ('records', 'alerts') GROUP BY 1"))) {
        double calls = 0, alerts = 0;
        while (q.next())
            (q.value(0).toInt() ? alerts : calls) = q.value(1).toDouble();
        if (calls > 0)
            std::printf(
                "alerts on disk beside the calls:               %.1f MB / %.1f MB (%.0f %%)\n",
                alerts / 1e6, calls / 1e6, 100 * alerts / calls);
    }
    archive.close();
    const qint64 bytes = QFileInfo(path).size() + QFileInfo(path + QLatin1String("-wal")).size();
    std::printf("archive of %lld records on disk:              %7.1f MB  (%.1f bytes a record)\n",
        records + tail, double(bytes) / 1e6, double(bytes) / double(records + tail));
    return 0;
}
