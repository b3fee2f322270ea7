// Many sites importing their new calls into one archive at the same moment,
// as a nightly collection does, each through a connection of its own:
//   bench_sites [SITES (50) [CALLS (1000) [HISTORY (CALLS) [SERVER | FOLDER]]]]
// Each site's earlier download of HISTORY calls is archived first, under a
// retention policy that masks every call of these years (the most an import's
// retention can have to do); then every site imports its register, grown by
// CALLS new calls, at once. Prints the time until the last
// import (its alerts included) finished, and checks that every call is there
// once and that no import left its alerts due.
#include "archive/callarchive.h"
#include "record/devicedate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

// Calls a few hundred a day, months running on; never an empty record, so
// that records and calls are the same count.
QByteArray makeRegister(qint64 count, qint64 offset)
{
    QByteArray out;
    out.reserve(count * 16);
    for (qint64 i = offset; i < offset + count; ++i) {
        const qint64 day = i / 300;
        const int month = int(day / 28 % 12) + 1;
        const int year = 2024 + int(day / 28 / 12);
        QByteArray r(16, '\0');
        r[0] = char(1 + i % 16);
        r[1] = char(6 + i % 10);
        r[2] = char(GiorniMese(quint8(month), qint16(year)) - int(day % 28));
        r[3] = char(13 - month);
        r[4] = char(24 - int(i / 12 % 24));
        r[5] = char(60 - int(i % 60));
        for (int k = 6; k < 16; ++k)
            r[k] = char((i * 2654435761u >> (k * 3)) & 0x99);
        out += r;
    }
    return out;
}

RegisterBatch batchOf(int site, qint64 calls)
{
    RegisterBatch b;
    b.device = QStringLiteral("Site %1").arg(site, 2, 10, QLatin1Char('0'));
    b.year = 2024;
    b.records = makeRegister(calls, site * 37);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sites = args.size() > 1 ? args[1].toInt() : 50;
    const qint64 calls = args.size() > 2 ? args[2].toLongLong() : 1000;
    QTemporaryDir temp;
    const qint64 history = args.size() > 3 ? args[3].toLongLong() : calls;
    const QString where = args.size() > 4 ? args[4] : temp.path();
    const bool server
        = ArchiveDialect::forLocation(where).engine == ArchiveDialect::Engine::Postgres;
    const QString location
        = server ? where : QDir(where).filePath(QStringLiteral("bench_sites.sqlite"));
    if (sites < 1 || calls < 1 || history < 0)
        return 2;

    CallArchive::Options options;
    options.turnWaitMs = 10 * 60000; // as vocardctl waits its turn
    QElapsedTimer t;
    {
        CallArchive archive(options);
        if (!archive.open(location)) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message));
            return 1;
        }
        RetentionPolicy policy;
        policy.fullMonths = 12;
        if (!archive.setRetentionPolicy(policy)) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message));
            return 1;
        }
        t.start();
        for (int s = 0; s < sites && history > 0; ++s) {
            const RegisterArchiveResult r = archive.addRegister(batchOf(s, history));
            if (!r.complete) {
                std::fprintf(stderr, "%s\n", qPrintable(r.summary()));
                return 1;
            }
        }
        std::printf("earlier downloads of %d sites, %lld calls each, one after the other: "
                    "%.2f s\n",
            sites, history, double(t.nsecsElapsed()) / 1e9);
    }

    // All start together; each opens the archive, as a site's program does,
    // and imports.
    QSemaphore ready, go;
    QList<RegisterArchiveResult> results(sites);
    QList<double> seconds(sites);
    QList<QThread *> threads;
    for (int s = 0; s < sites; ++s)
        threads << QThread::create([&, s] {
            ready.release();
            go.acquire();
            QElapsedTimer own;
            own.start();
            CallArchive archive(options);
            if (!archive.open(location))
                return;
            results[s] = archive.addRegister(batchOf(s, history + calls));
            seconds[s] = double(own.nsecsElapsed()) / 1e9;
        });
    for (QThread *thread : threads)
        thread->start();
    ready.acquire(sites);
    t.restart();
    go.release(sites);
    bool ok = true;
    for (QThread *thread : threads) {
        ok = thread->wait(20 * 60000) && ok;
        delete thread;
    }
    const double all = double(t.nsecsElapsed()) / 1e9;
    double slowest = 0;
    for (int s = 0; s < sites; ++s) {
        const RegisterArchiveResult &r = results[s];
        if (!r.complete || r.added != calls || !r.alertsError.isEmpty()) {
            std::fprintf(
                stderr, "site %d: %s %s\n", s, qPrintable(r.summary()), qPrintable(r.alertsError));
            ok = false;
        }
        slowest = std::max(slowest, seconds[s]);
    }
    std::printf("%d sites importing %lld new calls each at once: %.2f s (the slowest import "
                "%.2f s)\n",
        sites, calls, all, slowest);

    // Every call once: each site's records are its register, in order.
    CallArchive check;
    if (!check.open(location))
        return 1;
    QSqlQuery q(check.database());
    if (!q.exec(QStringLiteral("SELECT d.name, COUNT(*), COUNT(DISTINCT r.raw) FROM records r "
                               "JOIN devices d ON d.id = r.device_id WHERE d.name LIKE 'Site %' "
                               "GROUP BY d.name"))) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return 1;
    }
    int counted = 0;
    while (q.next()) {
        ++counted;
        if (q.value(1).toLongLong() != history + calls
            || q.value(2).toLongLong() != history + calls) {
            std::fprintf(stderr, "%s: %lld records, %lld different\n",
                qPrintable(q.value(0).toString()), q.value(1).toLongLong(),
                q.value(2).toLongLong());
            ok = false;
        }
    }
    if (counted != sites)
        ok = false;
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM downloads WHERE alerts_due = 1")) || !q.next()
        || q.value(0).toLongLong() != 0) {
        std::fprintf(stderr, "imports left their alerts due\n");
        ok = false;
    }
    std::printf("every call once, every import's alerts raised: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
