#pragma once

#include "archive/accesslog.h"
#include "archive/callarchive.h"
#include "archive/registerbatch.h"
#include "archive/rowinserter.h"
#include "record/checkbyte.h"
#include "record/devicedate.h"
#include "viewer/archivedcalls.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QString>
#include <QtTest>

// Call records as the device stores them, every date field counted down.
namespace ArchiveFixtures {

// A call of user `user` on `day` of `month` in `year` at 10:mm (mm = tag mod
// 60), whose dialled digits carry `tag` so that every tag gives another record.
inline QByteArray call(int user, int month, int tag, int day = 1, int year = 2024)
{
    const int daysOfMonth = GiorniMese(quint8(month), qint16(year));
    QByteArray r(16, '\0');
    r[0] = char(user);
    r[1] = 4; // four digits: the tag in hexadecimal nibbles
    r[2] = char(daysOfMonth - day + 1);
    r[3] = char(13 - month);
    r[4] = char(24 - 10);
    r[5] = char(60 - tag % 60);
    r[6] = char((tag >> 8) & 0xFF);
    r[7] = char(tag & 0xFF);
    return r;
}

inline QByteArray emptyRecord(int tag)
{
    QByteArray r = call(255, 1, tag);
    r[0] = char(255);
    return r;
}

// A call whose month byte is out of range (month 13).
inline QByteArray undatedCall(int user, int tag)
{
    QByteArray r = call(user, 1, tag);
    r[3] = 0;
    return r;
}

inline QByteArray frame(const QByteArray &record)
{
    return record + char(xorOf(record));
}

inline RegisterBatch batchOf(const QString &device, const QByteArray &records, int year = 2024)
{
    RegisterBatch b;
    b.device = device;
    b.year = year;
    b.records = records;
    return b;
}

// The limits both databases keep alike: what one takes the other takes, and
// what one refuses the other refuses before anything is written, with a
// message that names the value and never holds it raw.
inline void checkLimits(CallArchive &archive)
{
    struct Case {
        QString device;
        bool taken;
        const char *said; // in the message of a refusal
    };
    const Case cases[] = {
        { QString(200, QLatin1Char('d')), true, nullptr },
        { QString(201, QLatin1Char('d')), false, "201 characters" },
        { QStringLiteral("Sede\x1b[2J"), false, "\\x1B" },
        { QStringLiteral("Sede\n2"), false, "\\x0A" },
        { QStringLiteral("Sede \u00e8 2"), true, nullptr },
    };
    for (const Case &c : cases) {
        const RegisterArchiveResult r = archive.addRegister(batchOf(c.device, call(1, 1, 7)));
        QVERIFY2(r.complete == c.taken, qPrintable(c.device.left(20) + r.error.message));
        QVERIFY(archive.setEntryNames(c.device, { QStringLiteral("x") }) == c.taken);
        QVERIFY(archive.storeRightsSet(c.device, QStringLiteral("x\r\n")) == c.taken);
        if (c.taken)
            continue;
        QCOMPARE(archive.lastError().kind, ArchiveError::Kind::Refused);
        QVERIFY2(archive.lastError().message.contains(QLatin1String(c.said)),
            qPrintable(archive.lastError().message));
        QVERIFY(!archive.lastError().message.contains(QLatin1Char('\x1b')));
        QVERIFY(!archive.lastError().message.contains(QLatin1Char('\n')));
        QVERIFY(!archive.devices().contains(c.device));
    }
    // Entry names as long as a rights file holds them.
    const QString longName(5000, QLatin1Char('n'));
    QVERIFY2(archive.setEntryNames(QStringLiteral("L"), { longName }),
        qPrintable(archive.lastError().message));
    QCOMPARE(archive.entryNames(QStringLiteral("L")), QStringList { longName });
    QVERIFY(archive.storeRightsSet(QStringLiteral("L"), longName + QStringLiteral("\r\n")));
    // The path of a dump.
    RegisterBatch dump = batchOf(QStringLiteral("P"), call(1, 1, 8));
    dump.source = RegisterBatch::Source::DumpImport;
    dump.sourceName = QStringLiteral("/") + QString(1000, QLatin1Char('p'));
    RegisterArchiveResult r = archive.addRegister(dump);
    QVERIFY(!r.complete);
    QCOMPARE(r.error.kind, ArchiveError::Kind::Refused);
    QVERIFY2(
        r.error.message.contains(QLatin1String("1001 characters")), qPrintable(r.error.message));
    dump.sourceName.chop(1);
    r = archive.addRegister(dump);
    QVERIFY2(r.complete, qPrintable(r.error.message));
}

inline qint64 countOf(CallArchive &archive, const QString &sql)
{
    QSqlQuery q(archive.database());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// A mistaken import taken out again: its calls and their counts go, the
// series it followed is as before it, and the same records can come again.
inline void checkBatchRemoval(CallArchive &archive)
{
    const QString sumR = QStringLiteral("SELECT COALESCE(SUM(calls), 0) FROM call_days c JOIN "
                                        "devices d ON d.id = c.device_id WHERE d.name = 'R'");
    CallFilter r;
    r.device = QStringLiteral("R");
    QByteArray records;
    for (int i = 0; i < 12; ++i)
        records += call(1 + i % 4, 1 + i % 3, 300 + i, 1 + i % 5);
    const RegisterArchiveResult first = archive.addRegister(batchOf("R", records.left(16 * 8)));
    QVERIFY(first.complete);
    RegisterBatch wrong = batchOf("R", records);
    wrong.source = RegisterBatch::Source::DumpImport;
    wrong.sourceName = QStringLiteral("/dumps/wrong.bin");
    const RegisterArchiveResult second = archive.addRegister(wrong);
    QVERIFY(second.complete);
    QCOMPARE(second.callsAdded, qint64(4));
    QCOMPARE(ArchivedCalls::count(archive, r), qint64(12));
    QCOMPARE(countOf(archive, sumR), qint64(12));

    const std::optional<CallArchive::Batch> listed = archive.batch(second.downloadId);
    QVERIFY(listed);
    QVERIFY(listed->import);
    QCOMPARE(listed->source, QStringLiteral("/dumps/wrong.bin"));
    QCOMPARE(listed->callsAdded, qint64(4));
    QCOMPARE(listed->device, QStringLiteral("R"));
    const std::optional<QList<CallArchive::Batch>> all = archive.batches();
    QVERIFY(all && !all->isEmpty() && all->last().id == second.downloadId);

    // The first cannot go while the second continues its records.
    QVERIFY(!archive.removeBatch(first.downloadId));
    QCOMPARE(archive.lastError().kind, ArchiveError::Kind::Refused);
    QVERIFY(archive.removeBatch(second.downloadId));
    QCOMPARE(ArchivedCalls::count(archive, r), qint64(8));
    QCOMPARE(countOf(archive, sumR), qint64(8));
    QVERIFY(!archive.batch(second.downloadId));
    QVERIFY(!archive.removeBatch(second.downloadId)); // gone
    // The series is as the first batch left it: the rest follows it again.
    const RegisterArchiveResult again = archive.addRegister(batchOf("R", records));
    QVERIFY(again.complete);
    QCOMPARE(again.alreadyArchived, qint64(8));
    QVERIFY(!again.newSeries);
    QCOMPARE(ArchivedCalls::count(archive, r), qint64(12));
    // A batch that began its series takes the series with it.
    QVERIFY(archive.removeBatch(again.downloadId));
    QVERIFY(archive.removeBatch(first.downloadId));
    const std::optional<QList<AccessEntry>> log = AccessLog::read(archive);
    QVERIFY(log && !log->isEmpty());
    QCOMPARE(log->last().action, AccessEntry::Action::BatchRemoved);
    QCOMPARE(AccessText::details(log->last(), ExtraTexts()),
        QStringLiteral("batch %1: download of device \"R\", 8 calls").arg(first.downloadId));
    QCOMPARE(ArchivedCalls::count(archive, r), qint64(0));
    QCOMPARE(countOf(archive, sumR), qint64(0));
    QCOMPARE(countOf(archive,
                 QStringLiteral("SELECT COUNT(*) FROM series s JOIN devices d ON d.id = "
                                "s.device_id WHERE d.name = 'R'")),
        qint64(0));
}

// The access log on either database: lines added and read back by period, the
// changes the archive makes logged with them, and no line ever changed or
// taken out, not even by the archive's owner.
inline void checkAccessLog(CallArchive &archive)
{
    using Action = AccessEntry::Action;
    const auto lines = [&archive](std::optional<QDateTime> from = std::nullopt,
                           std::optional<QDateTime> to = std::nullopt) {
        const std::optional<QList<AccessEntry>> got = AccessLog::read(archive, from, to);
        return got ? *got : QList<AccessEntry>();
    };
    const qsizetype before = lines().size();
    AccessEntry old;
    old.at = QDateTime(QDate(2025, 1, 10), QTime(9, 0), Qt::UTC);
    old.user = QStringLiteral("anna");
    old.host = QStringLiteral("branch-pc");
    old.program = QStringLiteral("window");
    old.action = Action::CsvExport;
    old.details = QStringLiteral("period 2024-01-01 to 2024-12-31; masked");
    QVERIFY2(AccessLog::append(archive, old), qPrintable(archive.lastError().message));
    const AccessDetails shown = AccessDetails(AccessDetails::Kind::CallsShown)
                                    .set(QLatin1String("filter"),
                                        QJsonObject { { QLatin1String("number"), true },
                                            { QLatin1String("full"), true } });
    QVERIFY(AccessLog::append(archive, Action::FullNumbers, shown));

    QList<AccessEntry> all = lines();
    QCOMPARE(all.size(), before + 2);
    const AccessEntry &back = all.at(all.size() - 2);
    // A server dates a line and names its login itself, whatever the client
    // says; a file keeps what the program gives.
    const bool server = archive.dialect().engine == ArchiveDialect::Engine::Postgres;
    if (server) {
        QVERIFY2(qAbs(back.at.secsTo(QDateTime::currentDateTimeUtc())) < 600,
            qPrintable(back.at.toString(Qt::ISODate)));
        QVERIFY(!back.login.isEmpty());
        old.at = back.at;
    } else {
        QCOMPARE(back.at, old.at);
        QVERIFY(back.login.isEmpty());
    }
    QCOMPARE(back.user, old.user);
    QCOMPARE(back.host, old.host);
    QCOMPARE(back.action, Action::CsvExport);
    QCOMPARE(back.actionName, QStringLiteral("csv-export"));
    QCOMPARE(back.details, old.details);
    QCOMPARE(all.last().action, Action::FullNumbers);
    // The details are data, read back as written; the older line's free text as it is.
    QCOMPARE(all.last().details, shown.stored());
    QCOMPARE(AccessText::details(all.last(), ExtraTexts()),
        QStringLiteral("period start to end; number filter set; full numbers"));
    QCOMPARE(AccessText::details(back, ExtraTexts()), old.details);
    QCOMPARE(all.last().host, AccessLog::origin().host);
    // The period takes both ends whole.
    const QDateTime day(old.at.date(), QTime(0, 0), Qt::UTC);
    const auto holds = [&back](const QList<AccessEntry> &in) {
        return std::any_of(
            in.begin(), in.end(), [&back](const AccessEntry &e) { return e.id == back.id; });
    };
    QVERIFY(holds(lines(day, old.at)));
    QVERIFY(!holds(lines(old.at.addSecs(1), day.addDays(1))));

    // A change of the archive comes with its line, a refused one with none.
    QList<CategoryRule> rules { { QStringLiteral("0039"), QStringLiteral("Italy") } };
    QVERIFY(archive.setCategoryRules(rules));
    QCOMPARE(lines().last().action, Action::CategoriesChanged);
    const qsizetype logged = lines().size();
    QVERIFY(!archive.removeBatch(987654));
    QCOMPARE(lines().size(), logged);

    for (const char *sql :
        { "UPDATE access_log SET details = 'changed'", "DELETE FROM access_log" }) {
        QSqlQuery q(archive.database());
        QVERIFY2(!q.exec(QLatin1String(sql)), sql);
    }
    QCOMPARE(lines().size(), logged);
    QCOMPARE(lines().at(lines().size() - 3).details, old.details);

    // A line that exists cannot be replaced (REPLACE would delete it without
    // the DELETE trigger on SQLite); on a server a line written with another
    // number and time is a new line, numbered and dated by the server.
    {
        QSqlQuery q(archive.database());
        const bool written = q.exec(
            QStringLiteral(
                "%1 INTO access_log(id, logged_at, os_user, host, program, action, details) "
                "VALUES (%2, '2020-01-01T00:00:00Z', 'director', 'x', 'window', 'csv-export', "
                "'forged')")
                .arg(server ? QStringLiteral("INSERT") : QStringLiteral("INSERT OR REPLACE"))
                .arg(all.first().id));
        QCOMPARE(written, server);
        QCOMPARE(lines().first().details, all.first().details);
        if (server) {
            const AccessEntry forged = lines().last();
            QVERIFY(forged.id > all.first().id);
            QVERIFY(forged.at.date().year() > 2020);
            QCOMPARE(forged.login, back.login);
        }
    }
    // The log is whole, line after line; one changed behind the triggers'
    // back is named.
    const std::optional<AccessLog::Verification> whole = AccessLog::verify(archive.database());
    QVERIFY(whole && !whole->broken);
    QCOMPARE(whole->lines, qint64(lines().size()));
    {
        QSqlQuery q(archive.database());
        const QString off = server
            ? QStringLiteral("ALTER TABLE access_log DISABLE TRIGGER access_log_no_change")
            : QStringLiteral("DROP TRIGGER access_log_no_update");
        const QString on = server
            ? QStringLiteral("ALTER TABLE access_log ENABLE TRIGGER access_log_no_change")
            : QStringLiteral("CREATE TRIGGER access_log_no_update BEFORE UPDATE ON access_log "
                             "BEGIN SELECT RAISE(ABORT, 'the access log only takes new lines'); "
                             "END");
        QVERIFY2(q.exec(off), qPrintable(q.lastError().text()));
        q.prepare(QStringLiteral("UPDATE access_log SET details = 'nothing to see' WHERE id = ?"));
        q.addBindValue(back.id);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(on), qPrintable(q.lastError().text()));
    }
    const std::optional<AccessLog::Verification> altered = AccessLog::verify(archive.database());
    QVERIFY(altered && altered->broken);
    QCOMPARE(altered->broken->id, back.id);
}

// Rows added in many statements come back as they went in, in order: NULLs,
// texts an array literal would take apart (quotes, backslashes, commas,
// braces, the word NULL), bytes of every value, and more rows than one
// statement takes on either database; an upsert's tail adds to what is there.
inline void checkRowInserter(CallArchive &archive)
{
    QSqlDatabase db = archive.database();
    QSqlQuery q(db);
    QVERIFY(q.exec("DROP TABLE IF EXISTS inserted"));
    QVERIFY(q.exec("CREATE TABLE inserted (n BIGINT PRIMARY KEY, small SMALLINT, "
                   "label VARCHAR(255), raw BYTEA, kept BIGINT NOT NULL)"));
    const QList<RowInserter::Column> columns { { "n", "bigint" }, { "small", "smallint" },
        { "label", "text" }, { "raw", "bytea" }, { "kept", "bigint" } };
    const QStringList labels { "plain", "a \"quoted\" one", "back\\slash\\", "a,b", "{x}", "NULL",
        "", " spaced ", "\\\"", "\u00e8\u00e9 UTF-8" };
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    const int rows = RowInserter::ServerBatch + 7; // a whole batch, then some
    {
        RowInserter ins(db, archive.dialect(), "inserted", columns);
        for (int n = 0; n < rows; ++n) {
            const QVariant small
                = n % 3 ? QVariant(n % 300 - 150) : QVariant(QMetaType::fromType<int>());
            const QVariant label = n % 11 == 10 ? QVariant(QMetaType::fromType<QString>())
                                                : QVariant(labels.at(n % 11));
            const QByteArray raw = n % 5 == 0 ? every : every.mid(n % 256, 3);
            QVERIFY2(ins.add({ qint64(n) * 1000003, small, label, raw, n }),
                qPrintable(ins.error().text()));
        }
        QVERIFY2(ins.finish(), qPrintable(ins.error().text()));
    }
    QVERIFY(q.exec("SELECT n, small, label, raw, kept FROM inserted ORDER BY n"));
    int n = 0;
    for (; q.next(); ++n) {
        QCOMPARE(q.value(0).toLongLong(), qint64(n) * 1000003);
        QCOMPARE(q.value(1).isNull(), n % 3 == 0);
        if (n % 3)
            QCOMPARE(q.value(1).toInt(), n % 300 - 150);
        QCOMPARE(q.value(2).isNull(), n % 11 == 10);
        if (n % 11 != 10)
            QCOMPARE(q.value(2).toString(), labels.at(n % 11));
        QCOMPARE(q.value(3).toByteArray(), n % 5 == 0 ? every : every.mid(n % 256, 3));
        QCOMPARE(q.value(4).toLongLong(), qint64(n));
    }
    QCOMPARE(n, rows);

    // The same keys again through an upsert: each row once, its count added.
    {
        RowInserter ins(db, archive.dialect(), "inserted", columns,
            " ON CONFLICT (n) DO UPDATE SET kept = inserted.kept + excluded.kept");
        for (int k = 0; k < 3; ++k)
            QVERIFY(ins.add({ qint64(k) * 1000003, 1, "again", QByteArray("x"), 100 }));
        QVERIFY2(ins.finish(), qPrintable(ins.error().text()));
    }
    QVERIFY(q.exec("SELECT COUNT(*), SUM(kept) FROM inserted"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), qint64(rows));
    QCOMPARE(q.value(1).toLongLong(), qint64(rows) * (rows - 1) / 2 + 300);

    // A refusal is the statement's error, nothing kept of its rows.
    {
        RowInserter ins(db, archive.dialect(), "inserted", columns);
        QVERIFY(ins.add({ qint64(-1), 1, "new", QByteArray("y"), 1 }));
        QVERIFY(ins.add({ qint64(0), 1, "taken", QByteArray("y"), 1 }));
        QVERIFY(!ins.finish());
        QVERIFY(ins.error().isValid());
    }
    QVERIFY(q.exec("SELECT COUNT(*) FROM inserted WHERE n = -1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(q.exec("DROP TABLE inserted"));
}

} // namespace ArchiveFixtures
