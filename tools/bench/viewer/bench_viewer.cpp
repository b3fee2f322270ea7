// The archive window over a large archive.
//   bench_viewer [calls] [archive file | server]
//
// Builds an archive of `calls` calls (default 1,000,000; kept when a file is
// given, and reused when it is there already), then times:
//  - the first opening: its first rows, its totals, and the preparation of
//    the archive (counts, keys, indexes) on a thread meanwhile;
//  - opening the window until its first rows and totals are shown;
//  - each filter and each sort, table and totals together;
//  - scrolling from top to bottom: the longest step and the whole way;
//  - the PDF report of a month of 10,000 calls, totals and itemised calls.
// A server is a PostgreSQL database named as the archive is ("postgresql://..."
// or "service=NAME"): filled when it holds no calls, reused when it does. The
// month of the report is always a file. tools/bench/pg_cluster.sh starts a
// throw-away server and prints its location:
//   bench_viewer 1000000 "$(tools/bench/pg_cluster.sh start /tmp/vocard-pg)"

#include "callrecords.h"

#include "archive/callalerts.h"
#include "archive/callarchive.h"
#include "archive/packedcalltime.h"
#include "base/dialogs.h"
#include "viewer/callreport.h"
#include "viewer/callrowsmodel.h"
#include "viewer/report/reportpainter.h"
#include "viewer/widgets/archivewindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

class SilentDialogs : public Dialogs {
public:
    void message(const QString &, const QString &, Icon) override { }
    bool askYesNo(const QString &, const QString &, Icon) override { return false; }
    QString inputBox(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileRequest &) override { return std::nullopt; }
    void beep() override { }
};

// Calls of 31 users, oldest first, every `minutes` minutes from start.
bool fill(const QString &path, int calls, const QDate &start, int minutes)
{
    CallArchive archive;
    if (!archive.open(path))
        return false;
    const QList<QByteArray> records = CallRecords::generate(calls, 32, start, 7);
    RegisterBatch batch;
    batch.device = QStringLiteral("Office");
    batch.year = start.year();
    // The generated times are replaced by evenly spaced ones, so the density
    // of a month is known.
    QDateTime when(start, QTime(8, 0));
    for (QByteArray r : records) {
        const QDate d = when.date();
        r[2] = char(d.daysInMonth() - d.day() + 1);
        r[3] = char(13 - d.month());
        r[4] = char(24 - when.time().hour());
        r[5] = char(60 - when.time().minute());
        batch.records += r;
        when = when.addSecs(qint64(minutes) * 60);
    }
    const RegisterArchiveResult result = archive.addRegister(batch);
    if (!result.complete)
        std::printf("archive: %s\n", qPrintable(result.error.message));
    return result.complete;
}

double ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0); // figures as they come, also into a file
    if (argc > 1 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        std::printf(
            "bench_viewer [CALLS [FILE | SERVER]]\n"
            "  Times the archive window over CALLS calls (default 1000000): opening, every\n"
            "  filter and sort with its totals, scrolling, and the PDF report of a month.\n"
            "  FILE: an SQLite archive, kept and reused (default: a temporary one).\n"
            "  SERVER: a PostgreSQL database, \"postgresql://...\" or \"service=NAME\",\n"
            "  filled when it holds no calls; the month of the report stays a file.\n"
            "  A throw-away server: tools/bench/pg_cluster.sh start FOLDER prints its\n"
            "  location, tools/bench/pg_cluster.sh stop FOLDER stops it.\n");
        return 0;
    }
    const int calls = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : dir.filePath(QStringLiteral("VocardArchive.sqlite"));
    const bool server
        = ArchiveDialect::forLocation(path).engine == ArchiveDialect::Engine::Postgres;
    // The window's settings and categories: beside the file, or kept apart.
    const QString folder = server ? dir.path() : QFileInfo(path).absolutePath();
    std::printf("archive: %s\n", qPrintable(ArchiveDialect::forLocation(path).displayName(path)));

    QElapsedTimer t;
    bool empty = !QFileInfo::exists(path);
    if (server) {
        CallArchive archive;
        if (!archive.open(path)) {
            std::printf("%s\n", qPrintable(archive.lastError().message));
            return 1;
        }
        empty = archive.callCount() <= 0;
    }
    if (empty) {
        t.start();
        // One call a minute from the start of 2025: about 23 months for a million.
        if (!fill(path, calls, QDate(2025, 1, 1), 1))
            return 1;
        std::printf("archive of %d calls built in %.1f s\n", calls, ms(t) / 1000);
    }

    SilentDialogs dialogs;
    ArchiveWindow::Environment env;
    env.settingsFolder = folder;
    env.archiveLocation = path;
    env.dialogs = &dialogs;
    env.today = [] { return QDate(2026, 11, 20); };

    t.start();
    {
        // The first opening shows its rows at once and prepares the archive
        // (counts, keys and indexes) on a thread meanwhile; both are timed.
        ArchiveWindow first(env);
        first.resize(1200, 700);
        first.show();
        std::printf("first opening, first rows shown     %8.1f ms  (%d rows read%s)\n", ms(t),
            first.model().rowCount(), first.isPreparing() ? ", preparing" : "");
        bool totalsTold = false;
        while (first.isPreparing() || !first.shownTotals()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!totalsTold && first.shownTotals()) {
                totalsTold = true;
                std::printf("  ... its totals and charts         %8.1f ms%s\n", ms(t),
                    first.isPreparing() ? "  (while preparing)" : "");
            }
        }
        std::printf("  ... the archive prepared          %8.1f ms\n", ms(t));
    }
    if (!server) {
        // What the alerts cost on disk beside the calls, indexes included, in
        // the archive as the window keeps it.
        CallArchive archive;
        archive.open(path);
        QSqlQuery q(archive.database());
        if (q.exec(QStringLiteral(
                "SELECT CASE WHEN s.tbl_name = 'alerts' THEN 1 ELSE 0 END, SUM(d.pgsize) FROM "
                "dbstat d JOIN sqlite_schema s ON s.name = d.name WHERE s.tbl_name IN "
                "('records', 'alerts') GROUP BY 1"))) {
            double calls = 0, alerts = 0;
            while (q.next())
                (q.value(0).toInt() ? alerts : calls) = q.value(1).toDouble();
            if (calls > 0)
                std::printf("alerts on disk beside the calls: %.1f MB / %.1f MB (%.0f %%)\n",
                    alerts / 1e6, calls / 1e6, 100 * alerts / calls);
        }
    }

    t.start();
    ArchiveWindow w(env);
    w.resize(1200, 700);
    w.show();
    // The rows are there when the window is; the totals follow from the event loop.
    std::printf("window open, first rows shown       %8.1f ms  (%d rows read)\n", ms(t),
        w.model().rowCount());
    while (!w.shownTotals())
        QApplication::processEvents();
    std::printf("  ... then its totals and charts    %8.1f ms  (%lld calls)\n", ms(t),
        w.shownTotals()->totals.total());

    // The whole change as the operator sees it, and its database part alone:
    // the table's first rows and the totals.
    CallArchive reader;
    reader.open(path);
    ExtraTexts texts;
    const CallCategories &categories = w.categories();
    EntryNameBook names;
    const CallViewQuery query(categories, names);
    // The totals come from the window's reader thread: a figure ends when
    // they are shown.
    const auto settle = [&] {
        QApplication::processEvents();
        while (w.totalsPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto timed = [&](const char *what, const std::function<void()> &change) {
        change();
        t.start();
        w.refresh();
        settle();
        const double whole = ms(t);
        CallRowsModel model(query);
        model.setFilter(w.currentFilter());
        t.start();
        model.reload(reader.database());
        const double rows = ms(t);
        t.start();
        CallReportRequest request;
        request.filter = w.currentFilter();
        buildCallTotals(reader.database(), query, request, texts, nullptr);
        std::printf("%-30s %7.1f ms  (rows %5.1f ms, totals %5.1f ms; %lld calls)\n", what, whole,
            rows, ms(t), w.shownTotals() ? w.shownTotals()->totals.total() : -1LL);
    };
    QComboBox *period = w.periodBox();
    timed("filter: this month",
        [&] { period->setCurrentIndex(period->findData(int(CallPeriod::ThisMonth))); });
    timed("filter: last month",
        [&] { period->setCurrentIndex(period->findData(int(CallPeriod::LastMonth))); });
    timed("filter: this year",
        [&] { period->setCurrentIndex(period->findData(int(CallPeriod::ThisYear))); });
    timed("filter: all periods",
        [&] { period->setCurrentIndex(period->findData(int(CallPeriod::All))); });
    timed("filter: users 3 and 7", [&] {
        for (QAction *a : w.usersMenu()->actions())
            a->setChecked(a->data().toInt() == 3 || a->data().toInt() == 7);
    });
    timed("filter: every user again", [&] {
        for (QAction *a : w.usersMenu()->actions())
            a->setChecked(false);
    });
    timed("filter: category mobile", [&] {
        for (QAction *a : w.categoriesMenu()->actions())
            a->setChecked(a->text() == QLatin1String("Mobile"));
    });
    timed("filter: every category again", [&] {
        for (QAction *a : w.categoriesMenu()->actions())
            a->setChecked(false);
    });
    timed("filter: number contains 555", [&] { w.numberEdit()->setText(QStringLiteral("555")); });
    timed("filter: number cleared", [&] { w.numberEdit()->clear(); });

    const char *columns[] = { "date and time", "user", "name", "number", "category", "device" };
    for (int c = 0; c < CallColumnCount; ++c)
        for (Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            t.start();
            w.table()->horizontalHeader()->setSortIndicator(c, order);
            w.refresh(); // a sort alone leaves the totals; timed with them all the same
            settle();
            std::printf("sort: %-10s %-4s + totals         %8.1f ms\n", columns[c],
                order == Qt::AscendingOrder ? "up" : "down", ms(t));
        }
    w.table()->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);

    // Scrolling: the view asks for more rows whenever it reaches the end.
    {
        QScrollBar *bar = w.table()->verticalScrollBar();
        double longest = 0;
        int steps = 0;
        QElapsedTimer all;
        all.start();
        const int limit = 400;
        while (w.model().canFetchMore() && steps < limit) {
            t.start();
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            longest = std::max(longest, ms(t));
            ++steps;
        }
        std::printf("scroll: %d steps to the end of %d rows: longest step %.1f ms, all %.0f ms\n",
            steps, w.model().rowCount(), longest, ms(all));
        t.start();
        while (w.model().canFetchMore())
            w.model().fetchMore();
        std::printf(
            "scroll: the rest read in chunks: %d rows in %.0f ms\n", w.model().rowCount(), ms(t));
        t.start();
        bar->setValue(0);
        QApplication::processEvents();
        bar->setValue(bar->maximum() / 2);
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        std::printf("scroll: top, middle, bottom of all rows %.1f ms\n", ms(t));
    }

    // The reports of the whole archive with its alerts: a month, every period.
    {
        CallReportRequest request;
        request.filter.from = CallFilter::startOfDay(QDate(2026, 2, 1));
        request.filter.to = CallFilter::endOfDay(QDate(2026, 2, 28));
        for (bool all : { false, true }) {
            if (all)
                request.filter = CallFilter();
            t.start();
            const std::optional<CallReportData> data
                = buildCallReport(reader.database(), query, request, texts, nullptr);
            const double read = ms(t);
            const QString pdf = dir.filePath(QStringLiteral("whole.pdf"));
            if (!data || !writeCallReportPdf(pdf, *data))
                return 1;
            std::printf("PDF report of %s, %lld calls, %s alerts: %.0f ms (%.0f ms reading)\n",
                all ? "every period" : "a month", data->totals.total(),
                data->alertsPerRule ? qPrintable(data->alertsPerRule->rows.constLast().at(2))
                                    : "no",
                ms(t), read);
        }
    }

    // The Alerts tab: its first pages and its counts, of a month and of every
    // period, and the page after the last alert but one.
    {
        AlertFilter month;
        month.unacknowledgedOnly = false;
        month.from = PackedCallTime(QDate(2026, 2, 1), 0, 0).value();
        month.to = PackedCallTime(QDate(2026, 2, 28), 23, 59).value();
        AlertFilter every;
        every.unacknowledgedOnly = false;
        for (const auto &[what, filter] :
            { std::pair<const char *, AlertFilter>("a month", month), { "every period", every } }) {
            t.start();
            const auto page = CallAlerts::readPage(reader.database(), filter, std::nullopt, 200);
            const double first = ms(t);
            t.start();
            const auto next = page && !page->isEmpty() ? CallAlerts::readPage(reader.database(),
                                  filter, CallAlerts::positionOf(page->constLast()), 200)
                                                       : std::nullopt;
            const double second = ms(t);
            t.start();
            const auto counted = CallAlerts::count(reader.database(), filter);
            const double counting = ms(t);
            std::printf("alerts of %s: first page %.1f ms, next %.1f ms, counts %.1f ms (%lld "
                        "alerts)\n",
                what, first, second, counting, counted ? counted->all : -1LL);
            if (!page || !next || !counted)
                return 1;
        }
    }

    // The report of a month of 10,000 calls.
    {
        const QString monthPath = dir.filePath(QStringLiteral("month.sqlite"));
        // 10,000 calls 4 minutes apart: 27.8 days of February 2026.
        if (!fill(monthPath, 10000, QDate(2026, 2, 1), 4))
            return 1;
        ExtraTexts texts;
        CallCategories categories(CallCategories::defaultRules(texts), QStringLiteral("Other"));
        EntryNameBook names;
        names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
        CallArchive archive;
        archive.open(monthPath);
        const CallViewQuery query(categories, names);
        CallReportRequest request;
        request.filter.from = CallFilter::startOfDay(QDate(2026, 2, 1));
        request.filter.to = CallFilter::endOfDay(QDate(2026, 2, 28));
        for (bool itemised : { false, true }) {
            request.itemised = itemised;
            // The processor's time beside the clock's: on a busy machine the
            // clock also counts the others' work.
            const std::clock_t cpu = std::clock();
            t.start();
            const std::optional<CallReportData> data
                = buildCallReport(archive.database(), query, request, texts, nullptr);
            const double read = ms(t);
            const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
            if (!data || !writeCallReportPdf(pdf, *data))
                return 1;
            std::printf("PDF report of a month, %lld calls%s: %.0f ms (%.0f ms reading, %.0f ms "
                        "processor), %lld KiB\n",
                data->totals.total(), itemised ? ", itemised" : "", ms(t), read,
                double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC, QFileInfo(pdf).size() / 1024);
        }
    }
    return 0;
}
