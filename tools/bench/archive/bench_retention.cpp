// Prints how long the retention policy takes over a large archive:
//   bench_retention [RECORDS [FOLDER | SERVER]]   (default 1000000)
// SERVER is "postgresql://..." or "service=NAME" naming an empty database;
// BENCH_STEP=N in the environment sets the ids of a step.
// The calls span 2024 and 2025; as of 2026-01-01 the policy keeps them whole
// for 6 months, masked up to 12, then only their counts: about half go, a
// quarter are masked. The longest step is the longest another program's
// import waits for the run.
#include "archive/archiveschema.h"
#include "archive/callarchive.h"
#include "archive/retention.h"
#include "lang/extratexts.h"
#include "record/devicedate.h"
#include "viewer/callview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Calls spread evenly over two years, ten digits each, about one record in
// fifty empty.
QByteArray makeRegister(qint64 count)
{
    QByteArray out;
    out.reserve(count * 16);
    const QDate start(2024, 1, 1);
    for (qint64 i = 0; i < count; ++i) {
        const QDate day = start.addDays(i * 730 / count);
        QByteArray r(16, '\0');
        r[0] = char(i % 50 == 49 ? 255 : 1 + i % 16);
        r[1] = char(10);
        r[2] = char(GiorniMese(quint8(day.month()), qint16(day.year())) - day.day() + 1);
        r[3] = char(13 - day.month());
        r[4] = char(24 - int(i / 12 % 24));
        r[5] = char(60 - int(i % 60));
        for (int k = 6; k < 11; ++k)
            r[k] = char((i * 2654435761u >> (k * 3)) & 0x99);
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
        cpu = std::clock();
    }
    QString text() const
    {
        return QStringLiteral("%1 s (processor %2 s)")
            .arg(double(wall.nsecsElapsed()) / 1e9, 6, 'f', 2)
            .arg(double(std::clock() - cpu) / CLOCKS_PER_SEC, 5, 'f', 2);
    }
};

qint64 total(CallArchive &archive)
{
    const CallCategories categories(
        CallCategories::defaultRules(ExtraTexts()), QStringLiteral("?"));
    const EntryNameBook names;
    const CallViewQuery query(categories, names);
    const std::optional<CallTotals> t = readTotals(archive.database(), query, {}, nullptr);
    return t ? t->total() : -1;
}

qint64 alertCount(CallArchive &archive)
{
    QSqlQuery q(archive.database());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM alerts")) && q.next()
        ? q.value(0).toLongLong()
        : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 records = args.size() > 1 ? args[1].toLongLong() : 1000000;
    QTemporaryDir temp;
    const QString folder = args.size() > 2 ? args[2] : temp.path();
    const bool server
        = ArchiveDialect::forLocation(folder).engine == ArchiveDialect::Engine::Postgres;
    const QString path
        = server ? folder : QDir(folder).filePath(QStringLiteral("bench_retention.sqlite"));
    if (!server)
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(path + QLatin1String(suffix));

    CallArchive::Options options;
    options.applyRetention = false;
    options.today = [] { return QDate(2026, 1, 1); };
    CallArchive archive(options);
    if (!archive.open(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message));
        return 1;
    }
    RegisterBatch batch;
    batch.device = QStringLiteral("Vocard");
    batch.year = 2024;
    batch.records = makeRegister(records);
    Stopwatch t;
    t.restart();
    const RegisterArchiveResult a = archive.addRegister(batch);
    if (!a.complete) {
        std::fprintf(stderr, "%s\n", qPrintable(a.summary()));
        return 1;
    }
    std::printf("import of %lld records:                 %s  (%lld calls)\n", records,
        qPrintable(t.text()), a.callsAdded);
    const qint64 before = total(archive);
    // As a viewer leaves the archive: masking rewrites the numbers its
    // indexes hold too.
    t.restart();
    QStringList indexes = ArchiveSchema::optionalViewSetup(archive.dialect());
    for (const ArchiveIndex &index : ArchiveSchema::viewIndexes())
        indexes << index.createStatement();
    for (const ArchiveIndex &index : ArchiveSchema::optionalViewIndexes(archive.dialect()))
        indexes << index.createStatement();
    for (const QString &statement : indexes)
        QSqlQuery(archive.database()).exec(statement);
    std::printf("the viewer's indexes made:              %s\n", qPrintable(t.text()));

    // The import raised the alerts of the default rules (calls run day and
    // night here); those of the deleted calls go with them.
    const qint64 alertsBefore = alertCount(archive);

    if (!archive.setRetentionPolicy({ QString(), 6, 12, 3 }))
        return std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message)), 1;
    t.restart();
    const std::optional<RetentionOutcome> dry = archive.applyRetention(false);
    if (!dry)
        return std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message)), 1;
    std::printf("dry run (what it would change):         %s  (%lld to mask, %lld to delete)\n",
        qPrintable(t.text()), dry->masked(), dry->reduced());

    RewriteSteps steps;
    if (qEnvironmentVariableIsSet("BENCH_STEP"))
        steps.size = qEnvironmentVariableIntValue("BENCH_STEP");
    QElapsedTimer step;
    qint64 longestNs = 0;
    int count = 0;
    steps.after = [&] {
        longestNs = std::max(longestNs, step.nsecsElapsed());
        ++count;
        step.restart();
    };
    t.restart();
    step.start();
    const std::optional<RetentionOutcome> done = archive.applyRetention(true, steps);
    if (!done)
        return std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message)), 1;
    std::printf("retention applied:                      %s  (%lld masked, %lld deleted)\n",
        qPrintable(t.text()), done->masked(), done->reduced());
    std::printf("  in %d steps of %lld ids; the longest: %.2f s\n", count, steps.size,
        double(longestNs) / 1e9);
    std::printf("  alerts before and after:              %lld and %lld\n", alertsBefore,
        alertCount(archive));

    t.restart();
    const std::optional<RetentionOutcome> again = archive.applyRetention(true);
    std::printf("again, nothing left (every opening):    %s  (%lld masked, %lld deleted)\n",
        qPrintable(t.text()), again ? again->masked() : -1, again ? again->reduced() : -1);
    const qint64 after = total(archive);
    std::printf("total calls before and after:           %lld and %lld%s\n", before, after,
        before == after ? "" : "  DIFFERENT");
    return before == after ? 0 : 1;
}
