// The archive window on a small demonstration archive, for screenshots:
//   viewer_demo FOLDER LANGUAGE.lan [seconds [tab]]
// Fills FOLDER/VocardArchive.sqlite (once) with four months of calls of eight
// named users, writes FOLDER/report.pdf as the window's PDF button does, and
// shows the window for the given seconds (default 5) on the side tab given
// (0 totals, 1 chart, 2 alerts, 3 access log). VOCARD_DEMO_NO_REPORT=1
// leaves the report out (a large archive, to see the window while it prepares);
// VOCARD_DEMO_SIZE=WxH sizes the window (default 1260x760) and
// VOCARD_DEMO_DIALOG=categories opens the categories dialog over it.
// VOCARD_DEMO_POLICY=1 opens the retention policy dialog once the window shows;
// VOCARD_DEMO_LOG_END=1 scrolls the access log to its details.

#include "callrecords.h"

#include "archive/callarchive.h"
#include "base/activitylog.h"
#include "base/dialogs.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "viewer/widgets/archivewindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// Answers the save dialog with one path.
class DemoDialogs : public Dialogs {
public:
    QString path;
    void message(const QString &, const QString &, Icon) override { }
    bool askYesNo(const QString &, const QString &, Icon) override { return false; }
    QString inputBox(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileRequest &) override { return path; }
    void beep() override { }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString language = QString::fromLocal8Bit(argv[2]);
    const int seconds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5;
    QDir().mkpath(folder);
    const QString path = CallArchive::defaultLocation(folder);
    if (!QFileInfo::exists(path)) {
        CallArchive archive;
        if (!archive.open(path))
            return 1;
        RegisterBatch batch;
        batch.device = QStringLiteral("Sede Roma");
        batch.year = 2026;
        for (const QByteArray &r : CallRecords::generate(2400, 8, QDate(2026, 8, 3), 3))
            batch.records += r;
        if (!archive.addRegister(batch).complete)
            return 1;
        archive.setEntryNames(batch.device,
            { QStringLiteral("Tutti"), QStringLiteral("Centralino"), QStringLiteral("Rossi Mario"),
                QStringLiteral("Bianchi Anna"), QStringLiteral("Esposito Luca"),
                QStringLiteral("Ufficio tecnico"), QStringLiteral("Amministrazione"),
                QStringLiteral("Sala riunioni"), QStringLiteral("Liberi") });
        // A few weeks of the access log, as other PCs and a scheduled task left
        // it; the first line as an earlier version wrote it, in free text.
        using Kind = AccessDetails::Kind;
        const QJsonObject november { { "from", "2026-11-01 00:00" }, { "to", "2026-11-30 23:59" },
            { "full", false } };
        const QJsonObject december { { "from", "2026-12-01 00:00" }, { "to", "2026-12-12 23:59" },
            { "users", QJsonArray { 3 } }, { "number", true }, { "full", true } };
        const struct {
            int day, hour;
            const char *user, *host, *program;
            AccessEntry::Action action;
            QString details;
        } lines[] = {
            { 1, 9, "centralino", "RECEPTION-PC", "window", AccessEntry::Action::ClockSet,
                QStringLiteral("device \"Sede Roma\" set to 2026-12-01 09:12") },
            { 3, 11, "m.rossi", "UFFICIO-02", "window", AccessEntry::Action::RightsUpload,
                AccessDetails(Kind::RightsUploaded)
                    .set(QLatin1String("device"), "Sede Roma")
                    .set(QLatin1String("lines"), 12)
                    .stored() },
            { 7, 2, "backup", "server01", "vocardctl", AccessEntry::Action::CsvExport,
                AccessDetails(Kind::CallsExported)
                    .set(QLatin1String("filter"), november)
                    .set(QLatin1String("to"), "/srv/export/nov.csv")
                    .stored() },
            { 12, 16, "a.bianchi", "AMMIN-PC", "window", AccessEntry::Action::FullNumbers,
                AccessDetails(Kind::CallsShown).set(QLatin1String("filter"), december).stored() },
            { 14, 10, "a.bianchi", "AMMIN-PC", "window", AccessEntry::Action::CategoriesChanged,
                AccessDetails(Kind::CategoriesStored).set(QLatin1String("prefixes"), 9).stored() },
            { 15, 8, "centralino", "RECEPTION-PC", "window",
                AccessEntry::Action::AlertsAcknowledged,
                AccessDetails(Kind::AlertsAcknowledged)
                    .set(QLatin1String("alerts"), 1)
                    .set(QLatin1String("by"), "centralino")
                    .stored() },
        };
        for (const auto &l : lines) {
            AccessEntry e;
            e.at = QDateTime(QDate(2026, 12, l.day), QTime(l.hour, 12), Qt::UTC);
            e.user = QLatin1String(l.user);
            e.host = QLatin1String(l.host);
            e.program = QLatin1String(l.program);
            e.action = l.action;
            e.details = l.details;
            AccessLog::append(archive, e);
        }
    }

    Stringhe strings;
    ActivityLog log;
    CaricaLingua(strings, language, log);
    DemoDialogs dialogs;
    dialogs.path = QDir(folder).filePath(QStringLiteral("report.pdf"));
    ArchiveWindow::Environment env;
    env.settingsFolder = folder;
    env.dialogs = &dialogs;
    env.today = [] { return QDate(2026, 12, 20); };
    env.languageFile = language;
    ArchiveWindow w(env);
    w.setLanguage(strings, language);
    w.periodBox()->setCurrentIndex(w.periodBox()->findData(int(CallPeriod::ThisYear)));
    w.refresh();
    if (!qEnvironmentVariableIsSet("VOCARD_DEMO_NO_REPORT")) {
        w.itemisedBox()->setChecked(true);
        w.saveReportPdf();
        w.itemisedBox()->setChecked(false);
    }
    w.move(0, 0);
    const QStringList size = qEnvironmentVariable("VOCARD_DEMO_SIZE").split(QLatin1Char('x'));
    if (size.size() == 2)
        w.resize(size.at(0).toInt(), size.at(1).toInt());
    else
        w.resize(1260, 760);
    w.show();
    if (qEnvironmentVariable("VOCARD_DEMO_DIALOG") == QLatin1String("categories"))
        QTimer::singleShot(500, &w, &ArchiveWindow::editCategories);
    if (argc > 4)
        w.sideTabs()->setCurrentIndex(QString::fromLocal8Bit(argv[4]).toInt());
    if (qEnvironmentVariableIsSet("VOCARD_DEMO_LOG_END"))
        QTimer::singleShot(1500, &w, [&w] {
            for (QTableView *t : w.accessLogPage()->findChildren<QTableView *>())
                t->horizontalScrollBar()->setValue(t->horizontalScrollBar()->maximum());
        });
    if (qEnvironmentVariableIsSet("VOCARD_DEMO_POLICY"))
        QTimer::singleShot(500, w.policyButton(), &QPushButton::click);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
