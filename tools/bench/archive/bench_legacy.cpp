// Prints how long a folder of old downloads takes to import, beside the same
// calls imported as one dump:
//   bench_legacy [CALLS [FILES [FOLDER]]]   (default 1000000 and 100)
// Half the files are dumps, half exports, each the register of about a month
// cleared after its download; the archives are SQLite files in FOLDER.
#include "archive/callarchive.h"
#include "archive/dumpfile.h"
#include "archive/exportfile.h"
#include "archive/legacyimport.h"
#include "record/checkbyte.h"
#include "record/devicedate.h"
#include "record/recorddecoder.h"
#include "record/registeryears.h"
#include "register/exportwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Calls a few hundred a day from 2015 on, no empty record.
QByteArray makeCalls(qint64 count, qint64 offset)
{
    QByteArray out;
    out.reserve(count * 16);
    for (qint64 i = offset; i < offset + count; ++i) {
        // 300 calls a day and 28 days a month: call 100800 is the first of 1 January 2016. main
        // dates the files with the same divisions, so the two must change together.
        const qint64 day = i / 300;
        const int month = int(day / 28 % 12) + 1;
        const int year = 2015 + int(day / 28 / 12);
        QByteArray r(16, '\0');
        r[0] = char(1 + i % 16);
        r[1] = char(6 + i % 10);
        r[2] = char(GiorniMese(quint8(month), qint16(year)) - int(day % 28));
        r[3] = char(13 - month);
        r[4] = char(24 - int(i / 12 % 24));
        r[5] = char(60 - int(i % 60));
        // The mask 0x99 leaves 0, 1, 8 or 9 in each nibble, so every one is a decimal digit. All
        // ten bytes are filled, even where r[1] counts fewer digits.
        for (int k = 6; k < 16; ++k)
            r[k] = char((i * 2654435761u >> (k * 3)) & 0x99);
        out += r;
    }
    return out;
}

// Puts behind each 16-byte record the check byte that xorOf gives for it: 17 bytes a call, 170000
// for 10000 calls. The length of records must be a multiple of 16.
QByteArray dumpOf(const QByteArray &records)
{
    QByteArray out;
    out.reserve(records.size() / 16 * 17);
    for (qsizetype i = 0; i < records.size(); i += 16) {
        const QByteArray r = records.mid(i, 16);
        out += r + char(xorOf(r));
    }
    return out;
}

// Writes the same records as text: the header lines, then a line a record, each ended by CR LF.
// year is that of the first record, as the records hold none.
QByteArray exportOf(const QByteArray &records, int year)
{
    QByteArray out;
    for (const QString &l : CallExport::headerLines(ExportFile::builtInTitles()))
        out += l.toLatin1() + "\r\n";
    qint16 anno = qint16(year);
    RecordDecoder decoder(anno);
    // A record without a line is left out; main would notice, because its sum of new calls would
    // fall short.
    for (qsizetype i = 0; i < records.size(); i += 16)
        if (const std::optional<QString> line = decoder.decode(records.mid(i, 16)))
            out += line->toLatin1() + "\r\n";
    return out;
}

// The time is set last, after the flush, because a later write would date the file anew. A short
// write counts as a failure like any other step.
bool write(const QString &path, const QByteArray &bytes, const QDateTime &written)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush()
        && f.setFileTime(written, QFileDevice::FileModificationTime);
}

struct Stopwatch {
    QElapsedTimer wall;
    std::clock_t cpu = 0;
    void restart()
    {
        wall.restart();
        cpu = std::clock();
    }
    // Reads the clock without stopping it, so a text() called afterwards shows slightly more.
    double seconds() const { return double(wall.nsecsElapsed()) / 1e9; }
    QString text() const
    {
        return QStringLiteral("%1 s (processor %2 s)")
            .arg(seconds(), 6, 'f', 2)
            .arg(double(std::clock() - cpu) / CLOCKS_PER_SEC, 5, 'f', 2);
    }
};

// A new archive to import into.
bool openEmpty(CallArchive &archive, const QString &where, const QString &name)
{
    const QString path = QDir(where).filePath(name);
    // Calls left by an earlier run would be recognised instead of added, which would spoil both
    // the time and the count.
    for (const char *suffix : { "", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
    return archive.open(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 calls = args.size() > 1 ? args[1].toLongLong() : 1000000;
    const int files = args.size() > 2 ? args[2].toInt() : 100;
    QTemporaryDir temp;
    const QString where = args.size() > 3 ? args[3] : temp.path();

    // Each file a register of its own (cleared after its download), written
    // the day after its last call.
    const QString folder = temp.filePath(QStringLiteral("downloads"));
    // The downloads get a subfolder of their own, so that neither all.bin nor an archive is among
    // the files imported.
    QDir().mkpath(folder);
    const QByteArray all = makeCalls(calls, 0);
    const qint64 perFile = calls / files;
    for (int f = 0; f < files; ++f) {
        const qint64 first = f * perFile;
        // The last file takes the remainder: 1000 calls in 3 files make 333, 333 and 334.
        const qint64 count = f == files - 1 ? calls - first : perFile;
        const QByteArray records = all.mid(first * 16, count * 16);
        // With the defaults file 0 ends with call 9999 on day 33, 6 February 2015, and is dated
        // the 7th at 18:00. The bytes of a dump hold no year, so its file date is what hints at
        // it.
        const qint64 lastDay = (first + count - 1) / 300;
        const QDate last(
            2015 + int(lastDay / 28 / 12), int(lastDay / 28 % 12) + 1, 1 + int(lastDay % 28));
        const QDateTime written(last.addDays(1), QTime(18, 0));
        const QString base
            = QStringLiteral("%1/reg-%2").arg(folder).arg(f, 3, 10, QLatin1Char('0'));
        // The year of the first call, not the last, as exportOf expects: file 11 starts with call
        // 110000 on day 366, so in 2016.
        const int firstYear = 2015 + int(first / 300 / 28 / 12);
        if (!(f % 2 == 0 ? write(base + ".bin", dumpOf(records), written)
                         : write(base + ".txt", exportOf(records, firstYear), written))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(base));
            return 1;
        }
    }
    const QString single = temp.filePath(QStringLiteral("all.bin"));
    write(single, dumpOf(all), QDateTime::currentDateTime());

    Stopwatch clock;
    double one = 0;
    {
        CallArchive archive;
        if (!openEmpty(archive, where, QStringLiteral("bench_one.sqlite"))) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message));
            return 1;
        }
        // Started once the archive is open: the time covers reading the dump, finding its year and
        // the import.
        clock.restart();
        std::optional<DumpFile::Contents> dump = DumpFile::read(single);
        // The year has to be in the batch before addRegister; it is worked out from the records,
        // which do not name it.
        dump->batch.year = RegisterYears::fittingStartYear(
            dump->batch.records, 2015, 0, RegisterYears::latestCallDay(QDate::currentDate()));
        const RegisterArchiveResult r = archive.addRegister(dump->batch);
        one = clock.seconds();
        if (!r.complete) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error.message));
            return 1;
        }
        std::printf(
            "one dump of %lld calls:                       %s\n", calls, qPrintable(clock.text()));
    }
    {
        CallArchive archive;
        if (!openEmpty(archive, where, QStringLiteral("bench_folder.sqlite"))) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.lastError().message));
            return 1;
        }
        // Listing and planning the files count too, as reading the dump does above.
        clock.restart();
        LegacyImport legacy({});
        legacy.plan(LegacyImport::filesOf({ folder }));
        // Every step is handed the same archive, so all files end up in one database, as the
        // single dump did.
        while (!legacy.atEnd())
            legacy.step([&](QString &) { return &archive; });
        const double folderSeconds = clock.seconds();
        qint64 added = 0;
        for (const LegacyImport::Row &r : legacy.rows())
            added += r.callsNew;
        // No call is in two files, so the new calls must add up to exactly calls. Otherwise the
        // two times would not be for the same work.
        if (!legacy.allWhole() || added != calls) {
            std::fprintf(stderr, "the folder gave %lld calls of %lld\n", added, calls);
            return 1;
        }
        std::printf("folder of %d files (dumps, exports), %lld calls: %s\n", files, calls,
            qPrintable(clock.text()));
        // 1.00 means the folder takes as long as the single dump, 1.50 half as long again.
        std::printf("  ... folder of %d files / one dump of the same calls: %.2f\n", files,
            folderSeconds / one);
    }
    return 0;
}
