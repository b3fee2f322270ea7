// The pictures of the operator's guide, taken from the real windows:
//   guide_shots OUTDIR LANGUAGES-DIR LANGUAGE.lan
// Builds a fresh application folder in OUTDIR/work (the language files, a
// Vocard.ini, an archive with a few weeks of access log), starts the device
// simulator in this process on a pseudo-terminal linked as COM1, opens the main
// window on it and drives it as an operator would: a rights file loaded, the
// register downloaded, the questions of a clear and an upload, the archive
// window's tabs, a PDF report, the retention policy, alerts acknowledged and
// two errors. Each picture is QWidget::grab of the window or dialog, written
// as OUTDIR/NAME.png; OUTDIR/report.pdf is the report (scripts/screenshots.sh
// turns its pages into pictures, finding the alerts page by the title in
// OUTDIR/alerts-title.txt). The simulated calls and the session are the
// same at every run; the script freezes the clock, so the times are too.
// Exit 1 when a step does not come to its end or a planned dialog never shows.

#include "callrecords.h"
#include "pseudoterminal.h"
#include "vocardsimulator.h"

#include "app/widgets/appkeys.h"
#include "app/widgets/form1.h"
#include "app/widgets/qtdialogs.h"
#include "archive/accesslog.h"
#include "archive/callarchive.h"
#include "base/textfile.h"
#include "device/rightsupload.h"
#include "device/widgets/deviceoperationsbinder.h"
#include "lang/extratexts.h"
#include "register/registerdownload.h"
#include "register/widgets/registerpanel.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "rights/widgets/rightseditor.h"
#include "viewer/viewerkeys.h"
#include "viewer/widgets/alertspage.h"
#include "viewer/widgets/archivewindow.h"
#include "viewer/widgets/retentiondialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>

namespace {

QString g_out;
int g_failures = 0;

void fail(const QString &what)
{
    std::fprintf(stderr, "guide_shots: %s\n", qPrintable(what));
    ++g_failures;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until done() holds (false, and the step named, after timeoutMs).
bool waitFor(const std::function<bool()> &done, int timeoutMs, const QString &what)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            fail(QStringLiteral("timed out: ") + what);
            return false;
        }
        wait(50);
    }
    return true;
}

void save(QWidget *w, const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        fail(QStringLiteral("cannot write ") + path);
    else
        std::printf("%s\n", qPrintable(path));
}

// The modal dialogs the windows open, answered in turn: each is left to lay
// itself out, taken as a picture when it has a name, and answered.
class ModalWatcher : public QObject {
public:
    struct Plan {
        QString picture; // empty: no picture
        std::function<void(QWidget *)> answer;
    };

    ModalWatcher()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    void expect(const QString &picture, std::function<void(QWidget *)> answer)
    {
        m_plans.push_back({ picture, std::move(answer) });
    }
    bool allAnswered() const { return m_plans.empty(); }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_answered) {
            m_seen = nullptr;
            return;
        }
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
            return;
        }
        if (m_since.elapsed() < 400)
            return;
        m_answered = modal;
        if (m_plans.empty()) {
            // Said, and closed as Escape would.
            QString text;
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                text = box->text();
            fail(QStringLiteral("a dialog no step expected: ") + modal->windowTitle()
                + QStringLiteral(": ") + text);
            pressEscape(modal);
            return;
        }
        Plan plan = m_plans.front();
        m_plans.pop_front();
        if (!plan.picture.isEmpty())
            save(modal, plan.picture);
        plan.answer(modal);
    }

public:
    static void pressEscape(QWidget *w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }

private:
    QTimer m_timer;
    std::deque<Plan> m_plans;
    QPointer<QWidget> m_seen, m_answered;
    QElapsedTimer m_since;
};

// Clicks the button of a dialog that carries this text (a choice of the
// window's own dialogs), or fails.
std::function<void(QWidget *)> clickText(const QString &text)
{
    return [text](QWidget *dialog) {
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            if (b->text().remove(QLatin1Char('&')) == QString(text).remove(QLatin1Char('&'))) {
                b->click();
                return;
            }
        fail(QStringLiteral("no button \"%1\" in the dialog").arg(text));
        ModalWatcher::pressEscape(dialog);
    };
}

std::function<void(QWidget *)> clickStandard(QMessageBox::StandardButton which)
{
    return [which](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && box->button(which))
            box->button(which)->click();
        else {
            fail(QStringLiteral("not the message box expected"));
            ModalWatcher::pressEscape(dialog);
        }
    };
}

// File dialogs answered with planned paths; every other dialog is the real one.
class ShotDialogs : public QtDialogs {
public:
    std::deque<QString> paths;

    std::optional<QString> openFile(const FileRequest &) override { return next(); }
    std::optional<QString> saveFile(const FileRequest &) override { return next(); }
    void beep() override { }

private:
    std::optional<QString> next()
    {
        if (paths.empty()) {
            fail(QStringLiteral("a file dialog no step expected"));
            return std::nullopt;
        }
        const QString p = paths.front();
        paths.pop_front();
        return p;
    }
};

const QStringList kNames { QStringLiteral("Centralino"), QStringLiteral("Rossi Mario"),
    QStringLiteral("Bianchi Anna"), QStringLiteral("Esposito Luca"),
    QStringLiteral("Ufficio tecnico"), QStringLiteral("Amministrazione"),
    QStringLiteral("Sala riunioni") };

// The rights of a small office: everyone may call the emergency and toll-free
// numbers, most users landlines and mobiles, two abroad.
RightsTables officeRights(bool later)
{
    RightsTables t;
    t.crea(8);
    t.setDirittiUtente(0, 1, 1, QStringLiteral("112"));
    t.setDirittiUtente(0, 1, 2, QStringLiteral("113"));
    t.setDirittiUtente(0, 1, 3, QStringLiteral("115"));
    t.setDirittiUtente(0, 1, 4, QStringLiteral("118"));
    t.setDirittiUtente(0, 1, 5, QStringLiteral("800"));
    for (int u = 1; u <= 7; ++u) {
        t.setNomeUtente(u, kNames.at(u - 1));
        t.setDirittiUtente(u, 1, 1, QStringLiteral("0"));
        if (u != 7)
            t.setDirittiUtente(u, 1, 2, QStringLiteral("3"));
    }
    t.setDirittiUtente(1, 1, 3, QStringLiteral("00"));
    t.setDirittiUtente(6, 1, 3, QStringLiteral("0033"));
    t.setDirittiUtente(6, 1, 4, QStringLiteral("0049"));
    t.setDirittiUtente(8, 1, 1, QStringLiteral("0612345678"));
    t.setNomeUtente(8, QStringLiteral("Liberi"));
    if (later) {
        // A new office abroad, and the meeting room no longer calls mobiles.
        t.setDirittiUtente(2, 1, 3, QStringLiteral("0041"));
        t.setDirittiUtente(3, 1, 3, QStringLiteral("0041"));
        t.setDirittiUtente(6, 1, 5, QStringLiteral("0041"));
        t.setDirittiUtente(5, 2, 1, QStringLiteral("1055"));
    }
    return t;
}

// The register of the simulated device: about four months of office calls,
// then a few that the default alert rules take up.
QList<QByteArray> registerRecords()
{
    // The generated calls up to 12 December, so that the year given (this
    // one) dates them all before today.
    QList<QByteArray> records;
    int previousMonth = 0;
    for (const QByteArray &r : CallRecords::generate(700, 8, QDate(2026, 8, 10), 35)) {
        const int month = 13 - quint8(r.at(3));
        const int day = QDate(2026, month, 1).daysInMonth() - quint8(r.at(2)) + 1;
        if (month < previousMonth || (month == 12 && day > 12))
            break;
        previousMonth = month;
        records << r;
    }
    auto call = [&](int user, int day, int hour, int minute, const char *number) {
        QList<quint8> digits;
        for (const char *c = number; *c; ++c)
            digits << quint8(*c == '0' ? 10 : *c - '0');
        records << CallRecords::make(
            quint8(user), QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC), digits);
    };
    call(3, 15, 22, 40, "3471234567");
    call(5, 16, 10, 5, "899123456");
    call(2, 17, 11, 30, "00441234567890");
    call(6, 18, 9, 12, "112");
    call(4, 19, 8, 45, "0612349876");
    return records;
}

// A few weeks of the access log before today, as other PCs and a scheduled
// task left them (the pictures show these, never this PC's name).
void seedAccessLog(const QString &archivePath)
{
    CallArchive archive;
    if (!archive.open(archivePath)) {
        fail(QStringLiteral("cannot create the archive"));
        return;
    }
    const struct {
        int day, hour;
        const char *user, *host, *program;
        AccessEntry::Action action;
        const char *details;
    } lines[] = {
        { 2, 9, "centralino", "RECEPTION-PC", "window", AccessEntry::Action::ClockSet,
            "device \"Vocard\" set to 2026-11-02 09:12" },
        { 3, 2, "backup", "SERVER01", "vocardctl", AccessEntry::Action::CsvExport,
            "period 2026-10-01 00:00 to 2026-10-31 23:59; masked; to D:/Vocard/ottobre.csv" },
        { 9, 11, "m.rossi", "UFFICIO-02", "window", AccessEntry::Action::RightsUpload,
            "device \"Vocard\", 12 lines" },
        { 16, 16, "a.bianchi", "AMMIN-PC", "window", AccessEntry::Action::FullNumbers,
            "period 2026-11-01 00:00 to 2026-11-16 23:59; users 3; number filter set; "
            "full numbers" },
        { 20, 10, "a.bianchi", "AMMIN-PC", "window", AccessEntry::Action::PdfReport,
            "period 2026-10-01 00:00 to 2026-10-31 23:59; masked" },
    };
    for (const auto &l : lines) {
        AccessEntry e;
        e.at = QDateTime(QDate(2026, 11, l.day), QTime(l.hour, 12), Qt::UTC);
        e.user = QLatin1String(l.user);
        e.host = QLatin1String(l.host);
        e.program = QLatin1String(l.program);
        e.action = l.action;
        e.details = QLatin1String(l.details);
        AccessLog::append(archive, e);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vocard"));
    QApplication::setFont(form1Font());
    // A text cursor that blinks would be in some pictures and not in others.
    QApplication::setCursorFlashTime(0);
    if (argc != 4) {
        std::fprintf(stderr, "usage: guide_shots OUTDIR LANGUAGES-DIR LANGUAGE.lan\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString languages = QString::fromLocal8Bit(argv[2]);
    const QString language = QString::fromLocal8Bit(argv[3]);
    const QString appDir = QDir(g_out).filePath(QStringLiteral("work"));
    QDir(appDir).removeRecursively();
    QDir().mkpath(appDir + QStringLiteral("/Languages"));
    for (const QString &f : QDir(languages).entryList({ QStringLiteral("*.lan") }, QDir::Files))
        QFile::copy(QDir(languages).filePath(f), appDir + QStringLiteral("/Languages/") + f);
    // Language, COM1, 8 users, an older model without configuration bits.
    TextFile::writeLinesAtomic(appDir + QStringLiteral("/Vocard.ini"),
        { language, QStringLiteral("COM1"), QStringLiteral("8"), QStringLiteral("256") });
    seedAccessLog(CallArchive::defaultLocation(appDir));
    const QString telFile = appDir + QStringLiteral("/ufficio.tel");
    RightsFile::SalvaNumeri(telFile, officeRights(false));

    PseudoTerminal line;
    QString error;
    if (!line.create()
        || !SimHost::linkPort(appDir + QStringLiteral("/ports/COM1"), line.slavePath(), &error)) {
        fail(QStringLiteral("no pseudo-terminal: ") + line.errorString() + error);
        return 1;
    }
    SimulatorConfig config;
    config.records = registerRecords();
    auto simulator = std::make_unique<VocardSimulator>(&line, config);

    ExtraTexts texts;
    texts.loadLanguageFile(appDir + QStringLiteral("/Languages/") + language);
    using K = AppKey;
    ModalWatcher modals;
    ShotDialogs dialogs;
    Form1::Environment env;
    env.paths = AppPaths { appDir };
    env.dialogs = &dialogs;
    env.today = [] { return QDate(2026, 12, 20); };
    env.devFolder = appDir + QStringLiteral("/dev");
    auto window = std::make_unique<Form1>(env);
    int tick = 0;
    window->log().setClock([&tick] { return QTime(10, 20).addSecs(7 * tick++); });
    window->move(0, 0);
    window->show();
    const Form1Controls &ui = window->controls();
    wait(500);

    // The rights: a file loaded, the second user shown.
    dialogs.paths.push_back(telFile);
    ui.SSTab1->setCurrentIndex(0);
    ui.CarNum->click();
    window->rightsEditor().selectEntry(2);
    wait(300);
    save(window.get(), QStringLiteral("main-rights"));

    ui.SSTab1->setCurrentIndex(2);
    wait(300);
    save(window.get(), QStringLiteral("main-parameters"));
    ui.SSTab1->setCurrentIndex(3);
    wait(300);
    save(window.get(), QStringLiteral("main-info"));

    // The register downloaded into an export and the archive.
    ui.SSTab1->setCurrentIndex(1);
    bool downloaded = false;
    QObject::connect(&window->registerPanel().download(), &DeviceOperation::finished, window.get(),
        [&downloaded] { downloaded = true; });
    dialogs.paths.push_back(appDir + QStringLiteral("/chiamate-2026-12-20.txt"));
    ui.Acquisisci->click();
    waitFor([&] { return downloaded; }, 120000, QStringLiteral("the download"));
    wait(500);
    save(window.get(), QStringLiteral("main-download"));

    // The clear asks how; Escape leaves the register as it is.
    modals.expect(QStringLiteral("clear-question"), &ModalWatcher::pressEscape);
    ui.PulsAzzReg->click();
    waitFor([&] { return modals.allAnswered(); }, 10000, QStringLiteral("the clear question"));

    // Two uploads: the first has nothing to compare with, the second shows
    // what changes.
    bool uploaded = false;
    QObject::connect(&window->deviceOperations().upload(), &DeviceOperation::finished, window.get(),
        [&uploaded] { uploaded = true; });
    ui.SSTab1->setCurrentIndex(0);
    modals.expect(QStringLiteral("upload-first"), clickText(texts.text(K::PulsInvia)));
    ui.InvNum->click();
    waitFor([&] { return uploaded; }, 60000, QStringLiteral("the first upload"));
    wait(300);
    uploaded = false;
    const RightsTables later = officeRights(true);
    for (int v = 0; v < later.NumVoci(); ++v)
        for (int l = 1; l <= 2; ++l)
            for (int r = 1; r <= RightsTables::NumRighe; ++r)
                window->tables().setDirittiUtente(v, l, r, later.DirittiUtente(v, l, r));
    window->rightsEditor().selectEntry(2);
    modals.expect(QStringLiteral("upload-question"), clickText(texts.text(K::PulsInvia)));
    ui.InvNum->click();
    waitFor([&] { return uploaded; }, 60000, QStringLiteral("the second upload"));
    wait(300);
    save(window.get(), QStringLiteral("main-upload-done"));

    // The archive window, this year, every side tab.
    ui.SSTab1->setCurrentIndex(1);
    ui.PulsArchivio->click();
    ArchiveWindow &archive = window->showArchive();
    archive.move(0, 0);
    archive.resize(1180, 720);
    archive.periodBox()->setCurrentIndex(archive.periodBox()->findData(int(CallPeriod::ThisYear)));
    archive.refresh();
    auto settled = [&] { return !archive.readsPending() && !archive.isPreparing(); };
    waitFor(settled, 60000, QStringLiteral("the archive window"));
    wait(500);
    const QStringList tabs { QStringLiteral("archive-totals"), QStringLiteral("archive-charts"),
        QStringLiteral("archive-alerts") };
    for (int i = 0; i < tabs.size(); ++i) {
        archive.sideTabs()->setCurrentIndex(i);
        waitFor(settled, 30000, tabs.at(i));
        wait(400);
        save(&archive, tabs.at(i));
    }
    // Last month's access log: lines of other PCs.
    for (int i = 0; i < archive.sideTabs()->count(); ++i)
        if (archive.sideTabs()->widget(i)->isAncestorOf(archive.accessLogPage()))
            archive.sideTabs()->setCurrentIndex(i);
    archive.logPeriodBox()->setCurrentIndex(
        archive.logPeriodBox()->findData(int(CallPeriod::LastMonth)));
    archive.refreshAccessLog();
    wait(600);
    save(&archive, QStringLiteral("archive-access-log"));

    // A month, one user: the filters.
    archive.sideTabs()->setCurrentIndex(0);
    archive.periodBox()->setCurrentIndex(archive.periodBox()->findData(int(CallPeriod::LastMonth)));
    archive.numberEdit()->setText(QStringLiteral("06"));
    archive.refresh();
    waitFor(settled, 30000, QStringLiteral("the filtered archive"));
    wait(500);
    save(&archive, QStringLiteral("archive-filtered"));
    archive.numberEdit()->clear();

    // The monthly report, itemised, as a PDF.
    archive.itemisedBox()->setChecked(true);
    archive.refresh();
    waitFor(settled, 30000, QStringLiteral("the month's totals"));
    dialogs.paths.push_back(QDir(g_out).filePath(QStringLiteral("report.pdf")));
    archive.saveReportPdf();
    // The title of the report's alerts page, by which the script finds it.
    TextFile::writeLinesAtomic(QDir(g_out).filePath(QStringLiteral("alerts-title.txt")),
        { texts.text(ViewerKey::TitoloAvvisiPerRegola) });
    archive.itemisedBox()->setChecked(false);

    // Alerts: two selected, acknowledged.
    archive.periodBox()->setCurrentIndex(archive.periodBox()->findData(int(CallPeriod::ThisYear)));
    archive.refresh();
    waitFor(settled, 30000, QStringLiteral("the year again"));
    archive.sideTabs()->setCurrentIndex(2);
    AlertsPage *alerts = archive.alertsPage();
    waitFor([&] { return alerts->model().rowCount() >= 2; }, 30000, QStringLiteral("alerts"));
    wait(300);
    alerts->table()->selectionModel()->select(
        alerts->model().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    alerts->table()->selectionModel()->select(
        alerts->model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    wait(300);
    save(&archive, QStringLiteral("alerts-selected"));
    alerts->acknowledgeSelected();
    waitFor(settled, 30000, QStringLiteral("the acknowledgement"));
    wait(500);
    save(&archive, QStringLiteral("alerts-acknowledged"));

    // The retention policy: the dialog, then what it would change.
    modals.expect(QStringLiteral("retention-dialog"), [](QWidget *dialog) {
        auto *d = qobject_cast<RetentionDialog *>(dialog);
        if (!d) {
            fail(QStringLiteral("not the retention dialog"));
            return ModalWatcher::pressEscape(dialog);
        }
        d->fullMonthsBox()->setValue(3);
        d->maskedMonthsBox()->setValue(24);
        d->accept();
    });
    modals.expect(QStringLiteral("retention-confirm"), clickStandard(QMessageBox::Yes));
    archive.sideTabs()->setCurrentIndex(0);
    archive.policyButton()->click();
    waitFor([&] { return modals.allAnswered(); }, 20000, QStringLiteral("the retention policy"));
    waitFor(settled, 30000, QStringLiteral("the archive after the policy"));
    wait(500);
    save(&archive, QStringLiteral("archive-policy-set"));
    archive.close();

    // Errors: a wrong access code (the device stays silent), then a port
    // without a device.
    ui.SSTab1->setCurrentIndex(2);
    ui.TextPass->setText(QStringLiteral("9999"));
    modals.expect(QStringLiteral("error-timeout"), clickStandard(QMessageBox::Ok));
    ui.TrasmORA->click();
    waitFor([&] { return modals.allAnswered(); }, 30000, QStringLiteral("the timeout"));
    wait(300);
    // COM2 a link to an adapter that is not plugged in: the same message on
    // every machine, whatever serial ports it has.
    SimHost::linkPort(
        appDir + QStringLiteral("/ports/COM2"), QStringLiteral("/dev/vocard-unplugged"), &error);
    ui.UsaTutteLePorte->setChecked(true);
    wait(300);
    const int com2 = ui.ScegliPorta->findText(QStringLiteral("COM2"));
    if (com2 < 0)
        fail(QStringLiteral("no COM2 among all ports"));
    ui.ScegliPorta->setCurrentIndex(com2);
    modals.expect(QStringLiteral("error-port"), clickStandard(QMessageBox::Ok));
    ui.TrasmORA->click();
    waitFor([&] { return modals.allAnswered(); }, 30000, QStringLiteral("the port error"));

    window->close();
    window.reset();
    simulator.reset();
    return g_failures ? 1 : 0;
}
