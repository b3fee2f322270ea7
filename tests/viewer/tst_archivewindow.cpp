/*
 * Drives the archive window as an operator would, on real archive files in temporary folders, and
 * checks what it shows, exports, logs and stores. Most tests build the window with makeWindow,
 * which pins its day to 20 March 2026 and routes its dialogs to one ScriptedDialogs, then call
 * settle before reading totals, since those are read off the window's thread. The tests share the
 * archive initTestCase fills in m_dir; those that change calls, names or categories make a folder
 * of their own with freshArchive. WriteLock plays another program writing, which holds back the
 * window's preparation of the archive.
 */
#include "../archive/alertfixture.h"
#include "archivefixture.h"
#include "viewer/viewerkeys.h"

#include "../archive/archivefixtures.h"
#include "archive/callkeys.h"
#include "lang/stringhe.h"
#include "support/files.h"
#include "support/scripteddialogs.h"
#include "viewer/archivepreparation.h"
#include "viewer/callreport.h"
#include "viewer/csvwriter.h"
#include "viewer/report/reportcharts.h"
#include "viewer/report/reportpainter.h"
#include "viewer/widgets/archivewindow.h"
#include "viewer/widgets/legacyimportdialog.h"
#include "viewer/widgets/retentiondialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

class TstArchiveWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One recorder serves the windows of all tests, so the shown list keeps growing and an unused
    // answer would go to a later dialog. Tests that look at fixed positions clear the list first
    // or compare with its earlier size.
    ScriptedDialogs m_dialogs;

    // Without arguments the window uses m_dir for its settings and its archive. A folder gives it
    // others, and an archive path separates the two, as for two PCs on one server. waitMs is how
    // long the preparation waits for a locked archive before it gives up. With the day pinned,
    // last month is February 2026 and this month is March.
    std::unique_ptr<ArchiveWindow> makeWindow(
        const QString &folder = {}, int waitMs = 10000, const QString &archive = {})
    {
        ArchiveWindow::Environment env;
        env.settingsFolder = folder.isEmpty() ? m_dir.path() : folder;
        env.archiveLocation = archive;
        env.dialogs = &m_dialogs;
        env.today = [] { return QDate(2026, 3, 20); };
        env.preparationWaitMs = waitMs;
        return std::make_unique<ArchiveWindow>(env);
    }

    // The office calls in an archive no viewer has prepared yet, in its own folder.
    static bool freshArchive(const QTemporaryDir &dir)
    {
        // The archive object is gone on return, so the window under test opens the file by itself.
        CallArchive archive;
        return archive.open(CallArchive::defaultLocation(dir.path()))
            && archiveCalls(archive, QStringLiteral("Office"), officeCalls());
    }

    // What the window shows: every row, the totals tables and the status's count.
    static QStringList shows(ArchiveWindow &w)
    {
        QStringList out;
        for (int r = 0; r < w.model().rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < w.model().columnCount(); ++c)
                cells << w.model().data(w.model().index(r, c)).toString();
            out << cells.join(QLatin1Char('|'));
        }
        // Each cell is written with its table, row and column, as in "1:7,1 9", so a value that
        // moved to another cell also makes two snapshots differ. A cell without an item counts as
        // empty text.
        for (int t = 0; t < 3; ++t)
            for (int r = 0; r < w.totalsTable(t)->rowCount(); ++r)
                for (int c = 0; c < w.totalsTable(t)->columnCount(); ++c)
                    out << QStringLiteral("%1:%2,%3 %4")
                               .arg(t)
                               .arg(r)
                               .arg(c)
                               .arg(w.totalsTable(t)->item(r, c)
                                       ? w.totalsTable(t)->item(r, c)->text()
                                       : "");
        // Two blanks part the count from any notice after it. Cutting there lets a snapshot taken
        // during the preparation equal one taken after it.
        out << w.statusLabel()->text().section(QStringLiteral("  "), 0, 0);
        return out;
    }

    // Waits for the reads the window does off its thread: the totals and the
    // alerts' counts.
    static void settle(ArchiveWindow &w) { QTRY_VERIFY(!w.readsPending()); }

    // Looks through a connection of its own, not the window's. The answer depends on the
    // categories passed in: an archive prepared for one table is not prepared for another.
    static bool isPrepared(const QString &folder, const CallCategories &categories)
    {
        CallArchive archive;
        return archive.open(CallArchive::defaultLocation(folder))
            && ArchivePreparation::isPrepared(archive.database(), archive.dialect(), categories);
    }

    // Holds the write lock of the archive in folder, as an import does.
    struct WriteLock {
        // The lock lasts as long as this connection and its transaction, so the archive is a
        // member and not a local of take().
        CallArchive archive;
        bool take(const QString &folder)
        {
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first
            // write, while other connections can still read.
            return archive.open(CallArchive::defaultLocation(folder))
                && QSqlQuery(archive.database()).exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
        // Rolling back frees the lock and leaves the archive as it was.
        void release() { QSqlQuery(archive.database()).exec(QStringLiteral("ROLLBACK")); }
    };

    // The rules the archive in folder keeps; none while it has never been given any.
    static std::optional<QList<CategoryRule>> archiveRules(const QString &folder)
    {
        // An archive that cannot be opened also gives no rules, so a comparison with an expected
        // list fails in both cases.
        CallArchive archive;
        if (!archive.open(CallArchive::defaultLocation(folder)))
            return std::nullopt;
        const auto table = archive.categoryTable();
        return table && table->kept ? std::optional(table->rules) : std::nullopt;
    }

    // Saves text as the categories through the window's editor.
    static void editCategories(ArchiveWindow &w, const QString &text)
    {
        // The editor is modal and the call below returns after it closes, so the answer has to be
        // queued beforehand. The timer fires inside the dialog's own event loop, when the dialog
        // is the active modal widget.
        QTimer::singleShot(0, [text] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("CategoriesText"))
                ->setPlainText(text);
            dialog->accept();
        });
        w.editCategories();
    }

    // Dumps of one register that grows by four calls a week, in folder, each
    // written on its day in March.
    static void weeklyDumps(const QString &folder, int user, int weeks)
    {
        QDir().mkpath(folder);
        // The records are kept from week to week, so file k holds 4 * (k + 1) calls, of which 4 *
        // k were in the file before it. With three weeks the files hold 4, 8 and 12 calls, and 12
        // different ones in all.
        QByteArray records;
        for (int k = 0; k < weeks; ++k) {
            // Both running values grow with 4 * k + c, so no two calls of a user are alike: user
            // 5, week 1, c 2 gives 506 and 7.
            for (int c = 0; c < 4; ++c)
                records
                    += ArchiveFixtures::call(user, 2, 100 * user + 4 * k + c, 1 + 4 * k + c, 2026);
            QByteArray dump;
            // A record is 16 bytes, and each is framed on its own.
            for (qsizetype i = 0; i < records.size(); i += 16)
                dump += ArchiveFixtures::frame(records.mid(i, 16));
            QFile f(QStringLiteral("%1/week-%2.bin").arg(folder).arg(k));
            // The flush has to come before the file time is set; buffered bytes written afterwards
            // would replace that time with the present one.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(dump) == dump.size() && f.flush());
            // Week 0 is dated 1 March, week 1 the 8th and week 2 the 15th.
            QVERIFY(f.setFileTime(QDateTime(QDate(2026, 3, 1 + 7 * k), QTime(18, 0)),
                QFileDevice::FileModificationTime));
        }
    }

    // Gives -1 when the archive cannot be opened, so that a failure is not taken for an empty
    // archive.
    static qint64 callsIn(const QString &folder)
    {
        CallArchive archive;
        return archive.open(CallArchive::defaultLocation(folder)) ? archive.callCount() : -1;
    }

private slots:
    // Runs once, before the other slots. The names go by entry number: 0 Tutti, 1 Mario, 2 Anna.
    // User 3 is left without a name on purpose, so that tests can see the built-in "User 3".
    void initTestCase()
    {
        CallArchive archive;
        QVERIFY(archive.open(CallArchive::defaultLocation(m_dir.path())));
        QVERIFY(archiveCalls(archive, QStringLiteral("Office"), officeCalls()));
        QVERIFY(archive.setEntryNames(QStringLiteral("Office"),
            { QStringLiteral("Tutti"), QStringLiteral("Mario"), QStringLiteral("Anna") }));
    }

    void opensWithTotalsAndCreatesTheCategoryFile()
    {
        auto w = makeWindow();
        QVERIFY(QFile::exists(m_dir.filePath(CallCategories::fileName())));
        // The rows at once, the totals as soon as the window is shown.
        QCOMPARE(w->model().rowCount(), 9);
        // No event loop has run since the window was made, so the totals cannot have arrived yet;
        // the next line lets events through until they do.
        QVERIFY(!w->shownTotals());
        QTRY_COMPARE(w->statusLabel()->text(), QStringLiteral("9 calls"));
        // Per user: users 1 to 3 and the total.
        QTableWidget *perUser = w->totalsTable(0);
        // Three users and the total row. Column 1 holds the name and column 2 the count: Mario has
        // 4 calls, the last row 9.
        QCOMPARE(perUser->rowCount(), 4);
        QCOMPARE(perUser->item(0, 1)->text(), QStringLiteral("Mario"));
        QCOMPARE(perUser->item(0, 2)->text(), QStringLiteral("4"));
        QCOMPARE(perUser->item(2, 1)->text(), QStringLiteral("User 3"));
        QCOMPARE(perUser->item(3, 2)->text(), QStringLiteral("9"));
        QCOMPARE(w->model().data(w->model().index(0, 3)).toString(), QStringLiteral("0612345xxx"));
    }

    // The totals come from the window's reader, the newest filter's alone, and
    // read no alert: the same with the alerts' tables gone.
    void totalsOffTheWindowsThread()
    {
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        auto w = makeWindow(dir.path());
        settle(*w);
        // The spy is attached after the first totals are in, so it counts just those asked for
        // from here on.
        QSignalSpy shown(w.get(), &ArchiveWindow::totalsShown);
        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::LastMonth)));
        w->refresh();
        QVERIFY(w->totalsPending()); // the window went on without them
        // The filter changes again before the totals of the first one were shown. One signal is
        // expected for the two refreshes, and the nine calls prove that it belongs to the newer
        // filter.
        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::All)));
        w->refresh();
        settle(*w);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(w->statusLabel()->text().section(QStringLiteral("  "), 0, 0),
            QStringLiteral("9 calls"));

        const QStringList before = shows(*w);
        {
            // The block closes this second connection before the window reads again.
            CallArchive archive;
            QVERIFY(archive.open(CallArchive::defaultLocation(dir.path())));
            QSqlQuery q(archive.database());
            QVERIFY(q.exec(QStringLiteral("DROP TABLE alerts")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE alert_rule_texts")));
        }
        // The filter is the same, so this forces a new read; the second signal proves that the
        // totals compared are new and not those still on show.
        w->updateTotals();
        settle(*w);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shows(*w), before);
    }

    // The CSV takes the separator of the window's language (";" where the
    // comma is the decimal mark); a field holding it is quoted.
    void csvFollowsTheLanguage()
    {
        // The same kind of name is quoted or left bare depending on the separator: with ";" the
        // semicolon forces quotes, the comma does not.
        QCOMPARE(CsvWriter::field(QStringLiteral("Rossi; Bianchi"), QLatin1Char(';')),
            QStringLiteral("\"Rossi; Bianchi\""));
        QCOMPARE(CsvWriter::field(QStringLiteral("Rossi, Bianchi"), QLatin1Char(';')),
            QStringLiteral("Rossi, Bianchi"));
        QCOMPARE(CsvWriter::separatorOf(QStringLiteral("tab")), QLatin1Char('\t'));
        // A name that is not known falls back to the comma.
        QCOMPARE(CsvWriter::separatorOf(QStringLiteral("x")), QLatin1Char(','));
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        auto w = makeWindow(dir.path());
        Stringhe strings;
        w->setLanguage(strings, QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"));
        settle(*w);
        const QString csv = dir.filePath(QStringLiteral("it.csv"));
        m_dialogs.fileAnswers.enqueue(csv);
        w->exportCsv();
        const QByteArray written = readBytes(csv);
        // The export starts with the UTF-8 byte order mark. The literal is split after it because
        // D is a hexadecimal digit and would otherwise be read as part of the last escape.
        QVERIFY2(written.startsWith("\xEF\xBB\xBF"
                                    "Dispositivo;Data;Ora;"),
            written.left(80).constData());
        QVERIFY2(written.contains(";0612345xxx;"), written.constData());
    }

    // The Alerts tab: the crafted register's alerts by the window's period,
    // filtered by rule, acknowledged a selection at a time; rules saved as text.
    void alertsTab()
    {
        QTemporaryDir dir;
        {
            // The rules are stored before the register is added, so the alerts are there when the
            // window opens and no recheck has to be asked for. The block ends this connection
            // first.
            CallArchive archive;
            QVERIFY(archive.open(CallArchive::defaultLocation(dir.path())));
            QVERIFY(CallAlerts(archive).setRulesText(AlertFixture::rules()));
            QVERIFY(archive.addRegister(AlertFixture::batch()).complete);
        }
        auto w = makeWindow(dir.path());
        AlertsPage *page = w->alertsPage();
        QCOMPARE(w->sideTabs()->tabText(2), QStringLiteral("Alerts"));
        QCOMPARE(page->model().rowCount(), 8);
        const auto cell = [&](int row, int column) {
            return page->model().data(page->model().index(row, column)).toString();
        };
        // Row 0 is followed through the test: its number is masked by three digits here and whole
        // once the full numbers are ticked.
        QCOMPARE(cell(0, AlertsModel::DateTime), QStringLiteral("2026-03-03 15:00"));
        QCOMPARE(cell(0, AlertsModel::Rule), QStringLiteral("Watched numbers: prefix=84,89"));
        QCOMPARE(cell(0, AlertsModel::Number), QStringLiteral("899123xxx"));
        QCOMPARE(cell(3, AlertsModel::Level), QStringLiteral("Information"));
        QCOMPARE(cell(5, AlertsModel::Level), QStringLiteral("Warning"));
        w->fullNumbersBox()->setChecked(true);
        w->refresh();
        settle(*w);
        QCOMPARE(cell(0, AlertsModel::Number), QStringLiteral("899123456"));

        // The window's period: March only.
        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::ThisMonth)));
        w->refresh();
        settle(*w);
        // One of the eight alerts lies outside March, so seven remain; two of these are of the
        // quota kind.
        QCOMPARE(page->model().rowCount(), 7);
        page->kindBox()->setCurrentIndex(page->kindBox()->findData(int(AlertRule::Kind::Quota)));
        QCOMPARE(page->model().rowCount(), 2);
        // The first entry of the box stands for every kind and brings the seven back.
        page->kindBox()->setCurrentIndex(0);

        page->table()->selectRow(0);
        // Select without Clear adds row 1 to the row already selected, so two alerts are
        // acknowledged in one go.
        page->table()->selectionModel()->select(
            page->model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        page->acknowledgeSelected();
        // The page lists open alerts by default, so the two acknowledged ones leave it: 7 - 2 = 5.
        // Without that restriction they come back, and just the first two rows carry a name.
        QCOMPARE(page->model().rowCount(), 5);
        page->openOnlyBox()->setChecked(false);
        QCOMPARE(page->model().rowCount(), 7);
        QVERIFY(cell(1, AlertsModel::Acknowledged).startsWith(CallAlerts::currentUser() + ", "));
        QVERIFY(cell(2, AlertsModel::Acknowledged).isEmpty());

        // The report's page of alerts: counted per rule and per user, those
        // not yet acknowledged itemised up to a limit; every one when asked.
        for (const QString &language : { QStringLiteral("English"), QStringLiteral("Italiano") }) {
            ExtraTexts texts;
            if (language != QLatin1String("English"))
                QVERIFY(
                    texts.loadLanguageFile(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan")));
            CallCategories categories(CallCategories::defaultRules(texts), QStringLiteral("Other"));
            EntryNameBook names;
            names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
            CallArchive archive;
            QVERIFY(archive.open(CallArchive::defaultLocation(dir.path())));
            CallReportRequest request;
            request.filter.setDays(QDate(2026, 3, 1), QDate(2026, 3, 31));
            // Five alerts are open and three may be listed, so the report must end its list with
            // "2 more".
            request.openAlertsListed = 3;
            const CallViewQuery query(categories, names);
            std::optional<CallReportData> report
                = buildCallReport(archive.database(), query, request, texts, nullptr);
            QVERIFY(report && report->alerts && report->alertsPerRule && report->alertsPerUser);
            const bool italian = language != QLatin1String("English");
            QCOMPARE(report->alertsPerRule->title,
                italian ? QStringLiteral("Avvisi per regola") : QStringLiteral("Alerts per rule"));
            // The last two columns are the alerts found and those still open: seven in March, five
            // of them not acknowledged.
            QCOMPARE(report->alertsPerRule->rows.constLast(),
                (QStringList { italian ? "Totale" : "Total", "", "7", "5" }));
            // This rule has one alert and none open, so it was among the two acknowledged above.
            // The rule's name and level are translated, its parameters stay as written.
            QVERIFY(report->alertsPerRule->rows.contains(
                QStringList { italian ? "Raffica di chiamate: calls=10 minutes=10"
                                      : "Burst of calls: calls=10 minutes=10",
                    italian ? "Allarme" : "Alert", "1", "0" }));
            // The first two cells identify the user and are skipped; the counts must agree with
            // the total per rule.
            QCOMPARE(report->alertsPerUser->rows.constLast().mid(2), (QStringList { "7", "5" }));
            QCOMPARE(report->alerts->title,
                italian ? QStringLiteral("Avvisi non ancora confermati")
                        : QStringLiteral("Alerts not yet acknowledged"));
            QCOMPARE(report->alerts->rows.size(), 3);
            QCOMPARE(report->moreAlerts,
                italian ? QStringLiteral("... e altri 2 non ancora confermati; un rapporto con "
                                         "tutti gli avvisi li elenca.")
                        : QStringLiteral("... and 2 more not yet acknowledged; a report with "
                                         "every alert lists them."));
            QVERIFY(writeCallReportPdf(dir.filePath("r.pdf"), *report, nullptr));
            if (italian)
                continue;
            // Asking for all alerts lifts the limit and takes in the acknowledged ones, so seven
            // rows appear, the last cell naming who acknowledged, and no line about more is left.
            request.allAlerts = true;
            report = buildCallReport(archive.database(), query, request, texts, nullptr);
            QVERIFY(report && report->alerts);
            QCOMPARE(report->alerts->rows.size(), 7);
            QCOMPARE(report->alerts->rows.at(1),
                (QStringList { "2026-03-04 14:09", "4", "User 4",
                    "Burst of calls: calls=10 minutes=10", "065550xxx",
                    CallAlerts::currentUser() }));
            QVERIFY(report->moreAlerts.isEmpty());
        }

        // The dialogs shown by earlier tests are still in the list, so the check is for one more
        // than before.
        const int messages = int(m_dialogs.shown.size());
        // A rule that cannot be read is refused as a whole, with a message that names its line.
        QVERIFY(!page->saveRules(QStringLiteral("burst calls=x")));
        QCOMPARE(m_dialogs.shown.size(), messages + 1);
        QVERIFY(m_dialogs.shown.last().text.contains(QStringLiteral("line 1")));
        // The new rule needs fewer calls than the old burst rule. Saving it does not search the
        // stored calls; the recheck does, and finds one alert more.
        QVERIFY(page->saveRules(QStringLiteral("burst calls=3 minutes=3")));
        page->recheckPeriod();
        QVERIFY2(page->countLabel()->text().endsWith(QStringLiteral("1 new alert in the period.")),
            qPrintable(page->countLabel()->text()));
    }

    // Full numbers shown and every export leave their line, with the filter
    // but never a number's digits; the log's tab reads them by its period.
    void accessLogged()
    {
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        auto w = makeWindow(dir.path());
        QVERIFY(w->rights().fullNumbers);
        QVERIFY(w->fullNumbersBox()->isEnabled());
        // The digits typed here must not turn up in the log, which may say just that a number
        // filter was set.
        w->numberEdit()->setText(QStringLiteral("0612"));
        w->fullNumbersBox()->setChecked(true);
        const QString csv = dir.filePath(QStringLiteral("calls.csv"));
        m_dialogs.fileAnswers.enqueue(csv);
        w->exportCsv();
        QVERIFY(QFile::exists(csv));
        const QString pdf = dir.filePath(QStringLiteral("calls.pdf"));
        m_dialogs.fileAnswers.enqueue(pdf);
        w->saveReportPdf();
        w->fullNumbersBox()->setChecked(false); // hiding them needs no line

        // Shown through the tab: the archive keeps UTC, the tab local days.
        w->sideTabs()->setCurrentWidget(w->accessLogPage());
        w->logPeriodBox()->setCurrentIndex(w->logPeriodBox()->findData(int(CallPeriod::Range)));
        // The log is stamped by the real clock and not by the day pinned in makeWindow, so the
        // range has to be built from the current date.
        const QDate today = QDate::currentDate();
        w->logFromEdit()->setDate(today);
        w->logToEdit()->setDate(today);
        AccessLogModel &log = w->accessLogModel();
        // Full numbers, CSV and PDF, in the order in which they happened. Unticking the box added
        // nothing.
        QCOMPARE(log.rowCount(), 3);
        const auto cell
            = [&log](int row, int column) { return log.data(log.index(row, column)).toString(); };
        QCOMPARE(cell(0, AccessLogModel::Action), QStringLiteral("Full numbers shown"));
        QCOMPARE(cell(1, AccessLogModel::Action), QStringLiteral("CSV export"));
        QCOMPARE(cell(2, AccessLogModel::Action), QStringLiteral("PDF report"));
        QCOMPARE(cell(0, AccessLogModel::Program), QStringLiteral("window"));
        QVERIFY(cell(1, AccessLogModel::Details)
                    .startsWith(QStringLiteral("period start to end; number filter set; full "
                                               "numbers; to ")));
        for (int r = 0; r < log.rowCount(); ++r)
            QVERIFY2(!cell(r, AccessLogModel::Details).contains(QLatin1String("0612")),
                qPrintable(cell(r, AccessLogModel::Details)));
        // The same lines read in Italian.
        {
            Stringhe strings;
            // Lines written while the window was in English now read in Italian, so the text is
            // made when shown and not when logged.
            w->setLanguage(strings, QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"));
            QCOMPARE(cell(1, AccessLogModel::Action), QStringLiteral("Esportazione CSV"));
            QVERIFY2(cell(1, AccessLogModel::Details)
                         .startsWith(QStringLiteral("periodo da inizio a fine; filtro sul numero "
                                                    "impostato; numeri completi; in ")),
                qPrintable(cell(1, AccessLogModel::Details)));
            QCOMPARE(cell(0, AccessLogModel::Program), QStringLiteral("finestra"));
            // An empty path brings back the built-in texts.
            w->setLanguage(strings, QString());
        }
        // A period before today holds none of them.
        w->logToEdit()->setDate(today.addDays(-1));
        w->logFromEdit()->setDate(today.addDays(-30));
        QCOMPARE(log.rowCount(), 0);
        // Full numbers kept on from the last time are shown, and logged, again.
        w->fullNumbersBox()->setChecked(true);
        // Closing stores the choice, and the next window on the same folder starts with full
        // numbers shown.
        w->close();
        auto again = makeWindow(dir.path());
        QVERIFY(again->fullNumbersBox()->isChecked());
        // Read straight from the archive, not through the tab, whose period would hide lines.
        const std::optional<QList<AccessEntry>> lines = [&dir] {
            CallArchive archive;
            archive.open(CallArchive::defaultLocation(dir.path()));
            return AccessLog::read(archive);
        }();
        QVERIFY(lines);
        // Three lines from before, one for the box ticked again and one for the second window,
        // which opened with it ticked.
        QCOMPARE(lines->size(), 5);
        QCOMPARE(lines->last().action, AccessEntry::Action::FullNumbers);
    }

    void filtersFollowTheControls()
    {
        auto w = makeWindow();
        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::LastMonth)));
        w->refresh();
        settle(*w);
        // Calls of 2, 3 and 10 February.
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("3 calls")); // February
        QCOMPARE(w->shownTotals()->perMonth.rows.first(),
            (QStringList { QStringLiteral("2026-02"), QStringLiteral("3") }));

        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::All)));
        // User 2 made three calls, and one of them, 800123456, has the digits typed below. No
        // refresh is called, so the result also proves that the controls apply by themselves.
        for (QAction *a : w->usersMenu()->actions())
            a->setChecked(a->data().toInt() == 2);
        w->numberEdit()->setText(QStringLiteral("800"));
        // The controls apply by themselves after a short pause.
        QTRY_COMPARE_WITH_TIMEOUT(w->statusLabel()->text(), QStringLiteral("1 call"), 2000);

        w->numberEdit()->clear();
        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::ThisYear)));
        // With no user ticked the filter lets every user through, which is why nine rows return.
        for (QAction *a : w->usersMenu()->actions())
            a->setChecked(false);
        w->deviceBox()->setCurrentIndex(w->deviceBox()->findText(QStringLiteral("Office")));
        w->refresh();
        settle(*w);
        QCOMPARE(w->model().rowCount(), 9);
    }

    // Every output hides the last three digits unless full numbers are asked for,
    // and the report says which.
    void maskingOnEveryOutput()
    {
        auto w = makeWindow();
        const QString csv = m_dir.filePath(QStringLiteral("calls.csv"));
        m_dialogs.fileAnswers.enqueue(csv);
        w->exportCsv();
        const QByteArray masked = readBytes(csv);
        // The mark is split from the header because the D of "Device" would extend the last
        // hexadecimal escape.
        QVERIFY(masked.startsWith("\xEF\xBB\xBF"
                                  "Device,Date,Time,User,Name,Number,Category\r\n"));
        QVERIFY(masked.contains("Office,2026-01-05,09:00,1,Mario,0612345xxx,Geographic\r\n"));
        QVERIFY(!masked.contains("0612345678"));

        // The report is built here without the window, so its masking follows request.filter
        // alone; the box ticked further down changes the window and its CSV, and the request has
        // to be told separately.
        CallReportRequest request;
        request.itemised = true;
        ExtraTexts texts;
        CallCategories categories(CallCategories::defaultRules(texts), QStringLiteral("Other"));
        EntryNameBook names;
        names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
        CallArchive archive;
        QVERIFY(archive.open(CallArchive::defaultLocation(m_dir.path())));
        // The names kept in the archive replace the built-in "User" for the entries that have one.
        loadEntryNames(archive.database(), names);
        const CallViewQuery query(categories, names);
        std::optional<CallReportData> report
            = buildCallReport(archive.database(), query, request, texts, nullptr);
        QVERIFY(report && report->calls);
        QVERIFY(report->lines.contains(texts.text(ViewerKey::MessNumeriMascherati)));
        QCOMPARE(report->calls->rows.first().at(3), QStringLiteral("0612345xxx"));

        w->fullNumbersBox()->setChecked(true);
        w->refresh();
        settle(*w);
        QCOMPARE(w->model().data(w->model().index(0, 3)).toString(), QStringLiteral("0612345678"));
        // Exports to the same path again, so the whole number found below must come from this
        // second run.
        m_dialogs.fileAnswers.enqueue(csv);
        w->exportCsv();
        QVERIFY(readBytes(csv).contains(",0612345678,"));
        request.filter.fullNumbers = true;
        report = buildCallReport(archive.database(), query, request, texts, nullptr);
        QVERIFY(report->lines.contains(texts.text(ViewerKey::MessNumeriCompleti)));
        QCOMPARE(report->calls->rows.first().at(3), QStringLiteral("0612345678"));
    }

    // No policy is said plainly; the dialog sets one, which changes the calls
    // only once the operator agrees to what it changes, and every output then
    // hides four digits.
    void retentionPolicyFromTheWindow()
    {
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        auto w = makeWindow(dir.path());
        ExtraTexts texts;
        QCOMPARE(w->policyNotice()->text(), texts.text(ViewerKey::MessPolNessuna));
        QVERIFY(w->policyButton()->isEnabled());
        // The dialog is modal, so its answers are queued before the click that opens it.
        const auto setInDialog = [&w] {
            QTimer::singleShot(0, [] {
                auto *dialog = qobject_cast<RetentionDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                // One month back from the pinned 20 March is 20 February: six of the nine office
                // calls are older and three are newer.
                dialog->fullMonthsBox()->setValue(1); // before 2026-02-20: masked
                dialog->maskedMonthsBox()->setValue(-1);
                dialog->digitsBox()->setCurrentIndex(1);
                dialog->accept();
            });
            w->policyButton()->click();
        };
        // First the operator says No: the notice stays at "no policy" and the numbers still hide
        // three digits.
        m_dialogs.yesNoAnswers.enqueue(false);
        setInDialog();
        // An empty queue proves that the question was asked; otherwise the answer would still be
        // waiting and would be given to the next attempt.
        QVERIFY(m_dialogs.yesNoAnswers.isEmpty());
        QCOMPARE(w->policyNotice()->text(), texts.text(ViewerKey::MessPolNessuna));
        QCOMPARE(w->model().data(w->model().index(0, 3)).toString(), QStringLiteral("0612345xxx"));

        m_dialogs.yesNoAnswers.enqueue(true);
        setInDialog();
        QVERIFY2(w->policyNotice()->text().contains(QLatin1String("1 months")),
            qPrintable(w->policyNotice()->text()));
        QCOMPARE(w->policyButton()->text(), texts.text(ViewerKey::PulsPolitica));
        w->fullNumbersBox()->setChecked(true);
        w->refresh();
        settle(*w);
        // Masked for good before 2026-02-20, whole after.
        QStringList numbers;
        for (int r = 0; r < w->model().rowCount(); ++r)
            numbers << w->model().data(w->model().index(r, 3)).toString();
        // The full numbers are ticked, yet six calls stay masked: their digits are no longer in
        // the archive. "112" has fewer than four digits and becomes "xxx" whole. Nine rows show
        // that the policy masked calls and removed none.
        QCOMPARE(numbers,
            QStringList({ "061234xxxx", "333123xxxx", "0044123xxxx", "80012xxxx", "xxx",
                "89912xxxx", "0298765432", "3471112223", "5551234" }));
        const QString csv = dir.filePath(QStringLiteral("calls.csv"));
        m_dialogs.fileAnswers.enqueue(csv);
        w->fullNumbersBox()->setChecked(false);
        w->refresh();
        settle(*w);
        w->exportCsv();
        const QByteArray written = readBytes(csv);
        // A call newer than the limit is whole in the archive but is exported with four digits
        // hidden, 029876xxxx, where three were hidden before the policy. The policy sets the count
        // for the masking on output too.
        QVERIFY(written.contains(",029876xxxx,") && written.contains(",xxx,"));

        CallReportRequest request;
        request.itemised = true;
        CallCategories categories(CallCategories::defaultRules(texts), QStringLiteral("Other"));
        EntryNameBook names;
        CallArchive archive;
        QVERIFY(archive.open(CallArchive::defaultLocation(dir.path())));
        const CallViewQuery query(categories, names);
        const std::optional<CallReportData> report
            = buildCallReport(archive.database(), query, request, texts, nullptr);
        QVERIFY(report);
        // The report reads the policy from the archive: the request says nothing about four
        // digits.
        QVERIFY(report->lines.contains(texts.text(ViewerKey::MessNumeriMascherati4)));
        QCOMPARE(report->calls->rows.first().at(3), QStringLiteral("061234xxxx"));
    }

    // The report's count axis: whole steps of 1, 2 or 5 times a power of ten
    // that reach past the largest count.
    void reportCountAxis_data()
    {
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qint64>("step");
        // With no calls the axis still runs to 1, so its length is not zero.
        QTest::newRow("no calls") << qint64(0) << qint64(1) << qint64(1);
        QTest::newRow("five") << qint64(5) << qint64(5) << qint64(1);
        // The expected axes have at most five steps. Six would need six steps of 1, so the step
        // becomes 2 and the top 6.
        QTest::newRow("six") << qint64(6) << qint64(6) << qint64(2);
        QTest::newRow("37") << qint64(37) << qint64(40) << qint64(10);
        QTest::newRow("96") << qint64(96) << qint64(100) << qint64(20);
        // A largest count that falls on a step is itself the top: 1000 is five steps of 200.
        QTest::newRow("exactly a step") << qint64(1000) << qint64(1000) << qint64(200);
        // Steps of 200000 would take six to pass 1000001, so the next size, 500000, is used and
        // three steps reach 1500000.
        QTest::newRow("a million") << qint64(1000001) << qint64(1500000) << qint64(500000);
    }
    void reportCountAxis()
    {
        QFETCH(qint64, largest);
        QFETCH(qint64, top);
        QFETCH(qint64, step);
        const ChartCountAxis axis = ChartCountAxis::forLargest(largest);
        QCOMPARE(axis.top, top);
        QCOMPARE(axis.step, step);
    }

    void pdfReport_data()
    {
        QTest::addColumn<bool>("emptyPeriod");
        QTest::newRow("calls, itemised") << false;
        QTest::newRow("empty period") << true;
    }
    void pdfReport()
    {
        QFETCH(bool, emptyPeriod);
        auto w = makeWindow();
        w->itemisedBox()->setChecked(true);
        // The fixture has calls in 2026 alone, so June 2025 is sure to be empty; a report without
        // calls must still be a valid PDF.
        if (emptyPeriod) {
            w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::Range)));
            w->fromEdit()->setDate(QDate(2025, 6, 1));
            w->toEdit()->setDate(QDate(2025, 6, 30));
        }
        w->refresh();
        settle(*w);
        const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
        // Both rows write to the same path; the file of the first must not stand in for one the
        // second failed to write.
        QFile::remove(pdf);
        m_dialogs.fileAnswers.enqueue(pdf);
        w->saveReportPdf();
        QVERIFY(readBytes(pdf).startsWith("%PDF"));
        QCOMPARE(w->statusLabel()->text().startsWith(QStringLiteral("Written")), true);
    }

    // An archive that cannot be written here is read as it is: the window
    // says so, starts no preparation, offers no category edits, and leaves
    // the file and its folder unchanged.
    // "Import old downloads...": a folder taken off the window's thread, the
    // table of what each file gave; Stop ends it between two files, what was
    // stored staying stored and said so.
    void importOldDownloads()
    {
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        auto w = makeWindow(dir.path());
        // The preparation writes to the archive as well, so it has to be over before the import
        // starts and the calls are counted.
        QTRY_VERIFY(!w->isPreparing());
        settle(*w);
        const qint64 before = callsIn(dir.path());
        weeklyDumps(dir.filePath("old"), 5, 3);
        // The import asks two things: a choice, answered with the first button, and a folder,
        // which ScriptedDialogs also takes from the file answers.
        m_dialogs.choiceAnswers.enqueue(0);
        m_dialogs.fileAnswers.enqueue(dir.filePath("old"));
        QVERIFY(w->importOldButton()->isEnabled());
        w->importOldButton()->click();
        LegacyImportDialog *d = w->legacyImportDialog();
        QVERIFY(d);
        QTRY_VERIFY(!d->running());
        QCOMPARE(d->summaryTable()->rowCount(), 3);
        // Each file repeats the weeks before it, so it brings 4 new calls and has 0, 4 and 8 known
        // ones. Counts in this pattern mean the files were taken from the oldest to the newest.
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(d->summaryTable()->item(r, 2)->text(), QStringLiteral("4")); // new
            QCOMPARE(d->summaryTable()->item(r, 3)->text(), QString::number(4 * r)); // known
            QCOMPARE(d->summaryTable()->item(r, 5)->text(), QStringLiteral("2026"));
        }
        QCOMPARE(d->statusLabel()->text(), QStringLiteral("Done: every file was taken whole."));
        QCOMPARE(d->progressBar()->value(), 3);
        // 3 files with 4 new calls each.
        QCOMPARE(callsIn(dir.path()), before + 12);

        // Stopped while the first file waits for the archive.
        weeklyDumps(dir.filePath("more"), 6, 3);
        WriteLock lock;
        QVERIFY(lock.take(dir.path()));
        m_dialogs.choiceAnswers.enqueue(0);
        m_dialogs.fileAnswers.enqueue(dir.filePath("more"));
        w->importOldButton()->click();
        d = w->legacyImportDialog();
        // The lock is still held, so the import is stuck in file 1 at this point.
        QTRY_VERIFY(d->statusLabel()->text().startsWith(QStringLiteral("Importing 1 of 3")));
        // Stop is pressed before the lock is released. The other way round, further files could be
        // stored before the click and the counts below would vary.
        d->stopButton()->click();
        lock.release();
        QTRY_VERIFY(!d->running());
        QCOMPARE(d->statusLabel()->text(),
            QStringLiteral(
                "Stopped: the files marked archived are stored; the others were not imported."));
        QCOMPARE(d->rows().size(), 3);
        // The file under way when Stop came is finished whole; the two behind it are not begun.
        QVERIFY(d->rows().at(0).stored && d->rows().at(0).whole);
        QVERIFY(!d->rows().at(1).stored && !d->rows().at(2).stored);
        QVERIFY(d->rows().at(2).notes.join(' ').contains("stopped"));
        QCOMPARE(d->summaryTable()->item(1, 5)->text(), QStringLiteral("not archived"));
        QCOMPARE(d->progressBar()->value(), 1);
        // The 12 calls of the first import and the 4 of this one's first file.
        QCOMPARE(callsIn(dir.path()), before + 16);
    }

    // The disk is read-only by pretence: canWrite answers no for paths in the archive's folder,
    // and no permission is changed. The bytes of the file and the list of the folder, hidden files
    // included, are taken before and after, so a journal or a lock file left behind would show
    // too.
    void readOnlyArchive()
    {
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        const QString file = CallArchive::defaultLocation(dir.path());
        const QByteArray before = readBytes(file);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        ArchiveWindow::Environment env;
        // The settings go to another folder, which can be written, so that just the archive is
        // closed to the window.
        env.settingsFolder = m_dir.path();
        env.archiveLocation = file;
        env.dialogs = &m_dialogs;
        env.today = [] { return QDate(2026, 3, 20); };
        const QString folder = QFileInfo(file).absolutePath();
        env.canWrite = [folder](const QString &path) {
            return !path.startsWith(folder); // a read-only disk
        };
        {
            // The block ends the window before the files are compared, so anything written on
            // closing would be caught as well.
            ArchiveWindow w(env);
            QVERIFY(w.isReadOnly());
            QVERIFY(!w.isPreparing());
            QVERIFY(!w.categoriesEditButton()->isEnabled());
            QCOMPARE(w.model().rowCount(), 9);
            w.updateTotals();
            settle(w);
            QCOMPARE(w.statusLabel()->text(),
                QStringLiteral("9 calls  Read only: this archive cannot be written from here."));
            // No access log to note an export in: masked numbers go ahead,
            // the status saying so; whole numbers are refused.
            const QString csv = m_dir.filePath(QStringLiteral("ro.csv"));
            m_dialogs.fileAnswers.enqueue(csv);
            m_dialogs.shown.clear();
            w.exportCsv();
            QVERIFY(QFile::exists(csv));
            QVERIFY(!readBytes(csv).contains("0612345678"));
            QCOMPARE(m_dialogs.shown.size(), 1); // the save dialog
            QVERIFY2(w.statusLabel()->text().contains(QLatin1String("could not note")),
                qPrintable(w.statusLabel()->text()));
            // The tick is taken back at once: showing whole numbers needs a line in the log, and
            // none can be written here.
            w.fullNumbersBox()->setChecked(true);
            QVERIFY(!w.fullNumbersBox()->isChecked());
            QCOMPARE(m_dialogs.shown.size(), 2); // the refusal
            QVERIFY2(m_dialogs.shown.last().text.contains(QLatin1String("access log")),
                qPrintable(m_dialogs.shown.last().text));
        }
        QCOMPARE(readBytes(file), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
        // Writable, the same archive is prepared as always.
        env.canWrite = {};
        // Without a canWrite of its own the window finds the folder writable again, and the
        // category edits are offered.
        ArchiveWindow w(env);
        QVERIFY(!w.isReadOnly());
        QVERIFY(w.categoriesEditButton()->isEnabled());
    }

    // A long name is cut short in the report's tables; the user number and
    // the count keep their room.
    void reportColumnsFitThePage_data()
    {
        QTest::addColumn<QList<qreal>>("natural");
        QTest::addColumn<qreal>("page");
        QTest::addColumn<QList<qreal>>("fitted");
        QTest::newRow("fits") << QList<qreal> { 50, 300, 60 } << qreal(1000)
                              << QList<qreal> { 50, 300, 60 };
        // The narrow columns keep their width and the long one gets the rest: 1000 - 50 - 60 =
        // 890. Two long ones share it, 445 each, and where no column is narrower than an equal
        // share of the page each gets that share, 900 / 3 = 300.
        QTest::newRow("one long name")
            << QList<qreal> { 50, 90000, 60 } << qreal(1000) << QList<qreal> { 50, 890, 60 };
        QTest::newRow("two long") << QList<qreal> { 50, 5000, 60, 3000 } << qreal(1000)
                                  << QList<qreal> { 50, 445, 60, 445 };
        QTest::newRow("all too wide")
            << QList<qreal> { 400, 500, 600 } << qreal(900) << QList<qreal> { 300, 300, 300 };
    }
    void reportColumnsFitThePage()
    {
        QFETCH(QList<qreal>, natural);
        QFETCH(qreal, page);
        QFETCH(QList<qreal>, fitted);
        QCOMPARE(fitColumnWidths(natural, page), fitted);
    }

    // The parent folder does not exist, so the file cannot be created; the operator is told once.
    void reportToAFolderThatIsNotThere()
    {
        auto w = makeWindow();
        m_dialogs.shown.clear();
        m_dialogs.fileAnswers.enqueue(m_dir.filePath(QStringLiteral("missing/report.pdf")));
        w->saveReportPdf();
        QCOMPARE(m_dialogs.count(QStringLiteral("message")), 1);
    }

    void placeAndChoicesRemembered()
    {
        {
            auto w = makeWindow();
            w->show();
            w->resize(1000, 700);
            w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::ThisYear)));
            w->fullNumbersBox()->setChecked(true);
            // The size and the choices are stored on closing, so the window is closed before a
            // second one is made.
            w->close();
        }
        auto w = makeWindow();
        QCOMPARE(w->size(), QSize(1000, 700));
        QCOMPARE(w->periodBox()->currentData().toInt(), int(CallPeriod::ThisYear));
        QVERIFY(w->fullNumbersBox()->isChecked());
        // The settings folder is shared with the tests that follow, which expect masked numbers,
        // so the box is cleared and the window closed to store that.
        w->fullNumbersBox()->setChecked(false);
        w->close();
    }

    // The window shows an archive whose counts, keys and indexes are not made
    // yet at once, and the same once they are; the import's write lock holds
    // the preparation back meanwhile.
    void opensBeforeThePreparation()
    {
        QTemporaryDir dir;
        WriteLock lock;
        // The lock is taken before the window exists, so its preparation cannot finish before the
        // checks on the unprepared archive are done.
        QVERIFY(freshArchive(dir) && lock.take(dir.path()));
        auto w = makeWindow(dir.path());
        QVERIFY(w->isPreparing());
        QCOMPARE(w->model().rowCount(), 9);
        w->updateTotals();
        settle(*w);
        const QStringList before = shows(*w);
        // Table 1 has a row for each of the seven categories, 0 to 6, so row 7 is the total and
        // its count is 9.
        QVERIFY(before.contains(QStringLiteral("1:7,1 9"))); // every category, total
        QVERIFY(w->statusLabel()->text().contains(QStringLiteral("Preparing")));
        lock.release();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isPreparing(), 10000);
        settle(*w);
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("9 calls"));
        // The totals first came from the calls themselves and now from the prepared counts; the
        // two ways must agree cell by cell.
        QCOMPARE(shows(*w), before);
        QVERIFY(isPrepared(dir.path(), w->categories()));
        // Once prepared, a window starts no preparation.
        QVERIFY(!makeWindow(dir.path())->isPreparing());
    }

    // An archive that cannot be written stays as it is and the window usable:
    // a preparation locked out past its wait, and one opened for reading only.
    void preparationRefused()
    {
        QTemporaryDir dir;
        WriteLock lock;
        QVERIFY(freshArchive(dir) && lock.take(dir.path()));
        // The wait of 50 ms runs out while the lock is held, so this preparation gives up and is
        // not merely late.
        auto w = makeWindow(dir.path(), 50);
        w->updateTotals();
        settle(*w);
        const QStringList before = shows(*w);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isPreparing(), 10000);
        settle(*w);
        QVERIFY(w->statusLabel()->text().startsWith(
            QStringLiteral("9 calls  The call archive could not be prepared")));
        // The notice of the failure belongs to that one attempt: after a refresh the status shows
        // the plain count again.
        w->refresh();
        settle(*w);
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("9 calls"));
        w->updateTotals();
        settle(*w);
        QCOMPARE(shows(*w), before);
        // The lock goes before the second half, so that the refusal there can come from nothing
        // but the read-only opening.
        lock.release();

        CallArchive::Options reading;
        reading.readOnly = true;
        ArchivePreparation preparation(CallArchive::defaultLocation(dir.path()), reading);
        QSignalSpy finished(&preparation, &ArchivePreparation::finished);
        preparation.prepare(w->categories());
        QVERIFY(finished.wait(10000));
        // The signal carries whether it succeeded and, if not, the reason as text.
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(!finished.first().at(1).toString().isEmpty());
        QVERIFY(!isPrepared(dir.path(), w->categories()));
    }

    // Two PCs whose files differ show the archive's categories: the first
    // file taken once, an edit in either window for both, the files left alone.
    // The names editor shows each user's names with their days; a wrong row
    // is named and stores nothing, a right edit is stored and shown at once,
    // each call with the name of its day.
    void namesEditor()
    {
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        {
            CallArchive archive;
            QVERIFY(archive.open(CallArchive::defaultLocation(dir.path())));
            // Each entry is a device, a user, the first day the name holds as yyyymmdd, and the
            // name; day 0 means from the beginning. User 2 is Anna until the end of January 2026
            // and Bea from 1 February.
            QVERIFY(archive.setEntryNameHistory(
                { { "Office", 2, 0, "Anna" }, { "Office", 2, 20260201, "Bea" } }));
        }
        auto w = makeWindow(dir.path());
        // Lists the names on the calls of users 2 and 3, in the order of the table: 20 January, 2
        // February, 3 February, 1 March and 15 March.
        const auto names = [&w] {
            QStringList out;
            for (int r = 0; r < w->model().rowCount(); ++r)
                if (w->model().row(r).user >= 2)
                    out << w->model().data(w->model().index(r, int(CallColumn::Name))).toString();
            return out;
        };
        QCOMPARE(names(), QStringList({ "Anna", "Bea", "User 3", "User 3", "Bea" }));
        QVERIFY(w->namesEditButton()->isEnabled());
        m_dialogs.shown.clear();
        QStringList shownRows;
        // Runs inside the editor's own event loop, since editNames does not return before the
        // dialog closes. What it reads is kept in shownRows and compared afterwards.
        QTimer::singleShot(0, [&shownRows] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("NamesTable"));
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < 4; ++c)
                    cells << table->item(r, c)->text();
                shownRows << cells.join(QLatin1Char('|'));
            }
            auto *box = dialog->findChild<QDialogButtonBox *>();
            // Save is found by its role in the button box, Add by its text.
            QPushButton *save = nullptr, *add = nullptr;
            for (QAbstractButton *b : box->buttons())
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    save = qobject_cast<QPushButton *>(b);
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Add"))
                    add = b;
            QVERIFY(save && add);
            // 30 February is no date, so Save must refuse the row and leave the dialog open with
            // the edits in it.
            table->item(1, 2)->setText(QStringLiteral("2026-02-30"));
            save->click();
            QVERIFY(dialog->isVisible());
            // Moving Bea's first day to 1 March gives the call of 2 February back to Anna, while
            // that of 15 March stays with Bea.
            table->item(1, 2)->setText(QStringLiteral("2026-03-01"));
            add->click();
            // A new row comes with the device already filled in.
            QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Office"));
            table->item(2, 1)->setText(QStringLiteral("3"));
            // An empty day means from the beginning, so Carlo is on both calls of user 3.
            table->item(2, 2)->setText(QString());
            table->item(2, 3)->setText(QStringLiteral("Carlo"));
            save->click();
        });
        w->editNames();
        QCOMPARE(shownRows, QStringList({ "Office|2||Anna", "Office|2|2026-02-01|Bea" }));
        // One message, from the first Save; the second went through without any.
        QCOMPARE(m_dialogs.shown.size(), 1);
        QVERIFY2(m_dialogs.shown.at(0).text.startsWith(QLatin1String("Row 2: the day ")),
            qPrintable(m_dialogs.shown.at(0).text));
        QCOMPARE(names(), QStringList({ "Anna", "Anna", "Carlo", "Carlo", "Bea" }));
        CallArchive archive;
        QVERIFY(archive.open(CallArchive::defaultLocation(dir.path())));
        // Anna and Bea as corrected, and Carlo: nothing was stored twice.
        QCOMPARE(archive.entryNameHistory()->size(), 3);
    }

    void categoriesSharedThroughTheArchive()
    {
        QTemporaryDir server, pcA, pcB;
        QVERIFY(freshArchive(server));
        const QString archive = CallArchive::defaultLocation(server.path());
        const QString fileA = QDir(pcA.path()).filePath(CallCategories::fileName());
        const QString fileB = QDir(pcB.path()).filePath(CallCategories::fileName());
        // The two files differ on purpose, so the categories shown tell which of them was used.
        QVERIFY(writeBytes(fileA, "3\tMobile A\n"));
        QVERIFY(writeBytes(fileB, "0\tLand B\n"));
        const QStringList namesA { QStringLiteral("Mobile A"), QStringLiteral("Other") };
        {
            // The first window finds no categories in the archive and stores those of its own file
            // there. It must finish preparing before it goes, since the second window is expected
            // to find nothing left to do.
            auto a = makeWindow(pcA.path(), 10000, archive);
            QCOMPARE(a->categories().names(), namesA);
            QTRY_VERIFY_WITH_TIMEOUT(!a->isPreparing(), 10000);
        }
        QCOMPARE(archiveRules(server.path()),
            (QList<CategoryRule> { { QStringLiteral("3"), QStringLiteral("Mobile A") } }));
        // PC B has a file of its own, yet the table already in the archive wins over it.
        auto b = makeWindow(pcB.path(), 10000, archive);
        QCOMPARE(b->categories().names(), namesA);
        QVERIFY(!b->isPreparing()); // nothing to re-key
        editCategories(*b, QStringLiteral("0\tLand\n"));
        QCOMPARE(b->categories().names(), (QStringList { "Land", "Other" }));
        // An edit changes the category of stored calls, so the archive is prepared again for the
        // new table.
        QTRY_VERIFY_WITH_TIMEOUT(!b->isPreparing(), 10000);
        QVERIFY(isPrepared(server.path(), b->categories()));
        // A second opening on either PC sees the edit.
        auto a = makeWindow(pcA.path(), 10000, archive);
        QCOMPARE(a->categories().names(), (QStringList { "Land", "Other" }));
        QVERIFY(!a->isPreparing());
        // The edit went to the archive alone; both files keep their first text.
        QCOMPARE(readBytes(fileA), QByteArray("3\tMobile A\n"));
        QCOMPARE(readBytes(fileB), QByteArray("0\tLand B\n"));
    }

    // An edit the archive refuses (another program writing past the wait) is
    // shown at once, said in the status line and stored by the next pass.
    void categoriesEditRefusedThenStored()
    {
        QTemporaryDir dir;
        QVERIFY(freshArchive(dir));
        {
            // A first window prepares the archive and leaves, so what the lock holds up later is
            // the edit and nothing else.
            auto first = makeWindow(dir.path());
            QTRY_VERIFY_WITH_TIMEOUT(!first->isPreparing(), 10000);
        }
        WriteLock lock;
        QVERIFY(lock.take(dir.path()));
        // The short wait makes the archive refuse the edit while the test holds the lock.
        auto w = makeWindow(dir.path(), 50);
        editCategories(*w, QStringLiteral("3\tMobile\n"));
        QCOMPARE(w->categories().names(), (QStringList { "Mobile", "Other" }));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isPreparing(), 10000);
        settle(*w);
        QVERIFY2(w->statusLabel()->text().contains(
                     QStringLiteral("The categories could not be saved in the call archive")),
            qPrintable(w->statusLabel()->text()));
        lock.release();
        // The window already shows the new table while the archive still keeps the old one; this
        // is the state the next pass has to mend.
        QVERIFY(archiveRules(dir.path()) != w->categories().rules());
        // Tells the window that the archive may have changed, which starts the pass that stores
        // the waiting edit.
        w->archiveChanged();
        QVERIFY(w->isPreparing());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isPreparing(), 10000);
        settle(*w);
        QCOMPARE(archiveRules(dir.path()), w->categories().rules());
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("9 calls"));
    }

    // Two edits while a preparation waits: one more pass, by the newest table.
    void categoriesEditedWhilePreparing()
    {
        QTemporaryDir dir;
        WriteLock lock;
        QVERIFY(freshArchive(dir) && lock.take(dir.path()));
        auto w = makeWindow(dir.path());
        editCategories(*w, QStringLiteral("3\tMobile\n"));
        // The second edit comes while the lock still holds the first pass back. The table stored
        // in the end must be this one, with both categories.
        editCategories(*w, QStringLiteral("3\tMobile\n0\tLand\n"));
        QVERIFY(w->isPreparing());
        lock.release();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isPreparing(), 10000);
        // Land comes before Mobile although the text lists them the other way round.
        QCOMPARE(w->categories().names(),
            (QStringList {
                QStringLiteral("Land"), QStringLiteral("Mobile"), QStringLiteral("Other") }));
        QVERIFY(isPrepared(dir.path(), w->categories()));
        QCOMPARE(archiveRules(dir.path()), w->categories().rules());
        // Land: 0612345678, 00441234567, 0298765432; mobile 2; other 4.
        QStringList perCategory;
        // Joins the category and its count, so one comparison covers the order, the counts and the
        // total.
        for (int r = 0; r < w->totalsTable(1)->rowCount(); ++r)
            perCategory << w->totalsTable(1)->item(r, 0)->text() + QLatin1Char(' ')
                    + w->totalsTable(1)->item(r, 1)->text();
        QCOMPARE(perCategory,
            (QStringList { QStringLiteral("Land 3"), QStringLiteral("Mobile 2"),
                QStringLiteral("Other 4"), QStringLiteral("Total 9") }));
    }

    // Closed while its preparation waits for the lock: the window waits for
    // it to give up, and nothing is left half done or running.
    void destroyedWhilePreparing()
    {
        QTemporaryDir dir;
        WriteLock lock;
        QVERIFY(freshArchive(dir) && lock.take(dir.path()));
        {
            // The wait of 300 ms bounds how long destroying the window can take, since the lock is
            // not released until it is gone.
            auto w = makeWindow(dir.path(), 300);
            w->updateTotals(); // the preparation starts once the totals are shown
            settle(*w);
            QVERIFY(w->isPreparing());
        }
        lock.release();
        auto w = makeWindow(dir.path());
        // The new window still has the whole preparation to do, so the one cut short did not leave
        // the archive marked as prepared.
        QVERIFY(w->isPreparing());
        QCOMPARE(w->model().rowCount(), 9);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isPreparing(), 10000);
        settle(*w);
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("9 calls"));
    }

    // The exports offer a name in the window's language, for the period
    // shown, in the folder of the last export (the Documents before the
    // first), remembered by the next window.
    void exportNamesAndFolder_data()
    {
        QTest::addColumn<bool>("italian");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("pdf");
        QTest::newRow("last month")
            << false << int(CallPeriod::LastMonth) << QStringLiteral("calls-2026-02.csv")
            << QStringLiteral("report-2026-02.pdf");
        QTest::newRow("everything, Italian")
            << true << int(CallPeriod::All) << QStringLiteral("chiamate-2026-03-20.csv")
            << QStringLiteral("rapporto-2026-03-20.pdf");
        QTest::newRow("this year, Italian")
            << true << int(CallPeriod::ThisYear) << QStringLiteral("chiamate-2026.csv")
            << QStringLiteral("rapporto-2026.pdf");
    }
    void exportNamesAndFolder()
    {
        QFETCH(bool, italian);
        QFETCH(int, period);
        QFETCH(QString, csv);
        QFETCH(QString, pdf);
        // A settings folder of its own, so that no folder from another test's export is
        // remembered.
        QTemporaryDir settings, exports;
        const QString archive = CallArchive::defaultLocation(m_dir.path());
        const QString documents
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Without a Documents folder the home folder is offered.
        const QString firstFolder = documents.isEmpty() ? QDir::homePath() : documents;
        // Both windows are opened by the same steps on the same settings, so what the second one
        // knows of the first can have come just from what was stored.
        const auto open = [&] {
            auto w = makeWindow(settings.path(), 10000, archive);
            if (italian) {
                Stringhe strings;
                w->setLanguage(strings, QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"));
            }
            w->periodBox()->setCurrentIndex(w->periodBox()->findData(period));
            w->refresh();
            settle(*w);
            return w;
        };
        {
            auto w = open();
            m_dialogs.shown.clear();
            m_dialogs.fileAnswers.enqueue(exports.filePath(csv));
            w->exportCsv();
            // The recorder joins the folder and the name offered with "|", so one comparison
            // checks both.
            QCOMPARE(m_dialogs.shown.first().extra, firstFolder + QLatin1Char('|') + csv);
            QVERIFY(QFile::exists(exports.filePath(csv)));
        }
        auto w = open();
        m_dialogs.shown.clear();
        // An answer without a value cancels the save; the dialog has been recorded by then, and
        // what it offered is what matters here.
        m_dialogs.fileAnswers.enqueue(std::nullopt);
        w->saveReportPdf();
        QCOMPARE(m_dialogs.shown.first().extra, exports.path() + QLatin1Char('|') + pdf);
        // A folder gone since: the Documents again.
        QVERIFY(exports.remove());
        m_dialogs.shown.clear();
        // No answer is queued, so this save is cancelled too.
        w->exportCsv();
        QCOMPARE(m_dialogs.shown.first().extra, firstFolder + QLatin1Char('|') + csv);
    }

    // The table's date, number and category show whole, in both languages;
    // the device keeps no more than its name needs; the filter bar shows its
    // longest period whole; a filter change starts the table at its top and
    // typing a number moves nothing.
    void tableAndFiltersShowWhole_data()
    {
        QTest::addColumn<bool>("italian");
        QTest::addColumn<int>("width");
        QTest::newRow("English, 1100") << false << 1100;
        QTest::newRow("Italian, 1100") << true << 1100;
        QTest::newRow("Italian, 850") << true << 850;
    }
    void tableAndFiltersShowWhole()
    {
        QFETCH(bool, italian);
        QFETCH(int, width);
        // The splitter as a first opening places it, not as an earlier row left it.
        QFile::remove(QDir(m_dir.path()).filePath(QStringLiteral("ArchiveWindow.ini")));
        auto w = makeWindow();
        if (italian) {
            Stringhe strings;
            w->setLanguage(strings, QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"));
        }
        w->resize(width, 300);
        w->show();
        // The column widths and the geometry are final once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTableView *table = w->table();
        const QFontMetrics fm = table->fontMetrics();
        for (CallColumn column : { CallColumn::DateTime, CallColumn::Number, CallColumn::Category })
            for (int r = 0; r < w->model().rowCount(); ++r) {
                const QString text = w->model().index(r, int(column)).data().toString();
                // The column must be wider than its longest text in the table's own font, or the
                // text would be cut with dots.
                QVERIFY2(
                    table->columnWidth(int(column)) > fm.horizontalAdvance(text), qPrintable(text));
            }
        const int device = table->columnWidth(int(CallColumn::Device));
        // The device column may take less than a quarter of the view, so a short name does not
        // push the others out.
        QVERIFY2(device < table->viewport()->width() / 4,
            qPrintable(QStringLiteral("%1 of %2").arg(device).arg(table->viewport()->width())));
        QComboBox *period = w->periodBox();
        for (int i = 0; i < period->count(); ++i)
            QVERIFY2(period->width() > period->fontMetrics().horizontalAdvance(period->itemText(i)),
                qPrintable(period->itemText(i)));

        // Fewer rows in view than the nine of the archive.
        table->setMaximumHeight(table->verticalHeader()->defaultSectionSize() * 5);
        QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0);
        table->scrollToBottom();
        QVERIFY(table->verticalScrollBar()->value() > 0);
        const QRect before = table->geometry();
        // Typing is simulated key by key, and the filter is applied by the window after its pause.
        // Fewer rows than nine show that this has happened.
        QTest::keyClicks(w->numberEdit(), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(w->model().rowCount() < 9, 2000);
        QCOMPARE(table->verticalScrollBar()->value(), 0);
        // The table kept its place and size while the filter changed.
        QCOMPARE(table->geometry(), before);
        // The clear button Qt can put into a line edit is a tool button inside it; none may appear
        // while typing.
        QCOMPARE(w->numberEdit()->findChildren<QToolButton *>().size(), 0);
    }

    // A report for some users says which in its heading, by their names.
    void reportNamesTheUsersChosen()
    {
        auto w = makeWindow();
        // Ticks users 1 and 2 and leaves out 3.
        for (QAction *a : w->usersMenu()->actions())
            a->setChecked(a->data().toInt() != 3);
        w->refresh();
        settle(*w);
        QVERIFY2(w->shownTotals()->lines.contains(QStringLiteral("Users: 1 Mario, 2 Anna")),
            qPrintable(w->shownTotals()->lines.join(QLatin1Char('|'))));
        for (QAction *a : w->usersMenu()->actions())
            a->setChecked(false);
        w->refresh();
        settle(*w);
        // With no user ticked the report covers them all, and its heading must not name any.
        for (const QString &line : w->shownTotals()->lines)
            QVERIFY(!line.startsWith(QStringLiteral("Users:")));
    }

    void italianTexts()
    {
        const QString lan = m_dir.filePath(QStringLiteral("Italiano.lan"));
        QStringList lines;
        // A language file starts with one line for each text of Stringhe, found by position. The
        // texts of the viewer follow as key=value, so the first part has to be complete before
        // them.
        for (int i = 0; i < Stringhe::KeyCount; ++i)
            lines << QStringLiteral("line %1").arg(i + 1);
        // One text the viewer knows and one it does not; the unknown one must do no harm.
        lines << QStringLiteral("MessNumChiamate=%1 chiamate") << QStringLiteral("Unknown=x");
        QVERIFY(writeBytes(lan, lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"));
        auto w = makeWindow();
        Stringhe strings;
        strings.setNomeUtente(QStringLiteral("Utente"));
        w->setLanguage(strings, lan);
        settle(*w);
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("9 chiamate"));
        // User 3 has no name in the archive, so the word set in the Stringhe takes the place of
        // "User".
        QCOMPARE(w->totalsTable(0)->item(2, 1)->text(), QStringLiteral("Utente 3"));
        // A text the file lacks stays the built-in one.
        QCOMPARE(w->windowTitle(), QStringLiteral("Call archive"));
    }
};

QTEST_MAIN(TstArchiveWindow)
#include "tst_archivewindow.moc"
