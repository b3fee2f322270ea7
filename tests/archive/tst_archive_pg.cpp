// The archive on a PostgreSQL server: a throw-away cluster in a temporary
// folder, reached over its own socket. Fails where no server is installed:
// setup installs it, and a run that tested nothing must not look like a pass.
#include "../viewer/archivefixture.h"
#include "alertfixture.h"
#include "archive/archivecopy.h"
#include "archive/archivekeys.h"
#include "archive/archiveroles.h"
#include "archive/archiveschema.h"
#include "archive/callarchive.h"
#include "archive/callkeys.h"
#include "archive/callsummary.h"
#include "archive/legacyimport.h"
#include "archive/pendingarchive.h"
#include "archivefixtures.h"
#include "lang/extratexts.h"
#include "record/recorddecoder.h"
#include "retentionfixtures.h"
#include "sqlagreement.h"
#include "support/scripteddialogs.h"
#include "viewer/alertlines.h"
#include "viewer/alertsmodel.h"
#include "viewer/archivedcalls.h"
#include "viewer/archivepreparation.h"
#include "viewer/csvwriter.h"
#include "viewer/widgets/archivewindow.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTableView>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace ArchiveFixtures;

namespace {

// Prefix of the server programs run here: initTestCase() looks for initdb under it and fails the
// run if it is not there, and asServerUser() builds initdb and pg_ctl paths from it. The major
// version is part of the path, so a server of another version is not found.
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin");
// Between 54000 and 54999, from the process id, so that two runs at once seldom meet: process
// 12345 gets 54345. The server opens no TCP port, but the number is still part of its socket's
// file name, and server and clients must agree on it.
const int kPort = 54000 + int(::getpid() % 1000);

// Builds count consecutive records whose content depends on nothing but their index, so calls(0,
// 40) starts with exactly the bytes of calls(0, 30). The tests rely on this to play a register
// that has grown since the last download, and on distant ranges such as calls(100, 20) to play one
// that shares nothing with it. Index 100 gives call(5, 5, 100), as 100 % 8 and 100 % 12 are both
// 4.
QByteArray calls(int first, int count)
{
    QByteArray out;
    for (int i = first; i < first + count; ++i)
        out += call(1 + i % 8, 1 + i % 12, i);
    return out;
}

} // namespace

class TestArchivePg : public QObject {
    Q_OBJECT

    // The server refuses to run as the superuser: it runs as "postgres" then.
    int asServerUser(const QString &program, const QStringList &args)
    {
        // Gives the program's exit code, or -1 if it could not be started, crashed or ran longer
        // than a minute. Callers therefore have to compare with 0 and can't take a non-zero value
        // for the program's own answer.
        QProcess p;
        if (::geteuid() == 0) {
            p.setProgram(QStringLiteral("runuser"));
            // The "--" ends runuser's own options; without it the server program's options, such
            // as -D, could be taken as meant for runuser.
            p.setArguments(QStringList { "-u", "postgres", "--", kBin + "/" + program } + args);
        } else {
            p.setProgram(kBin + "/" + program);
            p.setArguments(args);
        }
        p.start();
        // False for a program that never started as well as for one still running after 60
        // seconds.
        if (!p.waitForFinished(60000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The host is a folder, which libpq takes as the place of a Unix socket, and the part before
    // the database name stays empty. The user is the superuser that initdb creates below; it needs
    // no password as the cluster trusts local connections. rolesEnforcedByTheServer() swaps the
    // login by replacing the text "user=vocard", so that spelling has to stay.
    QString location(const QString &database = QStringLiteral("postgres")) const
    {
        return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=vocard")
            .arg(database, m_dir.path())
            .arg(kPort);
    }

    // Starts the server on the existing data folder, so it serves for the first start and for the
    // restart after serverAwayKeepsBatchesPending() has stopped it. With -w, pg_ctl returns once
    // the server takes connections, so callers may connect at once. An empty listen_addresses
    // leaves only the socket; fsync is off because the data need not survive a crash.
    bool startServer()
    {
        return asServerUser("pg_ctl",
                   { "-D", m_dir.filePath("data"), "-w", "-l", m_dir.filePath("log"), "-o",
                       QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off")
                           .arg(m_dir.path())
                           .arg(kPort),
                       "start" })
            == 0;
    }

    // Three programs opening the archive at the same moment; true when all did.
    bool openedAtOnce(const QString &where)
    {
        // Each thread writes its own element and the array is read after the waits, so no lock is
        // needed.
        bool opened[3] = {};
        QList<QThread *> threads;
        for (bool &ok : opened)
            threads << QThread::create([where, &ok] {
                CallArchive archive;
                ok = archive.open(where);
            });
        for (QThread *t : threads)
            t->start();
        bool finished = true;
        for (QThread *t : threads) {
            // The wait stands before the && so that it is done for each thread, even after an
            // earlier one has timed out; the other way round, the first failure would skip the
            // remaining waits.
            finished = t->wait(60000) && finished;
            delete t;
        }
        return finished && opened[0] && opened[1] && opened[2];
    }

    // Holds the cluster's data, its log and its socket, and the SQLite, CSV and pending files of
    // several tests. It is removed with the test object, so nothing outlives the run.
    QTemporaryDir m_dir;
    // Set once pg_ctl has reported success, so that cleanupTestCase() does not try to stop a
    // server that never came up.
    bool m_started = false;

    // A database of its own on the test server, for a test that needs it empty.
    bool createDatabase(const QString &name)
    {
        // The new database is created over a connection to the default one, since a client has to
        // be connected somewhere to issue the statement. False if the name is taken, so each test
        // needs a different one. The name goes in without quotes, so the server folds it to lower
        // case: "Roles" becomes roles.
        CallArchive admin;
        if (!admin.open(location()))
            return false;
        QSqlQuery q(admin.database());
        // A name of the test's own, never outside input.
        return q.exec(QStringLiteral("CREATE DATABASE ") + name);
    }

private slots:
    // Builds the cluster in the order the steps depend on: the programs exist, the folder is
    // usable, it belongs to the server's user, initdb fills it, the server starts. A failure at
    // any step ends the run without the tests, since Qt Test skips them when this function fails.
    void initTestCase()
    {
        if (!QFile::exists(kBin + "/initdb"))
            QFAIL(qPrintable(QStringLiteral("no PostgreSQL server in %1: these tests cannot run "
                                            "(scripts/setup.sh installs the package postgresql)")
                                 .arg(kBin)));
        QVERIFY(m_dir.isValid());
        // The temporary folder is open to its creator only. When root made it, the server's user
        // could neither create the data folder nor the socket in it.
        if (::geteuid() == 0)
            QCOMPARE(QProcess::execute("chown", { "postgres", m_dir.path() }), 0);
        const QString data = m_dir.filePath("data");
        // Trust authentication lets the logins made later connect without passwords, and the
        // superuser is named vocard to match location(). The encoding is given so that it does not
        // follow the locale of the machine; --no-sync saves time on data that is thrown away.
        QCOMPARE(asServerUser("initdb",
                     { "-D", data, "-A", "trust", "-U", "vocard", "--no-sync", "-E", "UTF8" }),
            0);
        QVERIFY(startServer());
        m_started = true;
    }

    void cleanupTestCase()
    {
        // An immediate stop skips the final checkpoint and does not wait for clients. That would
        // mean recovery at the next start, but the folder is about to be deleted.
        if (m_started)
            asServerUser("pg_ctl", { "-D", m_dir.filePath("data"), "-m", "immediate", "stop" });
    }

    // The location reaches libpq as written: an option with blanks in it is
    // one option; a port no server can have is refused, not replaced by 5432.
    void locationReachesTheServerAsWritten()
    {
        CallArchive archive;
        // Once decoded, the option reads "-c statement_timeout=1234". If it were split at the
        // blank, or the inner equals sign were lost, the server would not report the value below.
        // 1234 is no whole number of seconds, so the server shows it in milliseconds.
        QVERIFY2(archive.open(location() + "&options=-c%20statement_timeout%3D1234"),
            qPrintable(archive.lastError().message));
        QSqlQuery q(archive.database());
        QVERIFY(q.exec("SHOW statement_timeout") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1234ms"));
        // The same object is opened again with another location, so the first connection is ended
        // before.
        archive.close();
        QVERIFY(
            !archive.open(QStringLiteral("postgresql:///postgres?host=%1&port=99999&user=vocard")
                              .arg(m_dir.path())));
        // The number in the message shows that the refused port is the one that was given. A
        // silent fall back to another port would fail too, as nothing listens there, but with a
        // different text.
        QVERIFY2(archive.lastError().message.contains("port 99999"),
            qPrintable(archive.lastError().message));
    }

    void seriesAndYears()
    {
        CallArchive archive;
        QVERIFY2(archive.open(location()), qPrintable(archive.lastError().message));
        QCOMPARE(archive.dialect().engine, ArchiveDialect::Engine::Postgres);
        QVERIFY(!archive.displayName().contains("password"));

        // Three downloads of one device. The first brings two records. The second repeats them and
        // adds an empty record and a call, so two are found again and one call is new, in the same
        // series. The third is shorter than what is archived and adds nothing.
        const QByteArray first = call(1, 11, 1, 1, 2023) + call(2, 12, 2, 1, 2023);
        RegisterArchiveResult r = archive.addRegister(batchOf("A", first, 2023));
        QVERIFY2(r.complete, qPrintable(r.summary()));
        QCOMPARE(r.added, qint64(2));
        r = archive.addRegister(batchOf("A", first + emptyRecord(3) + call(3, 1, 4), 2030));
        QVERIFY2(r.complete, qPrintable(r.summary()));
        QCOMPARE(r.alreadyArchived, qint64(2));
        // The second download has two records beyond the known ones, but the empty one is no call
        // and is left out of this count.
        QCOMPARE(r.callsAdded, qint64(1));
        QVERIFY(!r.newSeries);
        r = archive.addRegister(batchOf("A", first));
        QCOMPARE(r.added, qint64(0));

        QList<ArchivedCall> got;
        // The comma expression appends the call and then gives true, which asks for the next one.
        QVERIFY(archive.forEachCall([&](const ArchivedCall &c) { return got << c, true; }));
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[2].calledAt, QDateTime(QDate(2024, 1, 1), QTime(10, 4)));
        QCOMPARE(got[2].raw, call(3, 1, 4));
        CallFilter f;
        f.from = QDateTime(QDate(2023, 12, 1), QTime(0, 0));
        // Two of the three calls are from December 2023 or later, one of them the call of January
        // 2024 checked above. The year given with the second batch, 2030, shows in none of these
        // dates.
        QCOMPARE(ArchivedCalls::count(archive, f), qint64(2));

        // The text has to come back with its line ends unchanged, while the names are read from it
        // line by line: no other call in this test gives device A any names.
        QVERIFY(archive.storeRightsSet("A", QStringLiteral("Tutti\r\nLiberi\r\n")));
        QCOMPARE(archive.lastRightsSet("A")->content, QStringLiteral("Tutti\r\nLiberi\r\n"));
        QCOMPARE(archive.entryNames("A"), QStringList({ "Tutti", "Liberi" }));
    }

    // Two programs importing the same download of one device at the same time
    // add each call once: the second waits for the first and finds its records.
    void concurrentImportersOfOneDevice()
    {
        CallArchive holder;
        QVERIFY(holder.open(location()));
        QVERIFY(holder.setEntryNames("B", {})); // the device row exists
        QSqlQuery lock(holder.database());
        QVERIFY(lock.exec("BEGIN"));
        // Locks the device's row for as long as the transaction stays open. This works only on a
        // row that exists, which is why the names were set first: a SELECT ... FOR UPDATE that
        // finds nothing locks nothing.
        QVERIFY(lock.exec("SELECT id FROM devices WHERE name = 'B' FOR UPDATE"));

        // One result for each thread, read after both have ended. Each thread opens its own
        // archive, so the two imports run on separate connections as two programs would.
        RegisterArchiveResult results[2];
        QList<QThread *> threads;
        for (RegisterArchiveResult &result : results)
            threads << QThread::create([this, &result] {
                CallArchive archive;
                if (archive.open(location()))
                    result = archive.addRegister(batchOf("B", calls(0, 700)));
            });
        for (QThread *t : threads)
            t->start();
        // Both wait on the device's row (seen from a third connection: inside a
        // transaction the server's activity view stays as first read).
        CallArchive observer;
        QVERIFY(observer.open(location()));
        // Both importers must be seen waiting before the lock is released. Otherwise one could
        // finish before the other began, and the test would pass without any overlap. The query
        // counts lock waits on the whole server, so it relies on no other test leaving a waiting
        // connection behind.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QSqlQuery q(observer.database());
                return q.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = "
                              "'Lock'")
                    && q.next() && q.value(0).toInt() == 2;
            }(),
            20000);
        // Lets both go on: the row passes to one importer, and the other gets it when the first
        // has committed.
        QVERIFY(lock.exec("COMMIT"));
        for (QThread *t : threads) {
            QVERIFY(t->wait(60000));
            delete t;
        }
        QVERIFY2(results[0].complete, qPrintable(results[0].summary()));
        QVERIFY2(results[1].complete, qPrintable(results[1].summary()));
        // Which importer wins is not fixed, so only the sums are: one adds the 700 records and
        // begins the series, and the other finds them. A split between the two would also satisfy
        // this line, so the count in the database is checked as well.
        QCOMPARE(results[0].added + results[1].added, qint64(700));
        QCOMPARE(results[0].newSeries + results[1].newSeries, 1);
        CallFilter b;
        b.device = QStringLiteral("B");
        QCOMPARE(ArchivedCalls::count(holder, b), qint64(700));
    }

    // Several programs starting at once on a new database: one creates the
    // schema, the others wait for it and find it done.
    void schemaCreatedOnceByConcurrentStarts()
    {
        QVERIFY(createDatabase("fresh"));
        QVERIFY(openedAtOnce(location("fresh")));
        CallArchive archive;
        QVERIFY(archive.open(location("fresh")));
        QSqlQuery q(archive.database());
        // The table holds one row, whatever the number of starters. A second row would mean that
        // two of them had each created the schema.
        QVERIFY(q.exec("SELECT COUNT(*), MAX(version) FROM schema_version") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), ArchiveSchema::version());
    }

    // A database left by the first version of the schema, with a device in it:
    // several programs starting at once bring it up to date once, keeping the data.
    void upgradeFromVersionOneByConcurrentStarts()
    {
        QVERIFY(createDatabase("old"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "v1");
            ArchiveDialect::postgres().configure(db, location("old"), 5000, false);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            const QStringList version1 = ArchiveSchema::upgrades(ArchiveDialect::postgres()).at(0);
            for (const QString &statement : version1)
                QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
            QVERIFY(q.exec("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
            QVERIFY(q.exec("INSERT INTO schema_version VALUES (1)"));
            QVERIFY(q.exec("INSERT INTO devices(name) VALUES ('Kept')"));
            QVERIFY(q.exec("INSERT INTO entry_names(device_id, entry_no, name) SELECT id, 3, "
                           "'Anna Rossi' FROM devices"));
            db.close();
        }
        QSqlDatabase::removeDatabase("v1");

        QVERIFY(openedAtOnce(location("old")));
        CallArchive archive;
        QVERIFY(archive.open(location("old")));
        QVERIFY(ArchiveSchema::version() > 1);
        QSqlQuery q(archive.database());
        QVERIFY(q.exec("SELECT COUNT(*), MAX(version) FROM schema_version") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), ArchiveSchema::version());
        QVERIFY(q.exec("SELECT COUNT(*) FROM pg_indexes WHERE indexname = "
                       "'records_view_device'")
            && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // The masked view comes with the schema, before any roles are made.
        QVERIFY(q.exec("SELECT to_regclass('records_masked') IS NOT NULL") && q.next());
        QVERIFY(q.value(0).toBool());
        QCOMPARE(archive.devices(), QStringList { "Kept" });
        // Its names hold from the beginning; a rename from a day goes beside them.
        QVERIFY(archive.setEntryNames("Kept", { "", "", "", "Luca Bianchi" }, QDate(2025, 9, 15)));
        QCOMPARE(*archive.entryNameHistory(),
            (QList<EntryName> {
                { "Kept", 3, 0, "Anna Rossi" }, { "Kept", 3, 20250915, "Luca Bianchi" } }));
        const RegisterArchiveResult r = archive.addRegister(batchOf("Kept", calls(0, 5)));
        QVERIFY2(r.complete, qPrintable(r.summary()));

        // The upgraded archive keeps the categories every PC reads.
        QVERIFY(!archive.categoryTable()->kept);
        const QList<CategoryRule> rules { { "39", "Italy" }, { "00", "Abroad" } };
        QVERIFY2(archive.setCategoryRules(rules), qPrintable(archive.lastError().message));
        CallArchive other;
        QVERIFY(other.open(location("old")));
        QCOMPARE(other.categories(ExtraTexts(), QString()).rules().size(), 2);
        QCOMPARE(other.categoryTable()->rules, rules);
    }

    // The viewer shows the same on the server as on a file: the first rows of
    // every sort with and without filters, categories through their keys (the
    // later calls keyed as they were imported), and the totals.
    void viewerSameAsSqlite()
    {
        QVERIFY(createDatabase("viewer"));
        QTemporaryDir dir;
        ExtraTexts texts;
        const CallCategories categories(
            CallCategories::defaultRules(texts), texts.text(ArchiveKey::NomeCatAltro));
        const QList<FixtureCall> later = { { 2, "2026-02-02 12:00", "0612" },
            { 1, "2026-02-03 08:15", "3479876543" }, { 4, "2026-03-01 15:00", "8001" } };
        CallArchive archives[2];
        EntryNameBook names[2];
        const QString where[2] = { dir.filePath("viewer.sqlite"), location("viewer") };
        for (int i = 0; i < 2; ++i) {
            CallArchive &a = archives[i];
            QVERIFY2(a.open(where[i]), qPrintable(a.lastError().message));
            QVERIFY(archiveCalls(a, "Office", officeCalls()));
            QVERIFY(a.setEntryNames("Office", { "Everyone", "Mario", "Anna" }));
            // Renamed users: every sort by name takes the name of each call's day alike.
            QVERIFY(a.setEntryNameHistory(
                { { "Office", 0, 0, "Everyone" }, { "Office", 1, 0, "Mario" },
                    { "Office", 2, 0, "Anna" }, { "Office", 2, 20260201, "Bea" },
                    { "Office", 3, 20260115, "Carlo" } },
                "Office"));
            QVERIFY(!ArchivePreparation::isPrepared(a.database(), a.dialect(), categories));
            QString error;
            QVERIFY2(
                ArchivePreparation::run(a.database(), a.dialect(), categories, nullptr, &error),
                qPrintable(error));
            QVERIFY(ArchivePreparation::isPrepared(a.database(), a.dialect(), categories));
            QVERIFY(archiveCalls(a, "Warehouse", later));
            names[i].setBuiltIn("Everyone", "User");
            loadEntryNames(a.database(), names[i]);
        }
        QCOMPARE(archives[1].dialect().engine, ArchiveDialect::Engine::Postgres);
        CallFilter some;
        some.from = CallFilter::startOfDay(QDate(2026, 2, 1));
        some.users = { 1, 2 };
        some.categories = { int(categories.names().indexOf(texts.text(ArchiveKey::NomeCatMobile))),
            categories.otherIndex() };
        CallFilter number;
        number.numberContains = "12";
        number.device = "Office";
        // Long enough for the server's trigram index, shown in full and masked.
        CallFilter trigrams;
        trigrams.numberContains = "612";
        trigrams.fullNumbers = true;
        CallFilter maskedTrigrams = trigrams;
        maskedTrigrams.fullNumbers = false;
        {
            QSqlQuery q(archives[1].database());
            QVERIFY(q.exec("SELECT COUNT(*) FROM pg_indexes WHERE indexname = "
                           "'records_view_digits_trgm'"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        for (const CallFilter &f : { CallFilter {}, some, number, trigrams, maskedTrigrams })
            for (int c = 0; c < CallColumnCount; ++c)
                for (bool descending : { false, true }) {
                    const CallViewQuery file(categories, names[0]);
                    const CallViewQuery server(categories, names[1]);
                    const QStringList shown = viewerShows(
                        archives[0].database(), file, f, CallColumn(c), descending, 6);
                    QVERIFY(!shown.isEmpty());
                    QCOMPARE(viewerShows(
                                 archives[1].database(), server, f, CallColumn(c), descending, 6),
                        shown);
                    QVERIFY(server.keyed());
                }
        // The name of a call in SQL (the one sort of every call by name) is
        // the same on the server, and the order the view reads in parts.
        for (bool descending : { false, true }) {
            QStringList sorted[2];
            for (int i = 0; i < 2; ++i) {
                const CallViewQuery query(categories, names[i]);
                query.followArchive(archives[i].database());
                QSqlQuery q(archives[i].database());
                QVERIFY(query.rows({}, CallColumn::Name, descending).prepare(q));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                while (q.next())
                    sorted[i] << q.value(0).toString() + q.value(1).toString()
                            + q.value(2).toString();
            }
            QCOMPARE(sorted[1], sorted[0]);
            const CallViewQuery server(categories, names[1]);
            CallRowsModel model(server);
            model.sort(
                int(CallColumn::Name), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            QVERIFY(model.reload(archives[1].database()));
            while (model.canFetchMore())
                model.fetchMore();
            QStringList parts;
            for (int r = 0; r < model.rowCount(); ++r)
                parts << QString::number(model.row(r).calledAt) + model.deviceName(model.row(r))
                        + QString::number(model.row(r).user);
            QCOMPARE(parts, sorted[1]);
        }

        // Rows read as the view scrolls, with the totals read between: each
        // call once, in order, none lost to the other statements.
        QList<FixtureCall> many;
        QList<QByteArray> whens;
        for (int i = 0; i < CallRowsModel::ChunkSize * 3 + 7; ++i)
            whens << QDateTime(QDate(2026, 4, 1), QTime(0, 0))
                         .addSecs(i * 60)
                         .toString("yyyy-MM-dd hh:mm")
                         .toLatin1();
        for (const QByteArray &when : whens)
            many.append({ 1, when.constData(), "3331234567" });
        QVERIFY(archiveCalls(archives[1], "Depot", many));
        const CallViewQuery query(categories, names[1]);
        CallRowsModel model(query);
        CallFilter depot;
        depot.device = "Depot";
        model.setFilter(depot);
        QVERIFY(model.reload(archives[1].database()));
        QString error;
        while (model.canFetchMore()) {
            QVERIFY2(readTotals(archives[1].database(), query, depot, &error), qPrintable(error));
            model.fetchMore();
        }
        QVERIFY2(model.lastError().isEmpty(), qPrintable(model.lastError()));
        QCOMPARE(model.rowCount(), int(many.size()));
        for (int r = 0; r < model.rowCount(); ++r)
            QCOMPARE(model.data(model.index(r, 0)).toString(), QString::fromLatin1(whens.at(r)));
    }

    // Read a page at a time from where the last page ended, every sort gives
    // what its one statement gives: each call once, in place, ties (the same
    // minute, number, user) and calls without a date among them.
    void keyedPagesReadWhatOneStatementReads()
    {
        QVERIFY(createDatabase("pages"));
        CallArchive a;
        QVERIFY2(a.open(location("pages")), qPrintable(a.lastError().message));
        const char *const numbers[] = { "3331234567", "0612", "00441234567" };
        QList<QByteArray> whens;
        QList<FixtureCall> calls[2];
        for (int i = 0; i < CallRowsModel::ChunkSize * 3 + 7; ++i) {
            whens << QDateTime(QDate(2026, 4, 1), QTime(8, 0))
                         .addSecs(i / 3 * 60)
                         .toString("yyyy-MM-dd hh:mm")
                         .toLatin1();
            calls[i % 2].append({ 1 + i % 3, whens.constLast().constData(), numbers[i % 3] });
        }
        QVERIFY(archiveCalls(a, "Depot", calls[0]));
        QVERIFY(archiveCalls(a, "Annex", calls[1]));
        RegisterBatch undated;
        undated.device = "Depot";
        undated.year = 2026;
        for (int user : { 2, 1, 2 }) {
            QByteArray r = deviceRecord(user, QDateTime(QDate(2026, 5, 1), QTime(9, 0)), "0612");
            r[3] = char(0); // no month: no date
            undated.records += r;
        }
        QVERIFY(a.addRegister(undated).complete);
        ExtraTexts texts;
        const CallCategories categories(
            CallCategories::defaultRules(texts), texts.text(ArchiveKey::NomeCatAltro));
        QString error;
        QVERIFY2(ArchivePreparation::run(a.database(), a.dialect(), categories, nullptr, &error),
            qPrintable(error));
        QVERIFY(a.setEntryNames("Annex", { "Everyone", "Zoe", "Anna" }));
        EntryNameBook names;
        names.setBuiltIn("Everyone", "User");
        loadEntryNames(a.database(), names);
        const CallViewQuery query(categories, names);
        QSqlQuery undatedCount(a.database());
        QVERIFY(undatedCount.exec("SELECT COUNT(*) FROM records WHERE user_no IS NOT NULL AND "
                                  "called_at IS NULL")
            && undatedCount.next());
        QCOMPARE(undatedCount.value(0).toInt(), 3);
        const auto text = [](const QSqlQuery &q) {
            return QStringLiteral("%1 %2 %3 %4")
                .arg(QString::number(q.value(0).toLongLong()), q.value(1).toString(),
                    q.value(2).toString(), q.value(3).toString());
        };
        for (int c = 0; c < CallColumnCount; ++c)
            for (bool descending : { false, true }) {
                CallRowsModel model(query);
                model.sort(c, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
                QVERIFY(model.reload(a.database()));
                while (model.canFetchMore())
                    model.fetchMore();
                QVERIFY2(model.lastError().isEmpty(), qPrintable(model.lastError()));
                QStringList paged;
                for (int r = 0; r < model.rowCount(); ++r) {
                    const CallRowsModel::Row &row = model.row(r);
                    paged << QStringLiteral("%1 %2 %3 %4")
                                 .arg(QString::number(row.calledAt), model.deviceName(row),
                                     QString::number(row.user), row.digits);
                }
                query.followArchive(a.database());
                QSqlQuery whole(a.database());
                whole.setForwardOnly(true);
                QVERIFY(query.rows({}, CallColumn(c), descending).prepare(whole) && whole.exec());
                QStringList expected;
                while (whole.next())
                    expected << text(whole);
                QCOMPARE(paged.size(), int(whens.size()) + 3);
                QCOMPARE(paged, expected);
            }
    }

    // A statement the server holds past the session's limit ends in an error
    // the window tells as a slow server, soon, rather than waiting for it.
    void slowServerEndsTheStatement()
    {
        QVERIFY(createDatabase("slow"));
        CallArchive a;
        QVERIFY2(a.open(location("slow")), qPrintable(a.lastError().message));
        QVERIFY(archiveCalls(a, "Office", officeCalls()));
        CallArchive other;
        QVERIFY(other.open(location("slow")));
        QSqlQuery hold(other.database());
        QVERIFY(hold.exec("BEGIN") && hold.exec("LOCK TABLE records IN ACCESS EXCLUSIVE MODE"));
        QVERIFY(ViewerTimeouts::set(a.database(), 200));
        const CallCategories categories;
        const EntryNameBook names;
        const CallViewQuery query(categories, names);
        CallRowsModel model(query);
        QElapsedTimer t;
        t.start();
        QVERIFY(!model.reload(a.database()));
        QVERIFY(model.timedOut());
        QVERIFY(t.elapsed() < 5000);
        {
            // An export lifts the limit while it runs, and sets it again after.
            const ViewerTimeouts::Lifted unlimited(a.database(), 200);
            QSqlQuery q(a.database());
            QVERIFY(q.exec("SHOW statement_timeout") && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("0"));
        }
        QVERIFY(hold.exec("ROLLBACK"));
        QVERIFY(model.reload(a.database()));
        QVERIFY(!model.timedOut());
        QSqlQuery q(a.database());
        QVERIFY(q.exec("SHOW statement_timeout") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("200ms"));
    }

    // Reads inside a snapshot see the archive as it was at the first of them,
    // whatever another program adds meanwhile; after it, they see the new calls.
    void readSnapshotSeesOneState()
    {
        QTemporaryDir dir;
        // The same steps run on a SQLite file and on the server, whose ways of isolating readers
        // differ. The server's database holds calls of other tests, so the counts are compared
        // with the one taken before and not with fixed numbers.
        for (const QString &where : { dir.filePath("snapshot.sqlite"), location() }) {
            CallArchive reader;
            CallArchive writer;
            QVERIFY2(reader.open(where), qPrintable(reader.lastError().message));
            QVERIFY2(writer.open(where), qPrintable(writer.lastError().message));
            QVERIFY(archiveCalls(writer, "Snapshot", { { 1, "2026-05-01 10:00", "0612" } }));
            const qint64 before = reader.callCount();
            {
                const ReadSnapshot snapshot(reader.database());
                // This read fixes the state that the snapshot shows. Without it the writer's call
                // would come before the first read and could rightly be seen by the next count.
                QCOMPARE(reader.callCount(), before);
                QVERIFY(archiveCalls(writer, "Snapshot", { { 2, "2026-05-02 10:00", "0613" } }));
                QCOMPARE(reader.callCount(), before);
            }
            // The snapshot ended with the block above, so the reader now sees the call added
            // meanwhile.
            QCOMPARE(reader.callCount(), before + 1);
        }
    }

    // Another branch's import in progress (its device row taken, a series of
    // its own begun) holds up an import of the same device only.
    // A viewer index whose build the server broke off is left unusable: the
    // next preparation drops it and builds it again.
    void preparationReplacesABrokenIndex()
    {
        QVERIFY(createDatabase("prepared"));
        CallArchive a;
        QVERIFY(a.open(location("prepared")));
        QVERIFY(archiveCalls(a, "Office", officeCalls()));
        ExtraTexts texts;
        const CallCategories categories(
            CallCategories::defaultRules(texts), texts.text(ArchiveKey::NomeCatAltro));
        QSqlQuery q(a.database());
        // Unique over repeated users: the build fails and leaves the index behind.
        QVERIFY(!q.exec("CREATE UNIQUE INDEX CONCURRENTLY records_view_user ON records(user_no)"));
        QVERIFY(q.exec("SELECT 1 FROM pg_class WHERE relname = 'records_view_user'") && q.next());
        QString error;
        QVERIFY2(ArchivePreparation::run(a.database(), a.dialect(), categories, nullptr, &error),
            qPrintable(error));
        QVERIFY(ArchivePreparation::isPrepared(a.database(), a.dialect(), categories));
        QVERIFY(q.exec("SELECT i.indisunique FROM pg_index i JOIN pg_class c"
                       " ON c.oid = i.indexrelid WHERE c.relname = 'records_view_user'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toBool(), false);
    }

    // Closed while its preparation waits for an import of the device: the
    // waiting statement is stopped on the server, not waited for to its end.
    void preparationStoppedOnClose()
    {
        QVERIFY(createDatabase("closing"));
        CallArchive importer;
        QVERIFY(importer.open(location("closing")));
        QVERIFY(archiveCalls(importer, "Office", officeCalls()));
        QSqlQuery q(importer.database());
        QVERIFY(q.exec("BEGIN") && q.exec("SELECT id FROM devices FOR UPDATE"));
        ExtraTexts texts;
        // Not the defaults a new archive counts by: the counts are made again,
        // which waits for the device.
        QList<CategoryRule> rules = CallCategories::defaultRules(texts);
        rules.append(CategoryRule { QStringLiteral("0612"), QStringLiteral("City") });
        const CallCategories categories(rules, texts.text(ArchiveKey::NomeCatAltro));
        CallArchive::Options patient;
        patient.waitMs = 120000;
        QElapsedTimer closing;
        {
            ArchivePreparation preparation(location("closing"), patient);
            preparation.prepare(categories);
            CallArchive watcher;
            QVERIFY(watcher.open(location("closing")));
            QSqlQuery w(watcher.database());
            QTRY_VERIFY_WITH_TIMEOUT(w.exec("SELECT 1 FROM pg_stat_activity WHERE datname ="
                                            " 'closing' AND wait_event_type = 'Lock'")
                    && w.next(),
                20000);
            closing.start();
        }
        QVERIFY2(closing.elapsed() < 60000, "waited for the lock instead of stopping");
        QVERIFY(q.exec("ROLLBACK"));
        QVERIFY(
            !ArchivePreparation::isPrepared(importer.database(), importer.dialect(), categories));
    }

    // Old downloads on the server as on a file: a register never cleared, as a
    // dump and then as an export, gives each call once, with the years of
    // the calls the batches added.
    void oldDownloads()
    {
        QVERIFY(createDatabase("legacy"));
        QTemporaryDir folder;
        const auto write = [&](const QString &name, const QByteArray &bytes, int day) {
            QFile f(folder.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush()
                && f.setFileTime(QDateTime(QDate(2024, 1, day), QTime(18, 0)),
                    QFileDevice::FileModificationTime);
        };
        // December and January: the year turns within the register.
        QByteArray records;
        for (int i = 0; i < 6; ++i)
            records
                += call(1 + i, i < 3 ? 12 : 1, 500 + i, i < 3 ? 1 + i : i - 2, i < 3 ? 2023 : 2024);
        QByteArray dump;
        for (int i = 0; i < 4; ++i)
            dump += frame(records.mid(16 * i, 16));
        QByteArray exported = "User\tDigits\tDay\tMonth\tHour\tMinute\tDialled number\r\n\r\n";
        qint16 anno = 2023;
        RecordDecoder decoder(anno);
        for (int i = 0; i < 6; ++i)
            exported += decoder.decode(records.mid(16 * i, 16))->toLatin1() + "\r\n";
        QVERIFY(write("a.bin", dump, 2));
        QVERIFY(write("b.txt", exported, 20));
        CallArchive archive;
        QVERIFY2(archive.open(location("legacy")), qPrintable(archive.lastError().message));
        LegacyImport::Options options;
        options.today = QDate(2024, 3, 1);
        LegacyImport legacy(options);
        legacy.plan(LegacyImport::filesOf({ folder.path() }));
        while (!legacy.atEnd())
            legacy.step([&](QString &) { return &archive; });
        QVERIFY(legacy.allWhole());
        QCOMPARE(legacy.rows().size(), 2);
        QCOMPARE(legacy.rows().at(0).callsNew, 4);
        QCOMPARE(legacy.rows().at(1).callsNew, 2);
        QCOMPARE(legacy.rows().at(1).callsKnown, 4);
        QCOMPARE(legacy.rows().at(0).firstYear, 2023);
        QCOMPARE(legacy.rows().at(0).lastYear, 2024);
        QCOMPARE(legacy.rows().at(1).firstYear, 2024);
        QCOMPARE(archive.callCount(), qint64(6));
    }

    // A large import leaves the server's statistics up to date, so the
    // viewer's first statements are planned by them; a small one leaves them
    // to the server's own reckoning.
    void largeImportUpdatesTheStatistics()
    {
        CallArchive archive;
        QVERIFY(archive.open(location()));
        const auto analysed = [&] {
            QSqlQuery q(archive.database());
            return q.exec("SELECT COUNT(last_analyze) FROM pg_stat_user_tables WHERE relname IN "
                          "('records', 'alerts', 'call_days')")
                    && q.next()
                ? q.value(0).toInt()
                : -1;
        };
        QSqlQuery reset(archive.database());
        QVERIFY(reset.exec("SELECT pg_stat_reset()"));
        QVERIFY(archive.addRegister(batchOf("Small", calls(0, 100))).complete);
        QCOMPARE(analysed(), 0);
        const RegisterArchiveResult r
            = archive.addRegister(batchOf("Large", calls(0, int(CallArchive::LargeImport))));
        QVERIFY2(r.complete, qPrintable(r.summary()));
        QCOMPARE(analysed(), 3);
    }

    // Device E is held by an open transaction while one thread imports for E and this one imports
    // for F and G. The latter must get through at once; the thread must still be waiting
    // afterwards and succeed when the transaction ends.
    void importersOfDifferentDevices()
    {
        CallArchive holder;
        QVERIFY(holder.open(location()));
        QVERIFY(holder.setEntryNames("E", {}));
        QSqlQuery busy(holder.database());
        QVERIFY(busy.exec("BEGIN"));
        QVERIFY(busy.exec("SELECT id FROM devices WHERE name = 'E' FOR UPDATE"));
        // The begun series stays uncommitted, as in an import under way. An import for another
        // device that had to wait for this row, or for the table, would run into the short limit
        // below.
        QVERIFY(busy.exec("INSERT INTO series(device_id, started_at, record_count, digest) "
                          "SELECT id, 'now', 0, '' FROM devices WHERE name = 'E'"));

        CallArchive::Options quick;
        // Short, so that F or G waiting for E shows as a failed import and not just as a slow
        // test. The thread for E uses the default options.
        quick.waitMs = 3000;
        RegisterArchiveResult sameDevice;
        QThread *waiting = QThread::create([this, &sameDevice] {
            CallArchive archive;
            if (archive.open(location()))
                sameDevice = archive.addRegister(batchOf("E", calls(0, 50)));
        });
        waiting->start();
        for (const char *other : { "F", "G" }) {
            CallArchive archive(quick);
            QVERIFY(archive.open(location()));
            const RegisterArchiveResult r = archive.addRegister(batchOf(other, calls(0, 600)));
            QVERIFY2(r.complete, qPrintable(r.summary()));
            QCOMPARE(r.callsAdded, qint64(600));
        }
        // The import for E was started before the two others and is not done yet, so it was held
        // up while they were not.
        QVERIFY(!waiting->isFinished());
        // Undoes the begun series as well as the lock. The waiting import therefore finds E
        // without records and adds all 50 of its own.
        QVERIFY(busy.exec("ROLLBACK"));
        QVERIFY(waiting->wait(60000));
        delete waiting;
        QVERIFY2(sameDevice.complete, qPrintable(sameDevice.summary()));
        QCOMPARE(sameDevice.callsAdded, qint64(50));
    }

    // A branch's file to the server and back: every series, its years, the rights
    // sets and the names; a second copy adds nothing.
    void copyBothWays()
    {
        QVERIFY(createDatabase("branches"));
        const QString file = m_dir.filePath("branch.sqlite");
        {
            CallArchive branch;
            QVERIFY(branch.open(file));
            // Two series: the second after a clear, with a year of its own.
            QVERIFY(branch.addRegister(batchOf("H", calls(0, 30), 2022)).complete);
            QVERIFY(branch.addRegister(batchOf("H", calls(0, 40), 2022)).complete);
            QVERIFY(branch.addRegister(batchOf("H", calls(100, 20), 2025)).complete);
            QVERIFY(branch.addRegister(batchOf("I", calls(0, 5) + emptyRecord(9))).complete);
            QVERIFY(branch.storeRightsSet(
                "H", QStringLiteral("Uno\r\nDue\r\n"), QDateTime(QDate(2024, 1, 2), QTime(3, 4))));
            QVERIFY(branch.setEntryNames("H", { "Uno", "Due", "Tre" }));
            QVERIFY(branch.setEntryNames("H", { "Uno", "Secondo", "Tre" }, QDate(2025, 6, 1)));
        }
        // The server already has the first download of H from an earlier copy.
        {
            CallArchive server;
            QVERIFY(server.open(location("branches")));
            QVERIFY(server.addRegister(batchOf("H", calls(0, 30), 2022)).complete);
        }
        const auto copy = [](const QString &a, const QString &b) {
            CallArchive from, to;
            if (!from.open(a) || !to.open(b))
                return ArchiveCopy::Result {};
            return ArchiveCopy::copy(from, to);
        };
        const auto callsOf = [](const QString &where) {
            CallArchive archive;
            QStringList out;
            archive.open(where);
            archive.forEachCall([&](const ArchivedCall &c) {
                out << c.device + c.calledAt.toString(Qt::ISODate) + c.raw.toHex();
                return true;
            });
            out.sort();
            return out;
        };

        ArchiveCopy::Result r = copy(file, location("branches"));
        QVERIFY2(r.complete, qPrintable(r.summary(ExtraTexts())));
        QCOMPARE(r.callsAdded, qint64(40 - 30 + 20 + 5));
        QCOMPARE(r.rightsSetsAdded, 1);
        r = copy(file, location("branches"));
        QVERIFY2(r.complete, qPrintable(r.summary(ExtraTexts())));
        QCOMPARE(r.recordsAdded, qint64(0));
        QCOMPARE(r.rightsSetsAdded, 0);
        QCOMPARE(callsOf(location("branches")), callsOf(file));

        // And back into an empty file, twice.
        const QString back = m_dir.filePath("back.sqlite");
        for (int round = 0; round < 2; ++round) {
            r = copy(location("branches"), back);
            QVERIFY2(r.complete, qPrintable(r.summary(ExtraTexts())));
            QCOMPARE(r.callsAdded, round == 0 ? qint64(40 + 20 + 5) : qint64(0));
        }
        QCOMPARE(callsOf(back), callsOf(file));
        CallArchive result;
        QVERIFY(result.open(back));
        // Each name with its day, as the branch has them.
        QCOMPARE(result.entryNames("H"), QStringList({ "Uno", "Secondo", "Tre" }));
        CallArchive branch;
        QVERIFY(branch.open(file));
        QCOMPARE(*result.entryNameHistory(), *branch.entryNameHistory());
        QCOMPARE(result.entryNameHistory()->size(), 4);
        QCOMPARE(result.lastRightsSet("H")->content, QStringLiteral("Uno\r\nDue\r\n"));
        QCOMPARE(
            result.lastRightsSet("H")->storedAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4)).toUTC());
    }

    // The server stops between two downloads: the second waits in the pending
    // file, and goes to the server ahead of the third once it is back.
    void serverAwayKeepsBatchesPending()
    {
        const QString pendingPath = m_dir.filePath(PendingArchive::pendingFileName());
        CallArchive::Options quick;
        quick.waitMs = 2000;
        PendingArchive archive(location(), pendingPath, quick);

        // With the server there and nothing kept back, the batch goes straight to the archive and
        // no pending file is made.
        PendingArchiveResult r = archive.store(batchOf("P", calls(0, 10)));
        QVERIFY2(r.complete && !r.keptPending, qPrintable(r.summary()));
        QVERIFY(!QFile::exists(pendingPath));

        // A fast stop disconnects clients instead of waiting for them to leave, so a connection
        // still open in this program can't hold it up. With -w the server is down when pg_ctl
        // returns.
        QCOMPARE(
            asServerUser("pg_ctl", { "-D", m_dir.filePath("data"), "-w", "-m", "fast", "stop" }),
            0);
        r = archive.store(batchOf("P", calls(0, 25)));
        // A batch that went into the pending file still counts as complete, as its records are
        // stored; keptPending tells that they have not reached the server.
        QVERIFY2(r.complete && r.keptPending, qPrintable(r.summary()));
        QCOMPARE(r.serverError.kind, ArchiveError::Kind::CannotOpen);
        QVERIFY2(
            r.summary().contains(QDir::toNativeSeparators(pendingPath)), qPrintable(r.summary()));
        QVERIFY(QFile::exists(pendingPath));
        r = archive.store(batchOf("P", calls(0, 30))); // still away: the same file grows
        QVERIFY2(r.complete && r.keptPending, qPrintable(r.summary()));

        QVERIFY(startServer());
        r = archive.store(batchOf("P", calls(0, 40)));
        QVERIFY2(r.complete && !r.keptPending, qPrintable(r.summary()));
        // The server holds records 0 to 9. The first kept batch of 25 adds 15 and the second of 30
        // adds 5, which makes 20. The new batch of 40 then finds 30 and adds 10.
        QCOMPARE(r.pendingRecordsSent, qint64(20));
        QCOMPARE(r.archived.alreadyArchived, qint64(30));
        QCOMPARE(r.archived.callsAdded, qint64(10));
        // Two batches went, each counted.
        QVERIFY2(r.summary().startsWith("2 batches of records kept back earlier were sent to the "
                                        "archive (20 new records)."),
            qPrintable(r.summary()));
        QVERIFY(archive.list()->isEmpty()); // the file stays: another program may be adding to it

        CallArchive server;
        QVERIFY(server.open(location()));
        CallFilter p;
        p.device = QStringLiteral("P");
        QCOMPARE(ArchivedCalls::count(server, p), qint64(40));
        QList<ArchivedCall> got;
        QVERIFY(ArchivedCalls::forEach(
            server, p, [&](const ArchivedCall &c) { return got << c, true; }));
        // Each call must sit at its own index, which shows that the kept batches went ahead of the
        // new one and that none was stored twice on the way.
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].raw, calls(i, 1));
    }

    // A viewer that keys and counts the calls again holds imports up for one
    // step at a time: between two steps other branches import at once (a wait
    // of 100 ms would fail them), keyed and counted by the new categories.
    void importsGoOnWhileTheViewerRewrites()
    {
        QVERIFY(createDatabase("rewrite"));
        CallArchive viewer;
        QVERIFY(viewer.open(location("rewrite")));
        QVERIFY(viewer.addRegister(batchOf("J", calls(0, 40))).complete);
        QVERIFY(viewer.addRegister(batchOf("K", calls(0, 10))).complete);
        ExtraTexts texts;
        const CallCategories categories(
            CallCategories::defaultRules(texts), texts.text(ArchiveKey::NomeCatAltro));
        CallArchive::Options quick;
        quick.waitMs = 100;
        CallArchive branch(quick);
        QVERIFY(branch.open(location("rewrite")));
        int imported = 0;
        RewriteSteps steps;
        steps.size = 15;
        steps.after = [&] {
            for (const char *device : { "J", "L" }) {
                const RegisterArchiveResult r
                    = branch.addRegister(batchOf(device, calls(100 + imported, 1), 2026));
                QVERIFY2(r.complete, qPrintable(r.summary()));
                ++imported;
            }
        };
        QString error;
        QVERIFY2(CallKeys::keep(viewer.database(), viewer.dialect(), categories, &error, steps),
            qPrintable(error));
        QVERIFY2(CallSummary::keepBy(viewer.database(), viewer.dialect(),
                     categoryPrefixes(categories), &error, steps),
            qPrintable(error));
        QVERIFY(imported >= 8);
        QVERIFY(CallKeys::current(viewer.database(), categories));
        QSqlQuery q(viewer.database());
        QVERIFY(q.exec("SELECT COUNT(*) FROM records WHERE user_no IS NOT NULL AND category IS "
                       "NULL"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        EntryNameBook names;
        const CallViewQuery query(categories, names);
        const std::optional<CallTotals> days = readDayTotals(viewer.database(), query, {});
        const std::optional<CallTotals> all = readCallTotals(viewer.database(), query, {}, &error);
        QVERIFY(days);
        QVERIFY2(all, qPrintable(error));
        QCOMPARE(days->total(), all->total());
        QCOMPARE(days->perCategory(), all->perCategory());
        QCOMPARE(days->perDeviceUser(), all->perDeviceUser());
    }

    void lockedDeviceTimesOut()
    {
        CallArchive holder;
        QVERIFY(holder.open(location()));
        QVERIFY(holder.setEntryNames("C", {}));
        QSqlQuery lock(holder.database());
        QVERIFY(lock.exec("BEGIN"));
        QVERIFY(lock.exec("SELECT id FROM devices WHERE name = 'C' FOR UPDATE"));
        CallArchive::Options quick;
        // Only the wait for a lock is shortened. Nothing is set for waiting in turn, unlike in
        // concurrentImportsWaitTheirTurn(), so the import gives up and reports the archive as
        // locked.
        quick.waitMs = 100;
        CallArchive archive(quick);
        QVERIFY(archive.open(location()));
        const RegisterArchiveResult r = archive.addRegister(batchOf("C", calls(0, 3)));
        QVERIFY(!r.complete);
        QCOMPARE(r.error.kind, ArchiveError::Kind::Locked);
        QVERIFY(lock.exec("ROLLBACK"));
        // The same archive object is used again: a timed-out import must leave its connection fit
        // for another try once the lock is gone.
        const RegisterArchiveResult again = archive.addRegister(batchOf("C", calls(0, 3)));
        QVERIFY2(again.complete, qPrintable(again.summary()));
    }

    // Kept-back batches go only to the archive and device they were meant for,
    // and a program that sends them removes only those the archive took: what
    // another program keeps back meanwhile, or what waits for another archive,
    // stays where it is.
    void keptBackBatchesGoOnlyWhereMeant()
    {
        // A folder of its own, as the pending file of serverAwayKeepsBatchesPending() stays behind
        // in the shared one.
        QTemporaryDir folder;
        const QString pendingPath = folder.filePath(PendingArchive::pendingFileName());
        CallArchive::Options quick;
        quick.waitMs = 2000;
        // Two senders with different targets share one pending file. Neither database exists yet,
        // so the three batches below are all kept, in the order L, Sede8, L.
        PendingArchive toLater(location("later"), pendingPath, quick); // no such database yet
        PendingArchive toBranch(location("branch"), pendingPath, quick); // none ever
        QVERIFY(toLater.store(batchOf("L", calls(0, 10))).keptPending);
        QVERIFY(toBranch.store(batchOf("Sede8", calls(100, 7))).keptPending);
        QVERIFY(toLater.store(batchOf("L", calls(0, 20))).keptPending);

        QVERIFY(createDatabase("later"));
        {
            // Another program is sending: this one keeps its batch too, behind
            // those of its device, and takes nothing away.
            QLockFile sending(pendingPath + ".lock");
            QVERIFY(sending.tryLock(0));
            const PendingArchiveResult r = toLater.store(batchOf("L", calls(0, 25)));
            QVERIFY2(r.complete && r.keptPending, qPrintable(r.summary()));
            QCOMPARE(r.serverError.kind, ArchiveError::Kind::Locked);
            // The list covers the whole file and not just this sender's target: three batches for
            // L and the one for Sede8.
            QCOMPARE(toLater.list()->size(), 4);
        }
        // While this one sends, another keeps a batch for its branch.
        bool added = false;
        // Runs after each batch sent, at a moment when the file is being worked on. The flag makes
        // it add one batch and not one after every send.
        toLater.setAfterEachSent([&] {
            if (!added)
                added = toBranch.store(batchOf("Sede9", calls(200, 3))).keptPending;
        });
        const PendingArchiveResult r = toLater.store(batchOf("L", calls(0, 30)));
        QVERIFY2(r.complete && !r.keptPending, qPrintable(r.summary()));
        QVERIFY(added);
        QCOMPARE(r.pendingBatchesSent, 3);
        // The kept batches of L hold 10, 20 and 25 records that overlap, so they add 10, 10 and 5.
        // The new one of 30 then adds the last five.
        QCOMPARE(r.pendingRecordsSent, qint64(25));
        QCOMPARE(r.archived.callsAdded, qint64(5));

        const std::optional<QList<PendingBatch>> left = toBranch.list();
        QVERIFY(left);
        // Sede8 was there before the sending and Sede9 came during it. Both remain, in order, so
        // the sender took out its own batches and did not rewrite the file from an old copy.
        QCOMPARE(left->size(), 2);
        for (const PendingBatch &b : *left) {
            QCOMPARE(b.target, PendingArchive::targetOf(location("branch")));
            QVERIFY(!b.setAside);
        }
        QCOMPARE(left->at(0).batch.device, QStringLiteral("Sede8"));
        QCOMPARE(left->at(1).batch.device, QStringLiteral("Sede9"));

        CallArchive later;
        QVERIFY(later.open(location("later")));
        QCOMPARE(later.devices(), QStringList { "L" });
        QCOMPARE(later.callCount(), qint64(30));
        CallArchive main;
        QVERIFY(main.open(location()));
        QVERIFY(!main.devices().contains("Sede8"));
    }

    // A batch the archive refuses for good is set aside with the reason and
    // holds nothing back; once the cause is mended (here: the device's name)
    // it goes on its way.
    void refusedBatchSetAside()
    {
        QTemporaryDir folder;
        const QString pendingPath = folder.filePath(PendingArchive::pendingFileName());
        CallArchive::Options quick;
        quick.waitMs = 2000;
        PendingArchive archive(location("refusing"), pendingPath, quick);
        // Longer than the 200 characters the archive accepts. The pending file takes the name all
        // the same, so the refusal comes only when the batch is sent.
        const QString tooLong(250, QLatin1Char('s'));
        QVERIFY(archive.store(batchOf(tooLong, calls(0, 4))).keptPending);
        QVERIFY(archive.store(batchOf("Good", calls(0, 5))).keptPending);
        QVERIFY(createDatabase("refusing"));

        PendingArchiveResult r = archive.store(batchOf("Good", calls(0, 8)));
        QVERIFY2(r.complete && !r.keptPending, qPrintable(r.summary()));
        // Of the two kept batches, the one with the long name is set aside and the one for Good is
        // sent. The long one was kept first, so this also shows that a refusal does not block what
        // comes behind it.
        QCOMPARE(r.pendingBatchesSent, 1);
        QCOMPARE(r.setAsideNow, 1);
        QCOMPARE(r.setAside, 1);
        QVERIFY2(r.summary().contains("set aside") && r.summary().contains("250 characters"),
            qPrintable(r.summary()));
        std::optional<QList<PendingBatch>> kept = archive.list();
        QCOMPARE(kept->size(), 1);
        QVERIFY(kept->first().setAside);
        QVERIFY2(kept->first().reason.contains("at most 200"), qPrintable(kept->first().reason));

        // Later downloads are not held back by it.
        r = archive.store(batchOf("Good", calls(0, 9)));
        QVERIFY2(r.complete && !r.keptPending, qPrintable(r.summary()));
        // The total still includes the batch from before, while setAsideNow above counts only what
        // this run set aside.
        QCOMPARE(r.setAside, 1);
        // A new batch refused is set aside itself, the run saying so.
        r = archive.store(batchOf(QString(201, QLatin1Char('t')), calls(0, 2)));
        QVERIFY(r.complete && r.keptPending);
        QCOMPARE(r.setAsideNow, 1);
        QVERIFY2(r.summary().contains("set aside"), qPrintable(r.summary()));
        // Removes that last batch again, so that only the first one is left for the retry.
        QVERIFY(archive.drop(archive.list()->last().id));

        // Sends the batch under a shorter device name. The id comes from the list read earlier and
        // still points to the same batch after other batches have been added and dropped.
        r = archive.retry(kept->first().id, QStringLiteral("Sede lunga"));
        QVERIFY2(r.complete && !r.keptPending, qPrintable(r.summary()));
        QVERIFY(archive.list()->isEmpty());
        CallArchive server;
        QVERIFY(server.open(location("refusing")));
        QCOMPARE(server.devices(), QStringList({ "Good", "Sede lunga" }));
        // Nine calls of Good, whose three downloads overlap, and four of the renamed device.
        QCOMPARE(server.callCount(), qint64(9 + 4));
    }

    // Imports of one device that find another running wait their turn, as
    // long as the limit allows, and all succeed.
    void concurrentImportsWaitTheirTurn()
    {
        CallArchive holder;
        QVERIFY(holder.open(location()));
        QVERIFY(holder.setEntryNames("T", {}));
        QSqlQuery lock(holder.database());
        QVERIFY(lock.exec("BEGIN"));
        QVERIFY(lock.exec("SELECT id FROM devices WHERE name = 'T' FOR UPDATE"));

        CallArchive::Options turns;
        turns.waitMs = 300; // far below the time the device is held
        // The limit for waiting in turn is separate from waitMs: each single try gives up after
        // 300 ms, but the import goes on trying for up to a minute.
        turns.turnWaitMs = 60000;
        // Counted from three threads at once, hence atomic. It is captured by reference and has to
        // outlive the threads, which are waited for below.
        QAtomicInt said = 0;
        turns.waiting = [&said](const QString &) { said.fetchAndAddRelaxed(1); };
        RegisterArchiveResult results[3];
        QList<QThread *> threads;
        for (int i = 0; i < 3; ++i)
            threads << QThread::create([this, turns, i, &results] {
                CallArchive archive(turns);
                if (archive.open(location()))
                    results[i] = archive.addRegister(batchOf("T", calls(0, 300 + 100 * i)));
            });
        for (QThread *t : threads)
            t->start();
        // Three importers told once each would make three, so six or more means that waiting was
        // reported repeatedly and lasted beyond a single try. Only then is the device released.
        QTRY_VERIFY_WITH_TIMEOUT(said.loadRelaxed() >= 6, 30000);
        QVERIFY(lock.exec("COMMIT"));
        for (QThread *t : threads) {
            QVERIFY(t->wait(60000));
            delete t;
        }
        for (const RegisterArchiveResult &r : results)
            QVERIFY2(r.complete, qPrintable(r.summary()));
        CallFilter t;
        t.device = QStringLiteral("T");
        // The registers of 300, 400 and 500 records all start alike. Whatever the order of the
        // imports, the longest contains the others and 500 calls remain.
        QCOMPARE(ArchivedCalls::count(holder, t), qint64(500));
    }

    void rowsInsertedInBatches()
    {
        QVERIFY(createDatabase("inserter"));
        CallArchive archive;
        QVERIFY(archive.open(location("inserter")));
        checkRowInserter(archive);
    }

    // An import applies the policy to its own device's calls and never waits
    // for another device held meanwhile (its import applies it there).
    void importsRetentionHoldsNoOtherDevice()
    {
        QVERIFY(createDatabase("ownretention"));
        CallArchive::Options options;
        options.today = [] { return QDate(2026, 6, 1); };
        options.waitMs = 2000; // far below the time the other device is held
        CallArchive archive(options);
        QVERIFY(archive.open(location("ownretention")));
        QVERIFY(archive.addRegister(batchOf("Busy", calls(0, 40))).complete);
        RetentionPolicy policy;
        policy.fullMonths = 6; // every call of 2024 is masked
        QVERIFY(archive.setRetentionPolicy(policy));

        CallArchive::Options holding;
        holding.applyRetention = false; // Busy keeps its calls as they are
        CallArchive holder(holding);
        QVERIFY(holder.open(location("ownretention")));
        QSqlQuery lock(holder.database());
        QVERIFY(lock.exec("BEGIN"));
        QVERIFY(lock.exec("SELECT id FROM devices WHERE name = 'Busy' FOR UPDATE"));
        QElapsedTimer took;
        took.start();
        const RegisterArchiveResult r = archive.addRegister(batchOf("Own", calls(100, 30)));
        QVERIFY2(r.complete, qPrintable(r.summary()));
        QVERIFY(took.elapsed() < 2000);
        QVERIFY2(archive.lastRetention(), qPrintable(archive.lastRetentionError()));
        QVERIFY(lock.exec("COMMIT"));

        QSqlQuery q(holder.database());
        QVERIFY(q.exec("SELECT d.name, COUNT(*), COUNT(r.hidden) FROM records r JOIN devices d ON "
                       "d.id = r.device_id GROUP BY d.name ORDER BY d.name"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Busy"));
        QCOMPARE(q.value(2).toInt(), 0); // left to Busy's own turn
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Own"));
        QCOMPARE(q.value(1).toInt(), 30);
        QCOMPARE(q.value(2).toLongLong(), archive.lastRetention()->masked());
        QVERIFY(q.value(2).toInt() > 0);
    }

    void limitsAsInTheFile()
    {
        QVERIFY(createDatabase("limits"));
        CallArchive archive;
        QVERIFY(archive.open(location("limits")));
        checkLimits(archive);
    }

    // The crafted register gives the same alerts as on SQLite, once.
    void alertsOfTheFixtureRegister()
    {
        QVERIFY(createDatabase("alerts"));
        CallArchive archive;
        QVERIFY(archive.open(location("alerts")));
        AlertFixture::check(archive);
        // What the window's Alerts tab and vocardctl show of them.
        const ExtraTexts texts;
        EntryNameBook names;
        names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
        AlertsModel model(texts, names);
        QVERIFY(model.load(archive.database(), {}));
        QStringList lines;
        for (int row = 0; row < model.rowCount(); ++row)
            lines << alertLine(model.alertAt(row), texts, names);
        // Compared as whole lists, so a doubled alert or a different order fails as well as a
        // wrong text.
        QCOMPARE(lines, AlertFixture::expectedLines());
    }

    void alertPagesOnTheServer()
    {
        QVERIFY(createDatabase("alertpages"));
        CallArchive archive;
        QVERIFY(archive.open(location("alertpages")));
        AlertFixture::checkPages(archive, 54000, 97, 52500);
    }

    void alertsOfVersion9Upgraded()
    {
        QVERIFY(createDatabase("alerts9"));
        CallArchive archive;
        QVERIFY(archive.open(location("alerts9")));
        AlertFixture::checkUpgradeFromVersion9(archive, location("alerts9"));
    }

    void mistakenBatchTakenOut()
    {
        QVERIFY(createDatabase("removal"));
        CallArchive archive;
        QVERIFY(archive.open(location("removal")));
        checkBatchRemoval(archive);
    }

    void accessLog()
    {
        QVERIFY(createDatabase("accesslog"));
        CallArchive archive;
        QVERIFY(archive.open(location("accesslog")));
        checkAccessLog(archive);
        QSqlQuery q(archive.database());
        // This connection belongs to the cluster's superuser, whom no missing grant can stop. The
        // refusal therefore has to come from the database's own definition of the log and not from
        // the roles.
        QVERIFY(!q.exec("TRUNCATE access_log"));
    }

    // Three logins, one in each group the archive's roles make: the server
    // refuses each what its group may not do.
    // The packed time taken apart and the numbers masked on the server as
    // in C++, over the same cases as on SQLite.
    void callFactsAsInCpp()
    {
        CallArchive a;
        QVERIFY(a.open(location()));
        QStringList wrong = SqlAgreement::packedTimeMismatches(a.database());
        wrong += SqlAgreement::maskMismatches(a.database(), ArchiveDialect::Engine::Postgres);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }

    void rolesEnforcedByTheServer()
    {
        QVERIFY(createDatabase("Roles"));
        const QString db = QStringLiteral("roles");
        {
            CallArchive owner;
            QVERIFY(owner.open(location(db)));
            QVERIFY(owner.addRegister(batchOf("A", calls(0, 6))).complete);
            // Printed, then applied, by vocardctl as the owner; twice, as the
            // second run finds the roles and grants the same.
            const auto vocardctl = [this, db](const QString &option) {
                QProcess p;
                p.start(QStringLiteral(VOCARD_CTL_PROGRAM),
                    { "archive", "roles", option, "--archive", location(db), "--app-dir",
                        m_dir.path() });
                p.waitForFinished(60000);
                return std::pair { p.exitCode(),
                    QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()) };
            };
            const auto printed = vocardctl(QStringLiteral("--print-sql"));
            QCOMPARE(printed.first, 0);
            QVERIFY2(printed.second.contains("CREATE ROLE \"roles_auditor\" NOLOGIN"),
                qPrintable(printed.second));
            for (int run = 0; run < 2; ++run) {
                const auto applied = vocardctl(QStringLiteral("--apply"));
                QVERIFY2(applied.first == 0, qPrintable(applied.second));
            }
            QSqlQuery q(owner.database());
            const ArchiveRoles::Names n = ArchiveRoles::names(QStringLiteral("Roles"));
            QCOMPARE(n.viewer, QStringLiteral("roles_viewer"));
            for (const auto &[login, group] : { std::pair { "op1", n.operatorRole },
                     { "view1", n.viewer }, { "audit1", n.auditor } })
                QVERIFY2(q.exec(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2")
                                    .arg(QLatin1String(login), group)),
                    qPrintable(q.lastError().text()));
        }
        const auto as = [this, db](const char *login) {
            return location(db).replace(
                QStringLiteral("user=vocard"), QStringLiteral("user=") + QLatin1String(login));
        };
        const auto refused = [](CallArchive &a, const QString &sql) {
            QSqlQuery q(a.database());
            return !q.exec(sql);
        };
        const QStringList changeLog { QStringLiteral("UPDATE access_log SET details = ''"),
            QStringLiteral("DELETE FROM access_log") };

        CallArchive op;
        QVERIFY2(op.open(as("op1")), qPrintable(op.lastError().message));
        ArchiveRoles::Rights r = ArchiveRoles::rightsOf(op);
        QCOMPARE(r.kind(), QStringLiteral("operator"));
        QVERIFY(r.fullNumbers && r.importCalls && r.changeCategories && r.readLog);
        const RegisterArchiveResult added = op.addRegister(batchOf("A", calls(0, 9)));
        QVERIFY2(added.complete, qPrintable(added.error.message));
        QVERIFY(op.storeRightsSet("A", QStringLiteral("Tutti\r\n")));
        QVERIFY(op.setCategoryRules({ { QStringLiteral("06"), QStringLiteral("Rome") } }));
        QVERIFY(AccessLog::append(
            op, AccessEntry::Action::CsvExport, AccessDetails(AccessDetails::Kind::CallsExported)));
        QVERIFY(op.removeBatch(added.downloadId));
        QVERIFY(AccessLog::read(op));
        for (const QString &sql : changeLog)
            QVERIFY(refused(op, sql));

        CallArchive viewer;
        QVERIFY2(viewer.open(as("view1")), qPrintable(viewer.lastError().message));
        r = ArchiveRoles::rightsOf(viewer);
        QCOMPARE(r.kind(), QStringLiteral("viewer"));
        QVERIFY(!r.fullNumbers && !r.importCalls && !r.changeCategories && !r.readLog);
        QVERIFY(r.writeLog);
        QCOMPARE(r.callSource(), QStringLiteral("records_masked"));
        for (const char *sql : { "SELECT digits FROM records", "SELECT raw FROM records",
                 "SELECT digits FROM calls", "SELECT * FROM access_log" })
            QVERIFY2(refused(viewer, QLatin1String(sql)), sql);
        {
            QSqlQuery q(viewer.database());
            QVERIFY(q.exec("SELECT digits, raw FROM records_masked ORDER BY id"));
            int rows = 0;
            while (q.next()) {
                ++rows;
                QVERIFY2(q.value(0).toString().endsWith("xxx"), qPrintable(q.value(0).toString()));
                QVERIFY(q.value(1).isNull());
            }
            QCOMPARE(rows, 6);
        }
        {
            // The viewer's reading path: the window's and the CSV's queries
            // over the masked view; over records the server refuses them.
            const CallCategories categories(
                CallCategories::defaultRules(ExtraTexts()), QStringLiteral("Other"));
            EntryNameBook names;
            CallViewQuery query(categories, names);
            query.followArchive(viewer.database());
            const QString csv = m_dir.filePath("viewer.csv");
            QVERIFY(!CallCsv::write(viewer.database(), query, CallFilter(), csv, ExtraTexts()));
            query.setCallSource(r.callSource());
            QCOMPARE(CallCsv::write(viewer.database(), query, CallFilter(), csv, ExtraTexts()),
                std::optional<qint64>(6));
            QFile file(csv);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QCOMPARE(text.count("xxx,"), 6);
            // A search finds a number only by the digits the viewer sees
            // ("0001" shows as "0xxx").
            for (const auto &[contains, found] :
                { std::pair { "0", qint64(6) }, std::pair { "1", qint64(0) } }) {
                CallFilter f;
                f.numberContains = QLatin1String(contains);
                QCOMPARE(CallCsv::write(viewer.database(), query, f, csv, ExtraTexts()),
                    std::optional<qint64>(found));
            }
        }
        {
            // The window of a viewer: the masked calls, full numbers disabled
            // with the reason, no access log tab.
            QTemporaryDir settings;
            ScriptedDialogs dialogs;
            ArchiveWindow::Environment env;
            env.settingsFolder = settings.path();
            env.archiveLocation = as("view1");
            env.dialogs = &dialogs;
            ArchiveWindow w(env);
            QCOMPARE(w.rights().kind(), QStringLiteral("viewer"));
            QCOMPARE(w.model().rowCount(), 6);
            QVERIFY(w.model()
                        .data(w.model().index(0, int(CallColumn::Number)))
                        .toString()
                        .endsWith("xxx"));
            QVERIFY(!w.fullNumbersBox()->isEnabled());
            QCOMPARE(w.fullNumbersBox()->toolTip(),
                QStringLiteral("This login may see the dialled numbers only with their last "
                               "digits hidden."));
            QVERIFY(!w.sideTabs()->isTabVisible(w.sideTabs()->indexOf(w.accessLogPage())));
        }
        QVERIFY(!viewer.setCategoryRules({}));
        QCOMPARE(viewer.lastError().kind, ArchiveError::Kind::ReadOnly);
        QVERIFY(!viewer.addRegister(batchOf("A", calls(0, 12))).complete);
        QVERIFY(AccessLog::append(
            viewer, AccessEntry::Action::Print, AccessDetails(AccessDetails::Kind::ReportPrinted)));
        for (const QString &sql : changeLog)
            QVERIFY(refused(viewer, sql));

        CallArchive auditor;
        QVERIFY2(auditor.open(as("audit1")), qPrintable(auditor.lastError().message));
        r = ArchiveRoles::rightsOf(auditor);
        QCOMPARE(r.kind(), QStringLiteral("auditor"));
        QVERIFY(!r.readCalls && r.readCounts && r.readLog && !r.changeCategories);
        for (const char *sql : { "SELECT * FROM records", "SELECT * FROM records_masked",
                 "SELECT * FROM entry_names", "SELECT * FROM rights_sets" })
            QVERIFY2(refused(auditor, QLatin1String(sql)), sql);
        QCOMPARE(countOf(auditor, "SELECT SUM(calls) FROM call_days"), qint64(6));
        const std::optional<QList<AccessEntry>> log = AccessLog::read(auditor);
        QVERIFY2(log, qPrintable(auditor.lastError().message));
        QStringList actions;
        for (const AccessEntry &e : *log)
            actions << e.actionName;
        QCOMPARE(
            actions, QStringList({ "categories-changed", "csv-export", "batch-removed", "print" }));
        for (const QString &sql : changeLog)
            QVERIFY(refused(auditor, sql));
        {
            // The window of an auditor opens on the access log.
            QTemporaryDir settings;
            ScriptedDialogs dialogs;
            ArchiveWindow::Environment env;
            env.settingsFolder = settings.path();
            env.archiveLocation = as("audit1");
            env.dialogs = &dialogs;
            ArchiveWindow w(env);
            QCOMPARE(w.sideTabs()->currentWidget(), w.accessLogPage());
            QCOMPARE(w.accessLogModel().rowCount(), 4);
            QVERIFY(!w.fullNumbersBox()->isEnabled());
            QVERIFY(!w.table()->isEnabled());
        }
    }

    void retentionPolicyApplied()
    {
        // Two databases, as each of the two checks starts from an empty archive.
        QVERIFY(createDatabase("retention"));
        RetentionFixtures::checkRetention(location("retention"));
        QVERIFY(createDatabase("retentionsteps"));
        RetentionFixtures::checkImportsBetweenSteps(location("retentionsteps"));
    }

    void unreachableServer()
    {
        CallArchive archive;
        // The folder is the right one, but the server's socket carries another port number, so
        // there is nothing to connect to. The error is of the same kind as for a stopped server.
        QVERIFY(!archive.open(
            QStringLiteral("postgresql:///postgres?host=%1&port=1&user=vocard").arg(m_dir.path())));
        QCOMPARE(archive.lastError().kind, ArchiveError::Kind::CannotOpen);
    }
};

// The archive window is opened with a viewer's login.
QTEST_MAIN(TestArchivePg)
#include "tst_archive_pg.moc"
