#include "alertfixture.h"
#include "archive/callarchive.h"
#include "archive/pendingarchive.h"
#include "archivefixtures.h"
#include "record/recorddecoder.h"
#include "retentionfixtures.h"
#include "support/files.h"
#include "support/nodes.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace ArchiveFixtures;

namespace {

QByteArray dumpOf(int first, int count)
{
    QByteArray out;
    out.reserve(count * 17);
    for (int i = first; i < first + count; ++i)
        out += frame(call(1 + i % 8, 1 + i / 1000 % 12, i));
    return out;
}

} // namespace

class TestArchiveCtl : public QObject {
    Q_OBJECT

private:
    struct Run {
        int code;
        QString err;
        QString out;
    };

    Run ctl(const QStringList &args, const QString &appDir = {})
    {
        QProcess p;
        p.setProgram(QStringLiteral(VOCARD_CTL_PROGRAM));
        p.setArguments(
            args + QStringList { "--app-dir", appDir.isEmpty() ? m_dir.path() : appDir });
        p.start();
        // Bounds a hang only: an import of 300,000 records built with the
        // sanitizers on a busy machine has taken two minutes.
        if (!p.waitForFinished(480000))
            return { -1, QStringLiteral("did not finish"), {} };
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput()) };
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // vocardctl in a mount namespace of its own where mountCommand ran first
    // (as root; nothing when namespaces cannot be made here).
    std::optional<Run> ctlMounted(const QString &mountCommand, const QStringList &args)
    {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), { "-m", "true" });
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            return std::nullopt;
        QProcess p;
        p.start(QStringLiteral("unshare"),
            QStringList {
                "-m", "sh", "-c", mountCommand + " && exec \"$0\" \"$@\"", VOCARD_CTL_PROGRAM }
                + args + QStringList { "--app-dir", m_dir.path() });
        if (!p.waitForFinished(120000))
            return Run { -1, QStringLiteral("did not finish"), {} };
        return Run { p.exitCode(), QString::fromUtf8(p.readAllStandardError()), {} };
    }

    QTemporaryDir m_dir;

private slots:
    // The export and the report read the archive's categories; the file
    // beside the settings only while the archive has none, and it is not
    // stored then (opened for reading).
    void categoriesFromTheArchive()
    {
        QTemporaryDir dir;
        const QString dump = dir.filePath("one.bin");
        QVERIFY(writeBytes(dump, dumpOf(0, 1)));
        QCOMPARE(ctl({ "archive", "import", dump, "--year", "2023" }, dir.path()).code, 0);
        QVERIFY(writeBytes(dir.filePath(CallCategories::fileName()), "00\tFrom the file\n"));
        const QString csv = dir.filePath("out.csv");
        const QStringList exportAll { "archive", "export", csv };
        QCOMPARE(ctl(exportAll, dir.path()).code, 0);
        QVERIFY2(readBytes(csv).endsWith(",From the file\r\n"), readBytes(csv).constData());
        {
            CallArchive archive;
            QVERIFY(archive.open(dir.filePath(CallArchive::fileName())));
            const auto table = archive.categoryTable();
            QVERIFY(table && !table->kept);
            QVERIFY(archive.setCategoryRules({ { "0", "From the archive" } }));
        }
        QCOMPARE(ctl(exportAll, dir.path()).code, 0);
        QVERIFY2(readBytes(csv).endsWith(",From the archive\r\n"), readBytes(csv).constData());
        const Run report = ctl({ "archive", "report", dir.filePath("r.pdf") }, dir.path());
        QCOMPARE(report.code, 0);
        QVERIFY(readBytes(dir.filePath("r.pdf")).startsWith("%PDF"));

        // The archive's categories out to a file, and a file's in their place.
        const QString out = dir.filePath("categories-out.txt");
        QCOMPARE(ctl({ "archive", "categories", out }, dir.path()).code, 0);
        QCOMPARE(readBytes(out), QByteArray("0\tFrom the archive\r\n"));
        const QString in = dir.filePath("categories-in.txt");
        QVERIFY(writeBytes(in, "0\tReplaced\r\n"));
        const QStringList replace { "archive", "categories", in, "--replace" };
        QCOMPARE(ctl(replace, dir.path()).code, 2); // not without --yes
        QCOMPARE(ctl(exportAll, dir.path()).code, 0);
        QVERIFY(readBytes(csv).endsWith(",From the archive\r\n"));
        QCOMPARE(ctl(replace + QStringList { "--yes" }, dir.path()).code, 0);
        QCOMPARE(ctl(exportAll, dir.path()).code, 0);
        QVERIFY2(readBytes(csv).endsWith(",Replaced\r\n"), readBytes(csv).constData());
    }

    // The crafted register imported by vocardctl: its alerts as lines, the
    // exit code while they are open, the alert command fed with them.
    void alertsFromTheCommandLine()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("mailed.txt");
        QVERIFY(writeBytes(dir.filePath("Archive.ini"),
            QStringLiteral("[General]\nAlertCommand=/bin/sh -c \"cat > '%1'\"\n")
                .arg(out)
                .toUtf8()));
        const Run defaults = ctl({ "archive", "rules" }, dir.path());
        QCOMPARE(defaults.code, 0);
        QCOMPARE(defaults.out.trimmed(), AlertRules::defaultText().trimmed());
        const QString rules = dir.filePath("rules.txt");
        QVERIFY(writeBytes(rules, "burst calls=0\n"));
        QCOMPARE(ctl({ "archive", "rules", "--set", rules }, dir.path()).code, 2);
        QVERIFY(writeBytes(rules, AlertFixture::rules().toUtf8()));
        QCOMPARE(ctl({ "archive", "rules", "--set", rules }, dir.path()).code, 0);
        QCOMPARE(
            ctl({ "archive", "rules" }, dir.path()).out.trimmed(), AlertFixture::rules().trimmed());

        QByteArray dump;
        const QByteArray records = AlertFixture::records();
        for (int i = 0; i < records.size(); i += 16)
            dump += ArchiveFixtures::frame(records.mid(i, 16));
        QVERIFY(writeBytes(dir.filePath("fixture.bin"), dump));
        const QStringList import { "archive", "import", dir.filePath("fixture.bin"), "--year",
            "2026" };
        const Run imported = ctl(import, dir.path());
        QCOMPARE(imported.code, 0);
        QVERIFY2(imported.err.contains("8 new alerts"), qPrintable(imported.err));

        const QStringList expected = AlertFixture::expectedLines();
        QCOMPARE(QString::fromUtf8(readBytes(out)), expected.join('\n') + '\n');
        const Run listed = ctl({ "archive", "alerts" }, dir.path());
        QCOMPARE(listed.code, 10);
        QCOMPARE(listed.out, expected.join('\n') + '\n');

        // The same register again: nothing new, and the command is not run.
        QVERIFY(QFile::remove(out));
        QCOMPARE(ctl(import, dir.path()).code, 0);
        QVERIFY(!QFile::exists(out));

        const QStringList march7 { "archive", "alerts", "--from", "2026-03-07", "--to",
            "2026-03-07" };
        QCOMPARE(ctl(march7, dir.path()).out.count('\n'), 2);
        QCOMPARE(ctl(march7 + QStringList { "--acknowledge" }, dir.path()).code, 0);
        QCOMPARE(ctl(march7, dir.path()).code, 0);
        QCOMPARE(ctl(march7, dir.path()).out, QString());
        QCOMPARE(ctl(march7 + QStringList { "--all" }, dir.path()).out.count('\n'), 2);
        const Run rest = ctl({ "archive", "alerts", "--recheck" }, dir.path());
        QCOMPARE(rest.code, 10);
        QCOMPARE(rest.out.count('\n'), 6);
        QVERIFY2(rest.err.contains("0 new alerts"), qPrintable(rest.err));

        // A command that fails is said and fails nothing.
        QVERIFY(writeBytes(
            dir.filePath("Archive.ini"), "[General]\nAlertCommand=/nonexistent/mailer --to ops\n"));
        QVERIFY(writeBytes(dir.filePath("other.bin"),
            ArchiveFixtures::frame(AlertFixture::callAt(2, "899000111", 3, 3, 15, 0))));
        const Run failing = ctl({ "archive", "import", dir.filePath("other.bin"), "--year", "2026",
                                    "--device", "Other" },
            dir.path());
        QCOMPARE(failing.code, 0);
        QVERIFY2(failing.err.contains("The alert command (AlertCommand) failed: "
                                      "/nonexistent/mailer could not be started"),
            qPrintable(failing.err));
    }

    // With nothing to change, retention says whether a policy is set.
    void retentionWithoutCalls()
    {
        QTemporaryDir dir;
        {
            CallArchive archive;
            QVERIFY(archive.open(dir.filePath(CallArchive::fileName())));
        }
        Run r = ctl({ "archive", "retention" }, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("has no retention policy"), qPrintable(r.out));
        QCOMPARE(ctl({ "archive", "policy", "--full-months", "6" }, dir.path()).code, 0);
        r = ctl({ "archive", "retention" }, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("holds no calls the retention policy reaches"), qPrintable(r.out));
    }

    // The policy printed and set; retention says what it would change, changes
    // nothing until --apply, and then has nothing left to do.
    void retentionPolicyCommands()
    {
        QTemporaryDir dir;
        // A call on the first of each of the last 30 months, for two devices.
        const QDate today = QDate::currentDate();
        QList<RetentionFixtures::FixtureCall> calls;
        for (int k = 30; k >= 1; --k) {
            const QDate month = today.addMonths(-k);
            calls.append({ QDate(month.year(), month.month(), 1), 1, "0612345678" });
        }
        qint64 reduced = 0, masked = 0;
        for (const auto &c : calls)
            c.day < today.addMonths(-12) ? ++reduced : c.day < today.addMonths(-6) ? ++masked : 0;
        const QString file = dir.filePath(CallArchive::fileName());
        // Read only: an opening that may write applies the policy.
        const auto callsIn = [&file] {
            CallArchive::Options reading;
            reading.readOnly = true;
            CallArchive archive(reading);
            return archive.open(file) ? archive.callCount() : -1;
        };
        {
            CallArchive archive;
            QVERIFY(archive.open(file));
            for (const char *device : { "A", "Office" })
                QVERIFY(archive.addRegister(RetentionFixtures::batchOf(device, calls)).complete);
        }
        Run r = ctl({ "archive", "policy" }, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("has no retention policy"), qPrintable(r.out));

        // A policy that would mask or delete calls at once says so and waits
        // for --yes; a device the archive does not have is refused.
        r = ctl({ "archive", "policy", "--full-months", "6", "--masked-months", "12" }, dir.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.out.contains(QStringLiteral("A: %1 calls to mask (last 3 digits), %2 calls to "
                                               "delete")
                                    .arg(masked)
                                    .arg(reduced)),
            qPrintable(r.out));
        QVERIFY2(
            r.err.contains("--yes") && r.err.contains("nothing was stored"), qPrintable(r.err));
        r = ctl({ "archive", "policy", "--device", "Ofice", "--full-months", "3", "--yes" },
            dir.path());
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("no device \"Ofice\" (its devices: A, Office)"), qPrintable(r.err));
        r = ctl({ "archive", "policy" }, dir.path());
        QVERIFY2(r.out.contains("has no retention policy"), qPrintable(r.out));
        {
            CallArchive archive;
            QVERIFY(archive.open(file));
            QCOMPARE(archive.devices(), (QStringList { "A", "Office" }));
        }

        r = ctl({ "archive", "policy", "--full-months", "6", "--masked-months", "12", "--yes" },
            dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("the whole archive: calls whole for 6 months, then masked (the "
                                "last 3 digits deleted); only their counts per day after 12 "
                                "months"),
            qPrintable(r.out));
        r = ctl({ "archive", "policy", "--device", "Office", "--full-months", "3",
                    "--masked-months", "never", "--mask-digits", "4", "--yes" },
            dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("device \"Office\": calls whole for 3 months, then masked (the "
                                "last 4 digits deleted); never deleted"),
            qPrintable(r.out));
        QCOMPARE(callsIn(), qint64(60)); // set, not yet applied

        struct Bad {
            QStringList args;
            const char *said;
        };
        const Bad bad[] = {
            { { "archive", "policy", "--masked-months", "3" }, "before they are masked" },
            { { "archive", "policy", "--mask-digits", "5" }, "3 or 4" },
            { { "archive", "policy", "--full-months", "soon" }, "or never" },
            { { "archive", "retention", "--full-months", "3" }, "archive policy sets it" },
            { { "archive", "policy", "--apply" }, "--apply" },
        };
        for (const Bad &b : bad) {
            r = ctl(b.args, dir.path());
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains(QLatin1String(b.said)), qPrintable(r.err));
        }

        qint64 maskedOffice = 0;
        for (const auto &c : calls)
            maskedOffice += c.day < today.addMonths(-3);
        r = ctl({ "archive", "retention" }, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("A: %1 calls to mask (last 3 digits), %2 calls to "
                                               "delete")
                                    .arg(masked)
                                    .arg(reduced)),
            qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Office: %1 calls to mask (last 4 digits), 0 calls")
                                    .arg(maskedOffice)),
            qPrintable(r.out));
        QVERIFY(r.err.contains("Nothing was changed"));
        QCOMPARE(callsIn(), qint64(60));

        r = ctl({ "archive", "retention", "--apply" }, dir.path());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("A: %1 calls masked (last 3 digits), %2 calls "
                                               "deleted")
                                    .arg(masked)
                                    .arg(reduced)),
            qPrintable(r.out));
        QCOMPARE(callsIn(), 60 - reduced);
        r = ctl({ "archive", "retention" }, dir.path());
        QVERIFY2(r.out.contains("A: 0 calls to mask (last 3 digits), 0 calls to delete"),
            qPrintable(r.out));
    }

    // --lang italiano: the policy, the retention run, its refusals and the
    // archive's own messages (the rules it refuses) all in Italian.
    void messagesInTheLanguageChosen()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Languages"));
        QVERIFY(QFile::copy(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"),
            dir.filePath("Languages/Italiano.lan")));
        const auto italian = [&](QStringList args) {
            return ctl(QStringList { "--lang", "italiano" } + args, dir.path());
        };
        {
            CallArchive archive;
            QVERIFY(archive.open(dir.filePath(CallArchive::fileName())));
            const QDate month = QDate::currentDate().addMonths(-9);
            QVERIFY(archive
                        .addRegister(RetentionFixtures::batchOf(
                            "A", { { QDate(month.year(), month.month(), 1), 1, "0612345678" } }))
                        .complete);
        }
        Run r = italian({ "archive", "policy", "--full-months", "6", "--masked-months", "12" });
        QCOMPARE(r.code, 2);
        QCOMPARE(r.out.trimmed(),
            QStringLiteral("A: 1 chiamate da mascherare (ultime 3 cifre), 0 chiamate da "
                           "cancellare (conservati i conteggi giornalieri)"));
        QVERIFY2(r.err.contains("non è stato salvato nulla"), qPrintable(r.err));
        r = italian(
            { "archive", "policy", "--full-months", "6", "--masked-months", "12", "--yes" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(),
            QStringLiteral("l'intero archivio: chiamate intere per 6 mesi, poi mascherate "
                           "(cancellate le ultime 3 cifre); solo i conteggi giornalieri dopo 12 "
                           "mesi"));
        QVERIFY2(r.err.contains("archive retention mostra che cosa cambierà"), qPrintable(r.err));
        // The refusal comes from the policy itself.
        r = italian({ "archive", "policy", "--full-months", "12", "--masked-months", "6" });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("archive policy: le chiamate non possono essere ridotte a "
                                "conteggi prima di essere mascherate"),
            qPrintable(r.err));
        r = italian({ "archive", "retention" });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(),
            QStringLiteral("A: 1 chiamate da mascherare (ultime 3 cifre), 0 chiamate da "
                           "cancellare (conservati i conteggi giornalieri)"));
        QVERIFY2(r.err.contains("Non è stato cambiato nulla"), qPrintable(r.err));

        // The rule errors come from the archive, through the texts it was given.
        const QString rules = dir.filePath("rules.txt");
        QVERIFY(writeBytes(rules, "burst calls=0\nfrobnicate\n"));
        r = italian({ "archive", "rules", "--set", rules });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("Queste righe non sono regole di avviso: riga 1: calls=0: un "
                                "numero di chiamate; riga 2: \"frobnicate\" non è un tipo di "
                                "regola"),
            qPrintable(r.err));
        QVERIFY2(r.err.contains("le regole sono rimaste invariate"), qPrintable(r.err));
    }

    // An empty rules file is no rule at all; one with a NUL byte is no text,
    // named whole.
    void rulesFilesOfNoRules()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("rules.sqlite");
        QVERIFY(writeBytes(dir.filePath("empty.txt"), QByteArray()));
        Run r
            = ctl({ "archive", "rules", "--set", dir.filePath("empty.txt"), "--archive", archive });
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = ctl({ "archive", "rules", "--archive", archive });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QString());
        const QString nul = dir.filePath("nul\x01after.txt").replace(QChar(1), QLatin1Char('-'));
        QVERIFY(writeBytes(nul, QByteArray("burst calls=5\0minutes=3\n", 25)));
        r = ctl({ "archive", "rules", "--set", nul, "--archive", archive });
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(nul)) && r.err.contains("NUL"),
            qPrintable(r.err));
    }

    // Every user's names with their days: printed as CSV and taken from a
    // file in place of the archive's; a wrong line, named by its number, or a
    // device the archive lacks changes nothing.
    void namesFromTheCommandLine()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("names.sqlite");
        {
            CallArchive a;
            QVERIFY(a.open(archive));
            QVERIFY(a.setEntryNames("Office", { "Tutti" }));
        }
        const QByteArray names = "device,user,from,name\r\n"
                                 "Office,0,,Tutti\r\n"
                                 "Office,3,2024-03-01,Anna Rossi\r\n"
                                 "Office,3,2025-09-15,\"Bianchi, Luca\"\r\n";
        const QString file = dir.filePath("names.csv");
        QVERIFY(writeBytes(file, names));
        Run r = ctl({ "archive", "names", "--set", file, "--archive", archive });
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = ctl({ "archive", "names", "--archive", archive });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.toUtf8(), QByteArray(names).replace("\r\n", "\n"));

        const struct {
            const char *lines;
            const char *why;
        } wrong[] = {
            { "device,user,from,name\nOffice,3,2025-02-30,Anna\n", "line 2 " },
            { "device,user,from,name\nOffice,1,,A\n\nOffice,1,,B\n", "line 4 " },
            { "device,user,when,name\n", "line 1 " },
            { "device,user,from,name\nOffice,255,,A\n", "line 2 " },
            { "device,user,from,name\nOffice,1,,A\nNowhere,1,,A\n", "line 3 " },
        };
        for (const auto &w : wrong) {
            QVERIFY(writeBytes(file, w.lines));
            r = ctl({ "archive", "names", "--set", file, "--archive", archive });
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains(QLatin1String(w.why)), qPrintable(r.err));
        }
        r = ctl({ "archive", "names", "--archive", archive });
        QCOMPARE(r.out.toUtf8(), QByteArray(names).replace("\r\n", "\n"));
    }

    void helpDocumentsTheArchive()
    {
        QProcess p;
        p.start(QStringLiteral(VOCARD_CTL_PROGRAM), { "--help" });
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *word :
            { "archive import PATH... | export OUT.csv", "--archive FILE", "--device NAME",
                "--from DATE", "--to DATE", "--user N", "\n  9  the call archive" })
            QVERIFY2(out.contains(QLatin1String(word)), word);

        // A command's --help: that command, each action of it, the common options
        // and the exit codes; no other command.
        p.start(QStringLiteral(VOCARD_CTL_PROGRAM), { "archive", "--help" });
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString archive = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *word : { "\n      archive import PATH... [--year YEAR]\n",
                 "\n      archive remove-batch ID\n", "\n      archive retention [--apply]\n",
                 "--full-months F", "--port PORT", "\n  11  archive audit --verify" })
            QVERIFY2(archive.contains(QLatin1String(word)), word);
        QVERIFY(!archive.contains(QLatin1String("upload RIGHTS.tel")));

        // An action's --help: that action alone, with its own options.
        p.start(QStringLiteral(VOCARD_CTL_PROGRAM), { "archive", "copy", "--help" });
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString copy = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *word : { "\n      archive copy --source A --target B\n",
                 "\n          --source A\n", "\n          --target B\n", "--port PORT" })
            QVERIFY2(copy.contains(QLatin1String(word)), word);
        for (const char *word : { "archive import DUMP.bin --year", "--year YEAR", "--from DATE" })
            QVERIFY2(!copy.contains(QLatin1String(word)), word);
    }

    // An unknown action is bad arguments, in the operator's language, naming
    // the actions there are; nothing is opened or written.
    void unknownActionIsRefused()
    {
        for (const QStringList &args :
            { QStringList { "archive", "sort" }, QStringList { "archive", path("calls.csv") } }) {
            const Run r = ctl(args);
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains("its commands are import, export, report, copy,"),
                qPrintable(r.err));
            QVERIFY(!QFileInfo::exists(path("calls.csv")));
        }
    }

    // Output that cannot be written is no success; an empty period is a mistake.
    void outputErrorsAndBackwardPeriods()
    {
        if (nodeType(QStringLiteral("/dev/full")) == QLatin1String("char")) {
            QProcess p;
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
            p.start(QStringLiteral(VOCARD_CTL_PROGRAM), { "--help" });
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 6);
            QVERIFY(
                p.readAllStandardError().contains("standard output cannot be written (no room"));
        }
        for (const char *action : { "export", "report" }) {
            const Run r = ctl({ "archive", action, path("back.out"), "--from", "2023-02-01", "--to",
                "2023-01-31" });
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains("--from comes after --to"), qPrintable(r.err));
        }
    }

    void importAndExport()
    {
        QVERIFY(writeBytes(path("one.bin"), dumpOf(0, 5)));
        QByteArray two = dumpOf(0, 11);
        two[17 * 6 + 3]
            = char(two[17 * 6 + 3] ^ 0x40); // one frame (of more than ten) fails its check
        QVERIFY(writeBytes(path("two.bin"), two));

        Run r = ctl({ "archive", "import", path("one.bin"), "--year", "2023" });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("5 new calls added"), qPrintable(r.err));
        // The default archive sits beside the settings.
        QVERIFY(QFile::exists(path(CallArchive::fileName())));

        r = ctl({ "archive", "import", path("two.bin"), "--year", "2023" });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("1 skipped for a wrong check byte"), qPrintable(r.err));
        QVERIFY2(r.err.contains("5 already in the archive, 5 new calls added"), qPrintable(r.err));

        r = ctl({ "archive", "import", path("one.bin"), "--year", "2023", "--device", "Sede 2" });
        QVERIFY2(r.err.contains("5 new calls added"), qPrintable(r.err));

        // The window's columns, the numbers masked unless asked for whole.
        const QByteArray header("\xEF\xBB\xBF"
                                "Device,Date,Time,User,Name,Number,Category\r\n");
        const QStringList userTwo { "archive", "export", path("out.csv"), "--device", "Vocard",
            "--user", "2" };
        QCOMPARE(ctl(userTwo).code, 0);
        QCOMPARE(readBytes(path("out.csv")),
            header
                + QByteArray("Vocard,2023-01-01,10:01,2,User 2,0xxx,International\r\n"
                             "Vocard,2023-01-01,10:09,2,User 2,0xxx,International\r\n"));
        QCOMPARE(ctl(userTwo + QStringList { "--full-numbers" }).code, 0);
        QCOMPARE(readBytes(path("out.csv")),
            header
                + QByteArray("Vocard,2023-01-01,10:01,2,User 2,0001,International\r\n"
                             "Vocard,2023-01-01,10:09,2,User 2,0009,International\r\n"));
        r = ctl(
            { "archive", "export", path("all.csv"), "--from", "2023-01-01", "--to", "2023-01-01" });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("15 calls exported"), qPrintable(r.err));

        QCOMPARE(ctl({ "archive", "import", path("one.bin"), "--year", "23" }).code, 2);
        QCOMPARE(ctl({ "archive", "export", path("x.csv"), "--from", "2023-13-01" }).code, 2);
        r = ctl({ "archive", "export", path("no/such/out.csv") });
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains("out.csv"), qPrintable(r.err));
        QCOMPARE(ctl({ "archive", "import", path("none.bin"), "--year", "2023" }).code, 6);
    }

    // A folder of old downloads: a dump with its export, later dumps of the same
    // register and a file that is neither; the table says what each gave.
    void importFolderOfOldDownloads()
    {
        QDir().mkpath(path("old"));
        const auto write = [](const QString &file, const QByteArray &bytes, int day) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush()
                && f.setFileTime(QDateTime(QDate(2023, 2, day), QTime(18, 0)),
                    QFileDevice::FileModificationTime);
        };
        QByteArray exported = "Utente\tCifre\tGiorno\tMese\tOra\tMinuto\tNumero chiamato\r\n\r\n";
        qint16 anno = 2023;
        RecordDecoder decoder(anno);
        const QByteArray first = dumpOf(0, 5);
        for (int i = 0; i < 5; ++i)
            exported += decoder.decode(first.mid(i * 17, 17))->toLatin1() + "\r\n";
        QVERIFY(write(path("old/a.bin"), first, 1));
        QVERIFY(write(path("old/a.txt"), exported, 1));
        QVERIFY(write(path("old/b.bin"), dumpOf(0, 8), 8));
        QVERIFY(write(path("old/c.bin"), dumpOf(0, 10), 15));
        QVERIFY(write(path("old/readme.txt"), "Downloads of 2023\r\n", 20));
        const QString archive = path("old.sqlite");
        Run r = ctl({ "archive", "import", path("old"), "--archive", archive, "--lang",
            QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan") });
        QCOMPARE(r.code, 6); // readme.txt
        QVERIFY2(r.err.contains("[4 di 4] " + QDir::toNativeSeparators(path("old/readme.txt"))),
            qPrintable(r.err));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        QVERIFY2(lines.at(0).startsWith("Nome del file  "), qPrintable(lines.at(0)));
        const QRegularExpression row("^(\\S+)\\s+(.+?)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*(.*)$");
        QStringList got;
        for (int i = 1; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = row.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            got << QFileInfo(m.captured(1)).fileName() + ' ' + m.captured(3) + ' ' + m.captured(4)
                    + ' ' + m.captured(6);
        }
        QCOMPARE(got,
            (QStringList { "a.bin 5 0 2023", "a.txt 0 0 ", "b.bin 3 5 2023", "c.bin 2 8 2023",
                "readme.txt 0 0 non archiviato" }));
        // Again, and its files named backwards: nothing new, and every file
        // whole; the export is known by the titles of the program's languages.
        QDir().mkpath(path("Languages"));
        QFile::copy(
            QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"), path("Languages/Italiano.lan"));
        r = ctl({ "archive", "import", path("old/c.bin"), path("old/b.bin"), path("old/a.txt"),
            path("old/a.bin"), "--archive", archive });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("10 already in the archive, 0 new calls added"), qPrintable(r.err));
    }

    // --year is checked as a download's year is: calls after today move it back,
    // and a year outside 1980..2100 is refused.
    void importYearKeepsCallsBeforeToday()
    {
        const int y = QDate::currentDate().year();
        QVERIFY(
            writeBytes(path("turn.bin"), frame(call(1, 11, 1, 2, y)) + frame(call(2, 1, 2, 2, y))));
        const Run r = ctl({ "archive", "import", path("turn.bin"), "--year", QString::number(y),
            "--archive", path("turn.sqlite") });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains(QStringLiteral(
                     "Year of the first call taken as %1, so that no call falls after today")
                                    .arg(y - 1)),
            qPrintable(r.err));
        CallArchive archive;
        QVERIFY(archive.open(path("turn.sqlite")));
        QList<QDate> days;
        QVERIFY(archive.forEachCall(
            [&](const ArchivedCall &c) { return days << c.calledAt.date(), true; }));
        QCOMPARE(days, (QList<QDate> { QDate(y - 1, 11, 2), QDate(y, 1, 2) }));

        for (const char *year : { "1979", "2101" })
            QCOMPARE(ctl({ "archive", "import", path("turn.bin"), "--year", year }).code, 2);
    }

    // Without --archive and --device, the archive and device the window keeps in
    // Archive.ini, so a scheduled run files its calls where the window shows them.
    void windowArchiveSettingsAreTheDefaults()
    {
        QVERIFY(writeBytes(path("three.bin"), dumpOf(0, 3)));
        QVERIFY(writeBytes(path("Archive.ini"),
            "[General]\r\ndevice=Filiale Nord\r\nlocation=" + path("branch.sqlite").toUtf8()
                + "\r\n"));
        Run r = ctl({ "archive", "import", path("three.bin"), "--year", "2023" });
        QFile::remove(path("Archive.ini"));
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("3 new calls added"), qPrintable(r.err));
        r = ctl({ "archive", "export", path("branch.csv"), "--archive", path("branch.sqlite"),
            "--device", "Filiale Nord" });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("3 calls exported"), qPrintable(r.err));
    }

    // Every export and report leaves its line in the access log first, with
    // its filter and masking; archive audit writes the lines of a period.
    void accessLogOfExports()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath("audit.sqlite");
        QVERIFY(writeBytes(dir.filePath("a.bin"), dumpOf(0, 20)));
        QCOMPARE(ctl({ "archive", "import", dir.filePath("a.bin"), "--year", "2024", "--archive",
                         archive })
                     .code,
            0);
        const QString csv = dir.filePath("calls.csv");
        QCOMPARE(ctl({ "archive", "export", csv, "--archive", archive, "--from", "2024-01-01",
                         "--to", "2024-06-30", "--user", "3" })
                     .code,
            0);
        const QString pdf = dir.filePath("r.pdf");
        QCOMPARE(ctl({ "archive", "report", pdf, "--archive", archive, "--full-numbers" }).code, 0);

        const QString audit = dir.filePath("audit.csv");
        Run r = ctl({ "archive", "audit", audit, "--archive", archive });
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains("2 lines"), qPrintable(r.err));
        const QStringList lines
            = QString::fromUtf8(readBytes(audit).mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(
            lines[0], QStringLiteral("Time (UTC),User,Host,Program,Action,Details,Server login"));
        // The action and the details as the reader reads them, in the language
        // of vocardctl.
        QVERIFY2(lines[1].contains(QStringLiteral(",vocardctl,CSV export,period 2024-01-01 00:00 "
                                                  "to 2024-06-30 23:59; user 3; masked; to ")
                     + QDir::toNativeSeparators(csv)),
            qPrintable(lines[1]));
        QVERIFY2(lines[2].contains(",PDF report,period start to end; full numbers; to "),
            qPrintable(lines[2]));
        QCOMPARE(ctl({ "archive", "audit", audit, "--archive", archive, "--lang",
                         QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan") })
                     .code,
            0);
        const QStringList italian
            = QString::fromUtf8(readBytes(audit).mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(italian.size(), 4);
        QVERIFY2(italian[0].startsWith(QStringLiteral("Ora (UTC),Utente,Postazione,")),
            qPrintable(italian[0]));
        QVERIFY2(italian[1].contains(
                     QStringLiteral(",vocardctl,Esportazione CSV,periodo da 2024-01-01 00:00 a "
                                    "2024-06-30 23:59; utente 3; numeri mascherati; in ")),
            qPrintable(italian[1]));

        // A period: the day after today holds nothing yet; the export of the
        // log is itself noted.
        const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        r = ctl({ "archive", "audit", audit, "--archive", archive, "--from", tomorrow });
        QCOMPARE(r.code, 0);
        QCOMPARE(QString::fromUtf8(readBytes(audit).mid(3)).count("\r\n"), 1);
        r = ctl({ "archive", "audit", audit, "--archive", archive, "--to", tomorrow });
        QVERIFY(QString::fromUtf8(readBytes(audit)).contains(",Access log exported,period "));

        // Whole numbers on the standard output, and a copy of every call,
        // write their line first.
        r = ctl({ "archive", "alerts", "--all", "--full-numbers", "--archive", archive });
        QVERIFY2(r.code == 0 || r.code == 10, qPrintable(r.err));
        const QString copy = dir.filePath("copy.sqlite");
        r = ctl({ "archive", "copy", "--from", archive, "--to", copy });
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = ctl({ "archive", "audit", audit, "--archive", archive });
        const QString log = QString::fromUtf8(readBytes(audit));
        QVERIFY2(log.contains(",Full numbers shown,alerts; period start to end; full numbers; "
                              "every alert"),
            qPrintable(log));
        QVERIFY2(
            log.contains(",Archive copied,to " + QDir::toNativeSeparators(copy)), qPrintable(log));

        // The log checked line after line: whole, then with a line changed
        // behind the triggers' back (exit 11, the line named).
        r = ctl({ "archive", "audit", "--verify", "--archive", archive });
        QVERIFY2(r.code == 0 && r.out.contains("none was changed, removed or put in"),
            qPrintable(r.out + r.err));
        {
            CallArchive a;
            QVERIFY(a.open(archive));
            QSqlQuery q(a.database());
            QVERIFY(q.exec("DROP TRIGGER access_log_no_update"));
            QVERIFY(q.exec("UPDATE access_log SET os_user = 'someone else' WHERE id = 2"));
        }
        r = ctl({ "archive", "audit", "--verify", "--archive", archive });
        QCOMPARE(r.code, 11);
        QVERIFY2(r.err.contains("line 2 ("), qPrintable(r.err));

        // Roles belong to a server; a file has none.
        r = ctl({ "archive", "roles", "--print-sql", "--archive", archive });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("PostgreSQL"), qPrintable(r.err));
        QCOMPARE(ctl({ "archive", "roles", "--archive", archive }).code, 2);
    }

    void archiveFailures()
    {
        QVERIFY(writeBytes(path("one.bin"), dumpOf(0, 3)));
        QVERIFY(writeBytes(path("bad.sqlite"), QByteArray(8192, 'x')));
        Run r = ctl({ "archive", "import", path("one.bin"), "--year", "2023", "--archive",
            path("bad.sqlite") });
        QCOMPARE(r.code, 9);
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(path("bad.sqlite"))), qPrintable(r.err));
        r = ctl({ "archive", "export", path("x.csv"), "--archive", path("missing.sqlite") });
        QCOMPARE(r.code, 9);
        QVERIFY(!QFile::exists(path("x.csv")));
        // A password in a server address is never shown, whatever goes wrong.
        for (const QString &server : { QStringLiteral("postgresql://clerk:s3cr%40t@127.0.0.1:1/"
                                                      "calls?connect_timeout=2"),
                 QStringLiteral("postgresql://127.0.0.1:1/calls?password=s3cr%40t&"
                                "connect_timeout=2") }) {
            r = ctl(
                { "archive", "import", path("one.bin"), "--year", "2023", "--archive", server });
            QCOMPARE(r.code, 9);
            QVERIFY2(r.err.contains("127.0.0.1"), qPrintable(r.err));
            QVERIFY2(!r.err.contains("s3cr"), qPrintable(r.err));
        }
    }

    // A device or a pipe given as the output is written in place, never
    // renamed over; a folder is refused; a full disk is said as such.
    void outputsThatAreNoFiles()
    {
        const QString archive = path("outputs.sqlite");
        QVERIFY(writeBytes(path("o.bin"), dumpOf(0, 3000)));
        QCOMPARE(ctl({ "archive", "import", path("o.bin"), "--year", "2023", "--archive", archive })
                     .code,
            0);
        for (const char *action : { "export", "report" }) {
            const QString pipe = path(QStringLiteral("pipe-%1").arg(action));
            QVERIFY(makeFifo(pipe));
            FifoReader reader(pipe);
            const Run r = ctl({ "archive", action, pipe, "--archive", archive });
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QVERIFY(reader.finish().startsWith(qstrcmp(action, "export") == 0
                    ? QByteArray("\xEF\xBB\xBF"
                                 "Device,Date")
                    : QByteArray("%PDF")));
            QCOMPARE(nodeType(pipe), QStringLiteral("fifo"));

            QVERIFY(QDir().mkdir(path(QStringLiteral("folder-%1").arg(action))));
            Run refused = ctl({ "archive", action, path(QStringLiteral("folder-%1").arg(action)),
                "--archive", archive });
            QCOMPARE(refused.code, 6);
            QVERIFY2(refused.err.contains("is a folder"), qPrintable(refused.err));

            if (nodeType(QStringLiteral("/dev/full")) == QLatin1String("char")) {
                const Run full = ctl({ "archive", action, "/dev/full", "--archive", archive });
                QCOMPARE(full.code, 6);
                QVERIFY2(full.err.contains("no room left on /dev/full"), qPrintable(full.err));
                QCOMPARE(nodeType(QStringLiteral("/dev/full")), QStringLiteral("char"));
            }

            // A disk that fills up under the temporary file.
            const QString small = path(QStringLiteral("small-%1").arg(action));
            QVERIFY(QDir().mkdir(small));
            const std::optional<Run> onFull
                = ctlMounted(QStringLiteral("mount -t tmpfs -o size=12k tmpfs '%1'").arg(small),
                    { "archive", action, small + "/out", "--archive", archive });
            if (!onFull)
                continue; // no namespaces here: the device above stood in
            QCOMPARE(onFull->code, 6);
            QVERIFY2(onFull->err.contains("no room left on " + small), qPrintable(onFull->err));
            QVERIFY2(!onFull->err.contains("canceled"), qPrintable(onFull->err));
        }
    }

    // A password written in --archive is warned about, naming the safer
    // places; a location libpq would not take as written is refused up front.
    void serverLocationsOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("warned");
        QTest::newRow("in the address") << "postgresql://clerk:s3cr%40t@127.0.0.1:1/calls" << true;
        QTest::newRow("as an option") << "postgresql://127.0.0.1:1/calls?password=s3cr%40t" << true;
        QTest::newRow("keyword string") << "service=nowhere password=s3cr%40t" << true;
        QTest::newRow("none") << "postgresql://clerk@127.0.0.1:1/calls" << false;
        QTest::newRow("service") << "service=nowhere" << false;
    }
    void serverLocationsOnTheCommandLine()
    {
        QFETCH(QString, location);
        QFETCH(bool, warned);
        qputenv("PGCONNECT_TIMEOUT", "2");
        const Run r = ctl({ "archive", "export", path("pw.csv"), "--archive", location });
        QCOMPARE(r.code, 9); // nothing listens there
        QVERIFY2(!r.err.contains("s3cr"), qPrintable(r.err));
        for (const char *safer : { "service file", "~/.pgpass", "PGPASSWORD" })
            QCOMPARE(r.err.contains(QLatin1String(safer)), warned);
    }

    void badServerLocationsRefused()
    {
        for (const char *location : { "postgresql://127.0.0.1:99999/calls",
                 "postgresql://127.0.0.1/calls?options=-c%20a%3Db%3Bc" }) {
            const Run r = ctl({ "archive", "export", path("bad.csv"), "--archive", location });
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains("--archive: "), qPrintable(r.err));
        }
        // The copy's two locations are command-line locations too.
        Run r = ctl({ "archive", "copy", "--from", path("none.sqlite"), "--to",
            "postgresql://127.0.0.1:99999/calls" });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--to: the port 99999"), qPrintable(r.err));
        r = ctl({ "archive", "copy", "--from", path("none.sqlite"), "--to",
            "postgresql://clerk:s3cr%40t@127.0.0.1:1/calls" });
        QCOMPARE(r.code, 9);
        QCOMPARE(r.err.count("a password given in --to"), 1);
        QVERIFY(!r.err.contains("s3cr"));
    }

    // An archive on a read-only disk, or in a folder the user may not write,
    // has no access log to note an export in: nothing is exported, and the
    // archive is left unchanged.
    void readOnlyArchive()
    {
        QTemporaryDir folder;
        const QString archive = folder.filePath("ro.sqlite");
        QVERIFY(writeBytes(path("ro.bin"), dumpOf(0, 40)));
        QCOMPARE(
            ctl({ "archive", "import", path("ro.bin"), "--year", "2023", "--archive", archive })
                .code,
            0);
        const QByteArray before = readBytes(archive);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        const QString readOnly = QStringLiteral("mount --bind -o ro '%1' '%1'").arg(folder.path());
        // Masked numbers go ahead without their log line, saying so; whole
        // numbers, and a copy of them, are refused.
        for (const char *action : { "export", "report" }) {
            for (const bool full : { false, true }) {
                const QString out = path(
                    QStringLiteral("ro-%1-%2.out").arg(action).arg(full ? "full" : "masked"));
                QStringList args { "archive", action, out, "--archive", archive };
                if (full)
                    args << "--full-numbers";
                const std::optional<Run> r = ctlMounted(readOnly, args);
                if (!r)
                    QSKIP("no mount namespace here; the window's test covers the choice");
                QVERIFY2(r->code == (full ? 9 : 0), qPrintable(r->err));
                QVERIFY2(r->err.contains(QLatin1String("access log")), qPrintable(r->err));
                QCOMPARE(QFileInfo::exists(out), !full);
            }
        }
        const std::optional<Run> alerts = ctlMounted(
            readOnly, { "archive", "alerts", "--all", "--full-numbers", "--archive", archive });
        QVERIFY(alerts);
        QVERIFY2(alerts->code == 9 && alerts->err.contains("access log"), qPrintable(alerts->err));
        const std::optional<Run> copy = ctlMounted(
            readOnly, { "archive", "copy", "--from", archive, "--to", path("ro-copy.sqlite") });
        QVERIFY(copy);
        QVERIFY2(copy->code == 9 && copy->err.contains("access log"), qPrintable(copy->err));
        // Reads work.
        for (const char *read : { "batches", "rules" }) {
            const std::optional<Run> r
                = ctlMounted(readOnly, { "archive", read, "--archive", archive });
            QVERIFY(r);
            QVERIFY2(r->code == 0, qPrintable(r->err));
        }
        QCOMPARE(readBytes(archive), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), files);
    }

    // A file that cannot be a dump is refused before the archive is touched;
    // an import that was a mistake is listed and taken out again, on the
    // operator's word only.
    void wrongFilesAndMistakenImports()
    {
        const QString archive = path("batches.sqlite");
        QByteArray noise(17 * 300, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QVERIFY(writeBytes(path("noise.bin"), noise));
        Run r = ctl(
            { "archive", "import", path("noise.bin"), "--year", "2023", "--archive", archive });
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(path("noise.bin")))
                && r.err.contains("not a register dump"),
            qPrintable(r.err));
        QVERIFY(!QFile::exists(archive));
        // Nothing to import, or what is no file at all (read without end).
        QVERIFY(writeBytes(path("empty.bin"), QByteArray()));
        for (const QString &what :
            { path("empty.bin"), QStringLiteral("/dev/null"), QStringLiteral("/dev/zero") }) {
            r = ctl({ "archive", "import", what, "--year", "2023", "--archive", archive });
            QCOMPARE(r.code, 6);
            QVERIFY2(r.err.contains(QDir::toNativeSeparators(QFileInfo(what).filePath())),
                qPrintable(r.err));
            QVERIFY(!QFile::exists(archive));
        }

        QVERIFY(writeBytes(path("mistake.bin"), dumpOf(0, 6)));
        r = ctl({ "archive", "import", path("mistake.bin"), "--year", "2023", "--archive", archive,
            "--device", "Nord" });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("batch 1"), qPrintable(r.err));
        r = ctl({ "archive", "batches", "--archive", archive });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("\tNord\timport\t6\t0\t")
                     + QDir::toNativeSeparators(path("mistake.bin"))),
            qPrintable(r.out));

        r = ctl({ "archive", "remove-batch", "1", "--archive", archive });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--yes") && r.err.contains("6 calls"), qPrintable(r.err));
        QCOMPARE(ctl({ "archive", "remove-batch", "7", "--yes", "--archive", archive }).code, 2);
        QCOMPARE(ctl({ "archive", "remove-batch", "x", "--yes", "--archive", archive }).code, 2);
        {
            CallArchive a;
            QVERIFY(a.open(archive));
            QCOMPARE(a.callCount(), qint64(6));
        }
        r = ctl({ "archive", "remove-batch", "1", "--yes", "--archive", archive });
        QCOMPARE(r.code, 0);
        CallArchive a;
        QVERIFY(a.open(archive));
        QCOMPARE(a.callCount(), qint64(0));
        QVERIFY(a.batches()->isEmpty());
    }

    // What waits in the pending file is listed, and sent again or dropped one
    // batch at a time, on the operator's word only.
    void pendingBatches()
    {
        const QString away = QStringLiteral("postgresql://127.0.0.1:1/calls?connect_timeout=2");
        PendingArchive pending(away, path(PendingArchive::pendingFileName()));
        QVERIFY(pending.store(batchOf("Nord", dumpOf(0, 0) + call(1, 1, 1))).keptPending);
        const qint64 id = pending.list()->first().id;
        const QString n = QString::number(id);

        Run r = ctl({ "archive", "pending", "--archive", away });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(n
                     + "\twaiting\t1 records of device \"Nord\" for postgresql://"
                       "127.0.0.1:1/calls"),
            qPrintable(r.out));
        r = ctl({ "archive", "pending", "--drop", n, "--archive", away });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--yes"), qPrintable(r.err));
        r = ctl({ "archive", "pending", "--retry", n, "--yes", "--archive", away });
        QCOMPARE(r.code, 9); // still away: it waits on
        QCOMPARE(pending.list()->size(), 1);
        QCOMPARE(ctl({ "archive", "pending", "--drop", "99", "--yes" }).code, 6);
        r = ctl({ "archive", "pending", "--drop", n, "--yes", "--archive", away });
        QCOMPARE(r.code, 0);
        QVERIFY(pending.list()->isEmpty());
        r = ctl({ "archive", "pending" });
        QVERIFY2(r.out.contains("No records are kept back"), qPrintable(r.out));
    }

    // Names the archive cannot take are refused before anything is done, by
    // option and from Archive.ini alike, and never echoed raw.
    void namesTheArchiveCannotTake()
    {
        QVERIFY(writeBytes(path("names.bin"), dumpOf(0, 3)));
        Run r = ctl({ "archive", "import", path("names.bin"), "--year", "2023", "--device",
            QStringLiteral("Sede\x1b[2J\n2") });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("\\x1B"), qPrintable(r.err));
        QVERIFY(!r.err.contains(QLatin1Char('\x1b')));
        QVERIFY(writeBytes(path("Archive.ini"),
            "[General]\r\ndevice=" + QByteArray(250, 'n')
                + "\r\nlocation=" + path("names.sqlite").toUtf8() + "\r\n"));
        r = ctl({ "archive", "import", path("names.bin"), "--year", "2023" });
        QCOMPARE(r.code, 2);
        QVERIFY2(
            r.err.contains("Archive.ini") && r.err.contains("250 characters"), qPrintable(r.err));
        for (const char *command : { "download", "upload" }) {
            r = ctl({ command, path("names.txt") });
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains("Archive.ini"), qPrintable(r.err));
        }
        r = ctl({ "archive", "import", path("names.bin"), "--year", "2023", "--device", "Nord" });
        QFile::remove(path("Archive.ini"));
        QCOMPARE(r.code, 0);
    }

    // Copied twice, an archive adds its calls once; the second copy says so.
    void copyCommand()
    {
        QVERIFY(writeBytes(path("c.bin"), dumpOf(0, 7)));
        const QString a = path("copy-a.sqlite");
        QCOMPARE(ctl({ "archive", "import", path("c.bin"), "--year", "2023", "--archive", a,
                         "--device", "Nord" })
                     .code,
            0);
        Run r = ctl({ "archive", "copy", "--source", a, "--target", path("copy-b.sqlite") });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("7 records added (7 calls)"), qPrintable(r.err));
        QVERIFY2(!r.err.contains("warning"), qPrintable(r.err));
        // The old names still work, each said once to be going.
        r = ctl({ "archive", "copy", "--from", a, "--to", path("copy-b.sqlite") });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains("0 records added"), qPrintable(r.err));
        QCOMPARE(r.err.count("archive copy --from is now --source"), 1);
        QCOMPARE(r.err.count("archive copy --to is now --target"), 1);
        QCOMPARE(ctl({ "archive", "copy", "--from", a }).code, 2);
        QCOMPARE(ctl({ "archive", "copy", "--source", a }).code, 2);
        QCOMPARE(ctl({ "archive", "copy", "--from", a, "--to", a }).code, 2);
        QCOMPARE(ctl({ "archive", "copy", "--from", path("none.sqlite"), "--to", a }).code, 9);
    }

    // Two devices imported into one archive at once: each waits its turn, for
    // its calls and for its alerts, and both end with the alerts a lone
    // import raises; none is left due.
    void twoImportsAtOnceRaiseTheirAlerts()
    {
        QTemporaryDir dir;
        const QString together = dir.filePath("together.sqlite");
        const QString alone = dir.filePath("alone.sqlite");
        QVERIFY(writeBytes(dir.filePath("a.bin"), dumpOf(0, 20000)));
        QVERIFY(writeBytes(dir.filePath("b.bin"), dumpOf(20000, 20000)));
        QList<QProcess *> running;
        for (const char *device : { "A", "B" }) {
            auto *p = new QProcess(this);
            p->setProgram(QStringLiteral(VOCARD_CTL_PROGRAM));
            p->setArguments({ "archive", "import",
                dir.filePath(device == QLatin1String("A") ? "a.bin" : "b.bin"), "--year", "2023",
                "--device", device, "--archive", together, "--app-dir", dir.path() });
            p->start();
            running << p;
        }
        for (QProcess *p : running) {
            QVERIFY(p->waitForFinished(480000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            QVERIFY2(p->exitCode() == 0 && !err.contains("could not be applied"), qPrintable(err));
            delete p;
        }
        for (const char *device : { "A", "B" })
            QCOMPARE(ctl({ "archive", "import",
                             dir.filePath(device == QLatin1String("A") ? "a.bin" : "b.bin"),
                             "--year", "2023", "--device", device, "--archive", alone },
                         dir.path())
                         .code,
                0);
        const auto alertsPerDevice = [](const QString &location) {
            CallArchive archive;
            QStringList out;
            if (!archive.open(location))
                return out;
            QSqlQuery q(archive.database());
            q.exec("SELECT d.name, COUNT(*) FROM alerts a JOIN records r ON r.id = a.record_id "
                   "JOIN devices d ON d.id = r.device_id GROUP BY d.name ORDER BY d.name");
            while (q.next())
                out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
            q.exec("SELECT COUNT(*) FROM downloads WHERE alerts_due <> 0");
            out << QStringLiteral("due %1").arg(q.next() ? q.value(0).toInt() : -1);
            return out;
        };
        const QStringList expected = alertsPerDevice(alone);
        QCOMPARE(expected.size(), 3);
        QCOMPARE(expected.last(), QStringLiteral("due 0"));
        QCOMPARE(alertsPerDevice(together), expected);
    }

    // A process killed in the middle of a large import leaves the archive as
    // it was before: whole, and without any of the new records.
    void killedInMidImport()
    {
        const QString archivePath = path("killed.sqlite");
        QVERIFY(writeBytes(path("small.bin"), dumpOf(0, 10)));
        QVERIFY(writeBytes(path("large.bin"), dumpOf(0, 300000)));
        QCOMPARE(ctl({ "archive", "import", path("small.bin"), "--year", "2023", "--archive",
                         archivePath })
                     .code,
            0);

        QProcess p;
        p.setProgram(QStringLiteral(VOCARD_CTL_PROGRAM));
        p.setArguments({ "archive", "import", path("large.bin"), "--year", "2023", "--archive",
            archivePath, "--app-dir", m_dir.path() });
        QByteArray err;
        connect(
            &p, &QProcess::readyReadStandardError, this, [&] { err += p.readAllStandardError(); });
        p.start();
        // The line comes when the archive is open and the import begins.
        QTRY_VERIFY_WITH_TIMEOUT(err.contains("importing into"), 60000);
        p.kill();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!err.contains("Archived:"), err.constData());

        CallArchive archive;
        QVERIFY2(archive.open(archivePath), qPrintable(archive.lastError().message));
        QSqlQuery q(archive.database());
        QVERIFY(q.exec("PRAGMA integrity_check") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        QCOMPARE(archive.callCount(), qint64(10));
        archive.close();

        // Imported again, it goes in whole.
        const Run again = ctl(
            { "archive", "import", path("large.bin"), "--year", "2023", "--archive", archivePath });
        QCOMPARE(again.code, 0);
        QVERIFY2(again.err.contains("10 already in the archive, 299990 new calls"),
            qPrintable(again.err));
    }
};

QTEST_GUILESS_MAIN(TestArchiveCtl)
#include "tst_archive_ctl.moc"
