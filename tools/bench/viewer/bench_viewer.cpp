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
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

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

// A firm of `devices` branches keeping three years (2024 to 20 November
// 2026): each branch has its share of the calls, its own users, some busier
// than others, and its own numbers, some called often, beside a few every
// branch calls; calls in office hours on working days, fewer on Saturdays
// and in August. Each branch is one register, imported as a download is.
QList<QByteArray> branchRecords(int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    // Numbers as dialled in Italy: mobiles, landlines with their area code,
    // abroad, short ones; the device stores the digit 0 as 10.
    const auto number = [&](QRandomGenerator &g) {
        QList<quint8> d;
        const quint32 kind = g.bounded(100u);
        const auto add = [&](int n) {
            for (int k = 0; k < n; ++k)
                d << quint8(g.bounded(10u));
        };
        if (kind < 45) {
            d << 3 << quint8(g.bounded(3u) + 2);
            add(8);
        } else if (kind < 85) {
            d << 0;
            add(5 + int(g.bounded(5u)));
        } else if (kind < 95) {
            d << 0 << 0 << quint8(1 + g.bounded(9u));
            add(7 + int(g.bounded(5u)));
        } else {
            d << 1;
            add(2 + int(g.bounded(3u)));
        }
        for (quint8 &x : d)
            if (x == 0)
                x = 10;
        return d;
    };
    QRandomGenerator shared(4711); // the same for every branch
    QList<QList<quint8>> pool;
    for (int i = 0; i < 300; ++i)
        pool << number(shared);
    for (int i = 0; i < 4000; ++i)
        pool << number(rng);
    // Some numbers called often, the weight falling with the place (Zipf).
    const auto zipf = [&](int n) {
        const double u = rng.generateDouble();
        return std::min(n - 1, int(std::pow(double(n + 1), u)) - 1);
    };
    const auto anyNumber
        = [&](int n) { return rng.bounded(2u) == 0 ? zipf(n) : int(rng.bounded(quint32(n))); };
    QVector<int> users;
    for (int u = 1; u < 32; ++u)
        users << u;
    std::shuffle(users.begin(), users.end(), rng);
    const int active = 10 + int(rng.bounded(21u));

    const QDate first(2024, 1, 1), last(2026, 11, 19);
    QVector<double> weight;
    double sum = 0;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        double w = d.dayOfWeek() <= 5 ? 1.0 : d.dayOfWeek() == 6 ? 0.25 : 0.02;
        if (d.month() == 8)
            w *= 0.4;
        weight << w;
        sum += w;
    }
    // Hours of a working day: the morning, a lunch break, the afternoon.
    static const int hourWeight[24]
        = { 0, 0, 0, 0, 0, 0, 0, 1, 6, 10, 11, 10, 6, 2, 5, 9, 9, 7, 3, 1, 0, 0, 0, 0 };
    QList<QByteArray> records;
    records.reserve(count);
    double due = 0;
    int made = 0;
    int day = 0;
    for (QDate d = first; d <= last; d = d.addDays(1), ++day) {
        due += weight[day] * count / sum;
        const int today = d == last ? count - made : int(due) - made;
        QVector<int> minutes;
        for (int i = 0; i < today; ++i) {
            int h = int(rng.bounded(80u));
            int hour = 0;
            while (h >= hourWeight[hour])
                h -= hourWeight[hour++];
            minutes << hour * 60 + int(rng.bounded(60u));
        }
        std::sort(minutes.begin(), minutes.end());
        for (int m : minutes) {
            const int user = users[zipf(active)];
            records << CallRecords::make(quint8(user), QDateTime(d, QTime(m / 60, m % 60)),
                pool[anyNumber(int(pool.size()))]);
        }
        made += today;
    }
    return records;
}

bool fillBranches(const QString &path, qint64 calls, int devices)
{
    CallArchive archive;
    if (!archive.open(path))
        return false;
    for (int b = 0; b < devices; ++b) {
        QElapsedTimer t;
        t.start();
        RegisterBatch batch;
        batch.device = QStringLiteral("Branch %1").arg(b + 1, 2, 10, QLatin1Char('0'));
        batch.year = 2024;
        const int count = int(calls / devices + (b < calls % devices ? 1 : 0));
        for (const QByteArray &r : branchRecords(count, quint32(1000 + b)))
            batch.records += r;
        const RegisterArchiveResult result = archive.addRegister(batch);
        if (!result.complete) {
            std::printf("archive: %s\n", qPrintable(result.error.message));
            return false;
        }
        std::printf("  %s: %lld calls imported in %.1f s\n", qPrintable(batch.device),
            result.callsAdded, double(t.elapsed()) / 1000);
    }
    return true;
}

// A TCP link to the server's local socket that holds each chunk back for a
// while in each direction, on a thread of its own: the window's statements
// wait for it on the main thread.
class DelayingProxy {
public:
    DelayingProxy(const QString &socket, int oneWayMs)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                auto *server = new QTcpServer(&m_context);
                QObject::connect(server, &QTcpServer::newConnection, server, [=] {
                    while (QTcpSocket *client = server->nextPendingConnection())
                        link(client, socket, oneWayMs);
                });
                if (server->listen(QHostAddress::LocalHost))
                    m_port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~DelayingProxy()
    {
        QMetaObject::invokeMethod(
            &m_context, [&] { qDeleteAll(m_context.children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    static void forward(QIODevice *from, QIODevice *to, int ms)
    {
        QObject::connect(from, &QIODevice::readyRead, to, [=] {
            const QByteArray chunk = from->readAll();
            // Timers of the same interval fire in the order they were set.
            QTimer::singleShot(ms, Qt::PreciseTimer, to, [=] { to->write(chunk); });
        });
    }
    void link(QTcpSocket *client, const QString &socket, int ms)
    {
        client->setParent(&m_context);
        auto *server = new QLocalSocket(client);
        forward(client, server, ms);
        forward(server, client, ms);
        QObject::connect(server, &QLocalSocket::disconnected, client,
            [=] { QTimer::singleShot(ms, client, [=] { client->disconnectFromHost(); }); });
        QObject::connect(client, &QTcpSocket::disconnected, client,
            [=] { QTimer::singleShot(ms, client, [=] { client->deleteLater(); }); });
        server->connectToServer(socket);
    }

    QThread m_thread;
    QObject m_context;
    quint16 m_port = 0;
};

// The local socket of a server named "postgresql:///NAME?host=FOLDER&port=N".
QString serverSocket(const QString &location)
{
    const QUrlQuery q(QUrl(location).query());
    const QString port = q.hasQueryItem(QStringLiteral("port"))
        ? q.queryItemValue(QStringLiteral("port"))
        : QStringLiteral("5432");
    return q.queryItemValue(QStringLiteral("host")) + QStringLiteral("/.s.PGSQL.") + port;
}

QString throughProxy(const QString &location, quint16 port)
{
    QUrl url(location);
    QUrlQuery q(url.query());
    q.removeAllQueryItems(QStringLiteral("host"));
    q.removeAllQueryItems(QStringLiteral("port"));
    url.setQuery(q);
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    return url.toString();
}

// The machine's load over the last minute, as each figure is printed.
QByteArray loadNow()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QByteArray("  [load ") + f.readAll().split(' ').value(0) + ']';
}
#define LOAD loadNow().constData()

// Plans of the statements a figure ran: the server logs each one's plan
// (auto_explain, analysed, with its buffers) while the figures run, and the
// part of the log each figure wrote goes under its name.
class PlanLog {
public:
    PlanLog(const QString &log, const QString &out)
        : m_log(log)
        , m_out(out)
    {
    }
    bool active() const { return !m_out.isEmpty(); }
    void start()
    {
        if (active())
            m_at = QFileInfo(m_log).size();
    }
    void end(const QString &figure)
    {
        if (!active())
            return;
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_at))
            return;
        m_sections << qMakePair(figure, QString::fromUtf8(f.readAll()));
    }
    bool write(const QString &header) const
    {
        QFile f(m_out);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QString text = header;
        for (const auto &[figure, log] : m_sections) {
            text += QStringLiteral("\n## ") + figure + QStringLiteral("\n\n```\n");
            // Each statement once: a scroll repeats the same few. An entry is
            // its first line, the time, then its plan's lines, each after a tab.
            QStringList seen;
            for (const QString &entry : log.split(QStringLiteral("LOG:  duration: "))) {
                const QStringList lines = entry.split(QLatin1Char('\n'));
                QStringList plan;
                for (int i = 1; i < lines.size() && lines.at(i).startsWith(QLatin1Char('\t')); ++i)
                    plan << lines.at(i).mid(1);
                // The statements over the calls, their counts and alerts; not the
                // settings' and the catalogue's few rows.
                static const QRegularExpression large(
                    QStringLiteral("\\b(records|records_masked|call_days|alerts)\\b"));
                if (plan.isEmpty() || !plan.first().startsWith(QLatin1String("Query Text:"))
                    || !large.match(plan.first()).hasMatch() || seen.contains(plan.first()))
                    continue;
                seen << plan.first();
                text += QStringLiteral("duration: ") + lines.first().section(QLatin1Char(' '), 0, 1)
                    + QLatin1Char('\n') + plan.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
            }
            text += QStringLiteral("```\n");
        }
        return f.write(text.toUtf8()) > 0;
    }

private:
    QString m_log, m_out;
    qint64 m_at = 0;
    QList<QPair<QString, QString>> m_sections;
};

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
    QStringList args;
    int devices = 1;
    int delayMs = 0;
    bool loadOnly = false;
    QString explainPath, serverLog;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--devices") && i + 1 < argc)
            devices = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (a == QLatin1String("--delay") && i + 1 < argc)
            delayMs = std::max(0, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (a == QLatin1String("--explain") && i + 2 < argc) {
            explainPath = QString::fromLocal8Bit(argv[++i]);
            serverLog = QString::fromLocal8Bit(argv[++i]);
        } else if (a == QLatin1String("--load-only"))
            loadOnly = true;
        else
            args << a;
    }
    const qint64 calls = !args.isEmpty() ? args.at(0).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString stored
        = args.size() > 1 ? args.at(1) : dir.filePath(QStringLiteral("VocardArchive.sqlite"));
    const bool server
        = ArchiveDialect::forLocation(stored).engine == ArchiveDialect::Engine::Postgres;
    // The window's settings and categories: beside the file, or kept apart.
    const QString folder = server ? dir.path() : QFileInfo(stored).absolutePath();
    std::printf(
        "archive: %s\n", qPrintable(ArchiveDialect::forLocation(stored).displayName(stored)));

    QElapsedTimer t;
    bool empty = !QFileInfo::exists(stored);
    if (server) {
        CallArchive archive;
        if (!archive.open(stored)) {
            std::printf("%s\n", qPrintable(archive.lastError().message));
            return 1;
        }
        empty = archive.callCount() <= 0;
    }
    if (empty) {
        t.start();
        // One call a minute from the start of 2025: about 23 months for a million.
        if (devices > 1 ? !fillBranches(stored, calls, devices)
                        : !fill(stored, int(calls), QDate(2025, 1, 1), 1))
            return 1;
        std::printf("archive of %lld calls from %d devices built in %.1f s\n", calls, devices,
            ms(t) / 1000);
    }
    if (loadOnly)
        return 0;
    // The figures through a link that delays each round trip, as a far
    // server's would.
    std::unique_ptr<DelayingProxy> proxy;
    QString path = stored;
    if (server && delayMs > 0) {
        proxy = std::make_unique<DelayingProxy>(serverSocket(stored), delayMs / 2);
        if (!proxy->listening()) {
            std::printf("the proxy cannot listen\n");
            return 1;
        }
        path = throughProxy(stored, proxy->port());
        std::printf("through a proxy adding %d ms to each round trip\n", delayMs);
    }

    // Plans: every session of the role from here on logs them; taken off again
    // at the end, also when a figure fails.
    PlanLog plans(serverLog, server ? explainPath : QString());
    const auto roleSettings = [&](bool on) {
        CallArchive admin;
        if (!admin.open(stored))
            return false;
        QSqlQuery q(admin.database());
        const QStringList statements = on
            ? QStringList { QStringLiteral("ALTER ROLE CURRENT_USER SET session_preload_libraries "
                                           "= 'auto_explain'"),
                  QStringLiteral("ALTER ROLE CURRENT_USER SET auto_explain.log_min_duration = 0"),
                  QStringLiteral("ALTER ROLE CURRENT_USER SET auto_explain.log_analyze = on"),
                  QStringLiteral("ALTER ROLE CURRENT_USER SET auto_explain.log_buffers = on") }
            : QStringList { QStringLiteral("ALTER ROLE CURRENT_USER RESET ALL") };
        for (const QString &statement : statements)
            if (!q.exec(statement)) {
                std::printf("%s\n", qPrintable(q.lastError().text()));
                return false;
            }
        return true;
    };
    if (plans.active() && !roleSettings(true))
        return 1;
    const std::shared_ptr<void> planGuard(nullptr, [&](void *) {
        if (plans.active()) {
            roleSettings(false);
            plans.write(QStringLiteral(
                "# Plans of the archive window's statements on PostgreSQL\n\n"
                "Written by `bench_viewer %1 SERVER --devices %2 --explain FILE LOG`: each "
                "statement the window ran for a figure, once, as the server planned and ran it "
                "(auto_explain: analysed, with buffers; times include its measuring). A plan that "
                "reads a whole table where an index used to serve is a lost index.\n")
                            .arg(calls)
                            .arg(devices));
        }
    });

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
        std::printf("first opening, first rows shown     %8.1f ms  (%d rows read%s)%s\n", ms(t),
            first.model().rowCount(), first.isPreparing() ? ", preparing" : "", LOAD);
        bool totalsTold = false;
        while (first.isPreparing() || !first.shownTotals()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!totalsTold && first.shownTotals()) {
                totalsTold = true;
                std::printf("  ... its totals and charts         %8.1f ms%s%s\n", ms(t),
                    first.isPreparing() ? "  (while preparing)" : "", LOAD);
            }
        }
        std::printf("  ... the archive prepared          %8.1f ms%s\n", ms(t), LOAD);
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

    plans.start();
    t.start();
    ArchiveWindow w(env);
    w.resize(1200, 700);
    w.show();
    // The rows are there when the window is; the totals follow from the event loop.
    std::printf("window open, first rows shown       %8.1f ms  (%d rows read)%s\n", ms(t),
        w.model().rowCount(), LOAD);
    while (!w.shownTotals())
        QApplication::processEvents();
    std::printf("  ... then its totals and charts    %8.1f ms  (%lld calls)%s\n", ms(t),
        w.shownTotals()->totals.total(), LOAD);
    plans.end(QStringLiteral("window open on the whole archive"));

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
        plans.start();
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
        std::printf("%-30s %7.1f ms  (rows %5.1f ms, totals %5.1f ms; %lld calls)%s\n", what, whole,
            rows, ms(t), w.shownTotals() ? w.shownTotals()->totals.total() : -1LL, LOAD);
        plans.end(QString::fromUtf8(what));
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
    QComboBox *device = w.deviceBox();
    const QString oneDevice = devices > 1 ? QStringLiteral("Branch 07") : QStringLiteral("Office");
    timed("filter: one device", [&] { device->setCurrentIndex(device->findText(oneDevice)); });
    timed("filter: every device again", [&] { device->setCurrentIndex(0); });
    timed("filter: number contains 555", [&] { w.numberEdit()->setText(QStringLiteral("555")); });
    timed("filter: number contains two digits",
        [&] { w.numberEdit()->setText(QStringLiteral("47")); });
    timed("filter: number contains four digits",
        [&] { w.numberEdit()->setText(QStringLiteral("4471")); });
    timed("filter: number contains seven digits",
        [&] { w.numberEdit()->setText(QStringLiteral("2870429")); });
    timed("filter: number cleared", [&] { w.numberEdit()->clear(); });

    const char *columns[] = { "date and time", "user", "name", "number", "category", "device" };
    for (int c = 0; c < CallColumnCount; ++c)
        for (Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            plans.start();
            t.start();
            w.table()->horizontalHeader()->setSortIndicator(c, order);
            w.refresh(); // a sort alone leaves the totals; timed with them all the same
            settle();
            std::printf("sort: %-10s %-4s + totals         %8.1f ms%s\n", columns[c],
                order == Qt::AscendingOrder ? "up" : "down", ms(t), LOAD);
            plans.end(QStringLiteral("sort: %1 %2")
                          .arg(QLatin1String(columns[c]),
                              QLatin1String(order == Qt::AscendingOrder ? "up" : "down")));
        }
    w.table()->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);

    // Scrolling: the view asks for more rows whenever it reaches the end.
    {
        plans.start();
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
        std::printf("scroll: %d steps to the end of %d rows: longest step %.1f ms, all %.0f ms%s\n",
            steps, w.model().rowCount(), longest, ms(all), LOAD);
        plans.end(QStringLiteral("scroll"));
        // Of a larger archive, two million rows: the window holds what it read.
        t.start();
        while (w.model().canFetchMore() && w.model().rowCount() < 2000000)
            w.model().fetchMore();
        std::printf("scroll: the rest read in chunks: %d rows in %.0f ms%s\n", w.model().rowCount(),
            ms(t), LOAD);
        t.start();
        bar->setValue(0);
        QApplication::processEvents();
        bar->setValue(bar->maximum() / 2);
        QApplication::processEvents();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        std::printf("scroll: top, middle, bottom of all rows %.1f ms%s\n", ms(t), LOAD);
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
            std::printf("PDF report of %s, %lld calls, %s alerts: %.0f ms (%.0f ms reading)%s\n",
                all ? "every period" : "a month", data->totals.total(),
                data->alertsPerRule ? qPrintable(data->alertsPerRule->rows.constLast().at(2))
                                    : "no",
                ms(t), read, LOAD);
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
                        "alerts)%s\n",
                what, first, second, counting, counted ? counted->all : -1LL, LOAD);
            if (!page || !next || !counted)
                return 1;
        }
    }

    // The itemised report of one device's month, in the archive itself.
    {
        CallReportRequest request;
        request.filter.device = oneDevice;
        request.filter.from = CallFilter::startOfDay(QDate(2026, 2, 1));
        request.filter.to = CallFilter::endOfDay(QDate(2026, 2, 28));
        request.itemised = true;
        plans.start();
        t.start();
        const std::optional<CallReportData> data
            = buildCallReport(reader.database(), query, request, texts, nullptr);
        const double read = ms(t);
        const QString pdf = dir.filePath(QStringLiteral("device.pdf"));
        if (!data || !writeCallReportPdf(pdf, *data))
            return 1;
        std::printf("itemised report of one device's month, its calls read %.1f ms (%lld "
                    "calls)%s\n",
            read, data->totals.total(), LOAD);
        std::printf("  ... and its PDF written %.0f ms%s\n", ms(t), LOAD);
        plans.end(QStringLiteral("itemised report of one device's month"));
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
