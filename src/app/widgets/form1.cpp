#include "app/widgets/form1.h"
#include "rights/rightskeys.h"

#include "app/widgets/devicepicker.h"
#include "settings/deviceoverview.h"

#include "app/widgets/appkeys.h"
#include "archive/accesslog.h"
#include "archive/archivekeys.h"
#include "archive/archivewriter.h"
#include "archive/downloadfollowup.h"
#include "archive/pendingarchive.h"
#include "archive/uploadedrights.h"
#include "base/dialogs.h"
#include "base/logging.h"
#include "base/texthelpers.h"
#include "device/clocksetting.h"
#include "device/devicelink.h"
#include "device/linesettings.h"
#include "device/qtserialportobject.h"
#include "device/registerreset.h"
#include "device/rightsupload.h"
#include "device/widgets/accesscodebox.h"
#include "device/widgets/deviceoperationsbinder.h"
#include "device/widgets/portselector.h"
#include "lang/languagefile.h"
#include "lang/widgets/applicalingua.h"
#include "lang/widgets/languagelist.h"
#include "params/widgets/paramspanel.h"
#include "register/widgets/registerpanel.h"
#include "rights/widgets/rightseditor.h"
#include "rights/widgets/rightsfilebuttons.h"
#include "settings/settings.h"
#include "tools/lang/widgets/devcontrols.h"
#include "viewer/alertlines.h"
#include "viewer/viewerkeys.h"
#include "viewer/widgets/archivewindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSessionManager>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

// A wheel turned while the pointer merely passes over a drop-down list would
// change its choice (the number of users, and with it every right); only a
// list the operator has given the keyboard focus to follows the wheel.
class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

    void guard(QComboBox *box)
    {
        // The default WheelFocus would hand the focus over on the turn itself.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel && !static_cast<QWidget *>(watched)->hasFocus()) {
            event->ignore(); // the page under it may still scroll
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

Form1::Form1(Environment env, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_language(m_stringhe, m_log)
{
    Q_ASSERT(m_env.dialogs);
    if (!m_env.makePort) {
        const AppPaths paths = m_env.paths;
        m_env.makePort = [paths](QObject *owner) { return new QtSerialPortObject(paths, owner); };
    }
    if (!m_env.today)
        m_env.today = [] { return QDate::currentDate(); };

    ui = buildForm1Layout(this);
    auto *wheelGuard = new WheelNeedsFocus(this);
    for (QComboBox *box : findChildren<QComboBox *>())
        wheelGuard->guard(box);
    m_profile = DeviceProfile::load(m_env.paths.readFile(DeviceProfile::fileName()));
    m_archiveSettings = ArchiveSettings::read(settingsFolder());

    m_comm1 = m_env.makePort(this);
    m_comm1->setObjectName(QStringLiteral("MSComm1"));
    m_comm2 = m_env.makePort(this);
    m_comm2->setObjectName(QStringLiteral("MSComm2"));

    // The log box shows the log; only the log writes to it.
    connect(&m_log, &ActivityLog::textChanged, this, [this](const QString &text) {
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (shown.endsWith(QLatin1Char('\n')))
            shown.chop(1);
        ui.Registro->setPlainText(shown);
    });

    Dialogs &dialogs = *m_env.dialogs;
    m_paramsPanel = new ParamsPanel(
        this, m_params, m_log, [this] { return m_stringhe.Utenti(); }, this);
    m_rightsEditor
        = new RightsEditor(RightsEditorControls { ui.ListUte, ui.Grid1, ui.InfoTab, ui.Label1,
                               ui.Label2, ui.RinomUte, ui.ElimElem, ui.VediTab, ui.TextHexCod },
            m_tables, m_stringhe, m_log, dialogs, this);
    m_rightsFiles = new RightsFileButtons(ui.CarNum, ui.SalvNum, ui.SalvaCome, *m_rightsEditor,
        m_tables, m_stringhe, dialogs, m_env.paths.documentsDir(), this);
    m_deviceLink = std::make_unique<DeviceLink>(*m_comm1, *m_comm2, m_profile.preamble);
    m_portSelector = new PortSelector(
        ui.ScegliPorta, ui.UsaTutteLePorte, ui.AggiornaPorte, *m_deviceLink, this);
    m_accessCode = new AccessCodeBox(ui.TextPass, ui.LungPa, dialogs, this);
    m_deviceOps = new DeviceOperationsBinder(DeviceOperationControls { ui.InvNum, ui.TrasmORA,
                                                 ui.PulsAzzReg, ui.Acquisisci, ui.Progresso0 },
        *m_deviceLink, m_tables, m_stringhe, m_params, m_log, *m_accessCode, dialogs, this);
    m_registerPanel = new RegisterPanel(
        RegisterPanelControls { ui.Acquisisci, ui.TextTab, ui.Progresso1 }, *m_deviceLink, dialogs,
        m_params.AnnoDati, m_stringhe, m_log, m_env.paths.documentsDir(),
        [this] { return m_accessCode->code(); }, [this] { return int(m_tables.NumVoci()); }, this);
    m_registerPanel->setToday(m_env.today);
    connect(
        &m_registerPanel->download(), &RegisterDownload::startYearMoved, this, [this](int year) {
            m_log.AggRegistro(m_stringhe.extra().text(ArchiveKey::MessAnnoSpostato).arg(year));
        });
    connect(&m_registerPanel->download(), &DeviceOperation::finished, this,
        [this](OperationOutcome outcome) { onDownloadFinished(outcome); });
    m_archiveWriter = new ArchiveWriter(this);
    m_settingsDevice = m_archiveSettings.device;
    DevicePicker::Environment pickerEnv;
    pickerEnv.readPath = m_env.paths.readFile(DeviceList::fileName());
    pickerEnv.writePath = m_env.paths.dataFile(DeviceList::fileName());
    pickerEnv.dialogs = &dialogs;
    pickerEnv.log = &m_log;
    pickerEnv.secrets = m_env.makeSecretStore ? m_env.makeSecretStore() : SecretStore::system();
    pickerEnv.current = [this] { return currentDevice(); };
    pickerEnv.apply = [this](const DeviceEntry *entry) { applyDevice(entry); };
    pickerEnv.code = [this] { return ui.TextPass->text(); };
    pickerEnv.setCode = [this](const QString &code) { ui.TextPass->setText(code); };
    pickerEnv.showTable = [this](const QList<DeviceEntry> &devices) { showDevices(devices); };
    pickerEnv.settingsDevice = m_settingsDevice;
    m_devicePicker
        = new DevicePicker(DevicePickerControls { ui.ScegliDispositivo, ui.SalvaDispositivo,
                               ui.PulsDispositivi, ui.RicordaCodice },
            std::move(pickerEnv), this);
    // A command the device accepted: its code may be remembered.
    for (DeviceOperation *op :
        std::initializer_list<DeviceOperation *> { &m_registerPanel->download(),
            &m_deviceOps->upload(), &m_deviceOps->clockSetting(), &m_deviceOps->registerReset() })
        connect(op, &DeviceOperation::finished, this, [this](OperationOutcome outcome) {
            if (outcome == OperationOutcome::Success)
                m_devicePicker->commandAccepted();
        });
    m_deviceOps->setClearHandler([this] { svuotaRegistro(); });
    m_deviceOps->setUploadConfirmation([this] { return confermaInvio(); });
    connect(&m_deviceOps->upload(), &DeviceOperation::finished, this,
        [this](OperationOutcome outcome) { onUploadFinished(outcome); });
    // Done on the device: told to the archive's access log, which only warns
    // when it cannot take the line.
    connect(&m_deviceOps->clockSetting(), &DeviceOperation::finished, this,
        [this](OperationOutcome outcome) {
            if (outcome != OperationOutcome::Success)
                return;
            logDeviceAction(AccessEntry::Action::ClockSet,
                AccessDetails(AccessDetails::Kind::ClockSet)
                    .set(QLatin1String("device"), m_archiveSettings.device)
                    .set(QLatin1String("time"),
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
            // For the list of devices, after the access log's line.
            const CallArchive::Options options = archiveOptions();
            const QString location = archiveLocation();
            const QString device = m_archiveSettings.device;
            m_archiveWriter->write([=] {
                CallArchive archive(options);
                ArchiveError error;
                if (!archive.open(location) || !archive.noteClockSet(device))
                    error = archive.lastError();
                return [this, error] {
                    if (error.isError())
                        m_log.AggRegistro(m_stringhe.extra()
                                              .text(AppKey::MessOrologioNonAnnotato)
                                              .arg(error.message));
                };
            });
        });
    connect(&m_deviceOps->registerReset(), &DeviceOperation::finished, this,
        [this](OperationOutcome outcome) {
            if (outcome == OperationOutcome::Success)
                logDeviceAction(AccessEntry::Action::RegisterClear,
                    AccessDetails(AccessDetails::Kind::RegisterCleared)
                        .set(QLatin1String("device"), m_archiveSettings.device));
        });
    connect(m_rightsFiles, &RightsFileButtons::fileLoaded, this, [this] { archiveEntryNames(); });
    m_languageList = new LanguageListBinder(ui.EleFileLingua, this);
    m_devControls = new DevControlsBinder(this, dialogs, m_env.devFolder, this);

    connect(m_paramsPanel, &ParamsPanel::numUtentiChosen, this,
        [this](quint8 n) { m_rightsEditor->ImpostaNumUtenti(n); });
    m_paramsPanel->setConfermaCambioUtenti(
        [this] { return m_rightsEditor->confermaCambioNumUtenti(); });
    m_language.setApplyLanguage([this](const QString &path) { applyLanguage(path); });
    m_language.setRegenerateNames([this] {
        if (m_tables.NomiDaFile())
            return;
        // The default names of every language the list offers: a name that is
        // one of them follows the new language, one typed by hand stays.
        QList<Stringhe> languages { Stringhe() };
        ActivityLog quiet;
        const QDir folder(m_language.folder());
        for (const QString &file : folder.entryList({ QStringLiteral("*.lan") }, QDir::Files)) {
            Stringhe s;
            if (CaricaLingua(s, folder.filePath(file), quiet))
                languages << s;
        }
        m_rightsEditor->RigeneraNomi(languages);
    });
    connect(m_languageList, &LanguageListBinder::languageChosen, this,
        [this](const QString &file) { m_language.choose(file); });
    connect(ui.PulsArchivio, &QPushButton::clicked, this, [this] { showArchive(); });

    // A log-off or shut-down ends the program without closing its windows.
    // The settings are saved when the session asks for the programs' data (the
    // log-off may still be cancelled, so nothing else stops there), and the
    // shut-down runs, if the window has not run it yet, before the program ends.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &) { salvaImpostazioni(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Form1::chiusura);

    avvio();
}

Form1::~Form1()
{
    delete m_archiveWindow;
    // The operations hold the device link: they go before it does.
    delete m_registerPanel;
    delete m_deviceOps;
}

void Form1::applyLanguage(const QString &path)
{
    // The file is read once: its 71 lines and the "Key=Text" lines of the texts
    // added later go into m_stringhe, and the same lines give the Info text and
    // the locale of Qt's dialogs. A file that cannot be read is logged and
    // leaves the texts as they were.
    QStringList lines;
    ApplicaLingua(m_stringhe, path, this, m_log, &lines);
    const ExtraTexts &texts = m_stringhe.extra();
    // The Info text follows the language when its file carries one.
    const QString info = infoTextOf(lines);
    ui.Text1->setPlainText(info.isEmpty() ? builtInInfoText() : infoTextFor(info));
    m_qtTranslation.apply(QtTranslation::localeOf(path, lines));
    ui.PulsArchivio->setText(texts.text(AppKey::PulsArchivio));
    m_devicePicker->setTexts(texts);
    if (m_archiveWindow)
        m_archiveWindow->setLanguage(m_stringhe);
}

ArchiveWindow &Form1::showArchive()
{
    if (!m_archiveWindow) {
        ArchiveWindow::Environment env;
        env.settingsFolder = settingsFolder();
        env.archiveLocation = archiveLocation();
        env.dialogs = m_env.dialogs;
        env.today = m_env.today;
        env.languageFile = m_language.currentPath();
        env.device = m_archiveSettings.device;
        m_archiveWindow = new ArchiveWindow(env);
        m_archiveWindow->setLanguage(m_stringhe, m_language.currentPath());
    } else {
        m_archiveWindow->archiveChanged();
    }
    m_archiveWindow->show();
    m_archiveWindow->raise();
    m_archiveWindow->activateWindow();
    return *m_archiveWindow;
}

void Form1::archiveChanged()
{
    if (m_archiveWindow)
        m_archiveWindow->archiveChanged();
}

QString Form1::settingsFolder() const
{
    return QFileInfo(m_env.paths.settingsFile()).absolutePath();
}

namespace {

// The lines the alert command is given for the alerts a batch raised: read on
// the thread that stored them, with a connection of its own.
QStringList alertCommandLines(
    const QString &location, qint64 batch, const ExtraTexts &texts, const EntryNameBook &names)
{
    CallArchive::Options reading;
    reading.readOnly = true;
    CallArchive archive(reading);
    if (!archive.open(location))
        return {};
    return batchAlertLines(archive, batch, texts, names).value_or(QStringList());
}

} // namespace

CallArchive::Options Form1::archiveOptions() const
{
    CallArchive::Options options;
    options.texts = m_stringhe.extra();
    return options;
}

QString Form1::archiveLocation() const
{
    return m_archiveSettings.archiveLocation(settingsFolder());
}

void Form1::onDownloadFinished(OperationOutcome outcome)
{
    const bool clear = std::exchange(m_clearAfterDownload, false);
    // A download that gives way to a new one (or to the window closing) has
    // nothing to say yet; the clear it was to be followed by is off.
    if (outcome == OperationOutcome::Superseded) {
        if (clear)
            m_log.AggRegistro(m_stringhe.extra().text(AppKey::MessNonSvuotatoAcq));
        return;
    }
    const RegisterDownload &download = m_registerPanel->download();
    // The user's folder that keeps the default archive may not exist yet (a
    // first run of an installed program).
    m_env.paths.makeDataDir();
    // The calls go to the archive off the window's thread: a server that is
    // slow, far or locked for a while leaves the window as it is meanwhile.
    // Whatever the job needs is copied into it.
    const bool completed = download.ending() == RegisterDownload::Ending::Completed;
    const QString device = m_archiveSettings.device;
    const std::shared_ptr<const DecodedBatch> decoded = download.decodedBatch();
    const QString location = archiveLocation();
    const QString settings = settingsFolder();
    const CallArchive::Options options = archiveOptions();
    const QString command = m_archiveSettings.alertCommand;
    const ExtraTexts texts = m_stringhe.extra();
    EntryNameBook names;
    names.setBuiltIn(m_stringhe.NomeChiunque(), m_stringhe.NomeUtente());
    // A store that takes a while (a busy server) is said to be under way.
    if (completed)
        QTimer::singleShot(1000, this, [this] {
            if (archiving())
                m_log.AggRegistro(m_stringhe.extra().text(AppKey::MessArchiviazione));
        });
    m_archiveWriter->write([=] {
        const DownloadFollowUp f
            = DownloadFollowUp::run(completed, device, decoded, location, settings, options, clear);
        QStringList lines;
        if (!command.isEmpty() && f.inArchive() && f.archived->archived.alertsRaised > 0)
            lines = alertCommandLines(location, f.archived->archived.downloadId, texts, names);
        return [this, f, lines] { onDownloadArchived(f, lines); };
    });
}

bool Form1::archiving() const
{
    return !m_archiveWriter->idle();
}

void Form1::onDownloadArchived(const DownloadFollowUp &f, const QStringList &alertLines)
{
    if (f.archived) {
        showArchived(*f.archived);
        runAlertCommand(alertLines);
    } else {
        m_log.AggRegistro(m_stringhe.extra()
                              .text(ArchiveKey::MessArchNulla)
                              .arg(m_stringhe.extra().text(AppKey::MessAcqNonCompletata)));
    }
    switch (f.clear) {
    case DownloadFollowUp::Clear::NotAsked:
        break;
    case DownloadFollowUp::Clear::Go:
        m_deviceOps->startRegisterReset();
        break;
    case DownloadFollowUp::Clear::NotCompleted:
    case DownloadFollowUp::Clear::NotArchived: {
        const QString why = m_stringhe.extra().text(f.clear == DownloadFollowUp::Clear::NotArchived
                ? AppKey::MessNonSvuotatoArch
                : AppKey::MessNonSvuotatoAcq);
        m_log.AggRegistro(why);
        m_env.dialogs->message(
            FormattaStringa(why, 55), m_stringhe.TitoloAttenz(), Dialogs::Icon::Exclamation);
        break;
    }
    }
    emit downloadArchived();
}

void Form1::svuotaRegistro()
{
    const QStringList choices { m_stringhe.extra().text(AppKey::PulsAcquisisciSvuota),
        m_stringhe.extra().text(AppKey::PulsSvuotaSenza),
        m_stringhe.extra().text(ViewerKey::PulsAnnulla) };
    const int choice = m_env.dialogs->choose(
        FormattaStringa(m_stringhe.extra().text(AppKey::MessSvuotaScelta), 55),
        m_stringhe.TitoloAttenz(), Dialogs::Icon::Question, choices, 0);
    if (choice == 0) {
        // The same download as Acquisisci; its end decides the clear.
        m_clearAfterDownload = true;
        if (!m_registerPanel->Acquisisci())
            m_clearAfterDownload = false;
    } else if (choice == 1) {
        m_deviceOps->startRegisterReset();
    }
}

bool Form1::confermaInvio()
{
    // The device cannot be read back: what it holds is known only from the
    // archive, so the operator sees what this upload changes there.
    const QString device = m_archiveSettings.device;
    const QString text = UploadedRights::fileText(m_tables);
    const UploadedRights::Preview preview
        = UploadedRights::preview(archiveLocation(), device, text, m_stringhe.extra());
    using K = AppKey;
    QString shown;
    Dialogs::Table table;
    if (!preview.readable) {
        shown = FormattaStringa(
            m_stringhe.extra().text(ArchiveKey::MessDiffIlleggibile).arg(preview.error.message),
            55);
    } else if (!preview.last) {
        shown
            = FormattaStringa(m_stringhe.extra().text(ArchiveKey::MessNessunInvio).arg(device), 55);
    } else {
        // Per entry and list, the numbers added and removed, in a table that
        // scrolls however long it is.
        const RightsSetDiff::Labels labels { m_stringhe.extra().text(ArchiveKey::NomeDiffTutti),
            m_stringhe.extra().text(ArchiveKey::NomeDiffUtente),
            m_stringhe.extra().text(ArchiveKey::NomeDiffLiberi),
            m_stringhe.extra().text(RightsKey::NomeDiffPrefissi),
            m_stringhe.extra().text(RightsKey::NomeDiffPreselezioni),
            m_stringhe.extra().text(ArchiveKey::MessNessunaDiff),
            m_stringhe.extra().text(ArchiveKey::NomeDiffNome) };
        shown = FormattaStringa(
            m_stringhe.extra().text(ArchiveKey::MessDiffDiritti).arg(device, preview.lastTime()),
            55);
        if (preview.diff.isEmpty()) {
            shown += QStringLiteral("\r\n") + labels.noChanges;
        } else {
            table.headings = QStringList { m_stringhe.extra().text(K::ColDiffVoce),
                m_stringhe.extra().text(K::ColDiffElenco),
                m_stringhe.extra().text(K::ColDiffAggiunti),
                m_stringhe.extra().text(K::ColDiffTolti) };
            table.rows = preview.diff.rows(labels);
        }
    }
    const int choice = m_env.dialogs->chooseWithTable(shown, table,
        FormattaStringa(m_stringhe.extra().text(K::MessInviaDiritti), 55),
        m_stringhe.extra().text(K::TitoloInvioDiritti), Dialogs::Icon::Question,
        { m_stringhe.extra().text(K::PulsInvia), m_stringhe.extra().text(ViewerKey::PulsAnnulla) },
        // An entry that would lose every number it may dial: Enter cancels.
        preview.readable && preview.last && preview.diff.emptiesAList() ? 1 : 0);
    if (choice != 0)
        return false;
    // The upload sends the tables as they are now; so is the set archived.
    m_uploadText = text;
    return true;
}

void Form1::logDeviceAction(AccessEntry::Action action, const AccessDetails &details)
{
    m_env.paths.makeDataDir();
    // In the writer's order: a download's calls, then the clear that followed.
    const QString location = archiveLocation();
    const ExtraTexts texts = m_stringhe.extra();
    m_archiveWriter->write([=] {
        const ArchiveError error = CallArchive::logOnce(location, action, details, texts);
        return [this, error] {
            if (error.isError())
                m_log.AggRegistro(
                    m_stringhe.extra().text(AppKey::MessRegistroAvviso).arg(error.message));
        };
    });
}

void Form1::onUploadFinished(OperationOutcome outcome)
{
    const QString text = std::exchange(m_uploadText, QString());
    if (outcome != OperationOutcome::Success || text.isEmpty())
        return;
    // An archive that fails never undoes the upload: the operator is told.
    m_env.paths.makeDataDir();
    const QString device = m_archiveSettings.device;
    m_devicePicker->rightsGiven(m_rightsFiles->FileNumeri());
    const QString location = archiveLocation();
    const ExtraTexts texts = m_stringhe.extra();
    m_archiveWriter->write([=] {
        const ArchiveError error = UploadedRights::store(location, device, text, texts);
        return [this, device, error] { onRightsArchived(device, error); };
    });
}

void Form1::onRightsArchived(const QString &device, const ArchiveError &error)
{
    if (!error.isError()) {
        m_log.AggRegistro(m_stringhe.extra().text(ViewerKey::MessDirittiArchiviati).arg(device));
        archiveChanged();
        return;
    }
    const QString why
        = m_stringhe.extra().text(AppKey::MessDirittiNonArchiviati).arg(error.message);
    m_log.AggRegistro(why);
    m_env.dialogs->message(FormattaStringa(why, 55),
        m_stringhe.extra().text(ViewerKey::TitoloArchivio), Dialogs::Icon::Exclamation);
}

void Form1::archiveEntryNames()
{
    QStringList names;
    for (int v = 0; v < m_tables.NumVoci(); ++v)
        names << m_tables.NomiUtenti(v);
    m_env.paths.makeDataDir();
    const QString location = archiveLocation();
    const QString device = m_archiveSettings.device;
    const ExtraTexts texts = m_stringhe.extra();
    m_archiveWriter->write([=] {
        const ArchiveError error = UploadedRights::storeNames(location, device, names, texts);
        return [this, error] {
            if (error.isError())
                m_log.AggRegistro(
                    m_stringhe.extra().text(AppKey::MessNomiNonArchiviati).arg(error.message));
            else
                archiveChanged();
        };
    });
}

void Form1::runAlertCommand(const QStringList &lines)
{
    const QString command = m_archiveSettings.alertCommand;
    if (command.isEmpty() || lines.isEmpty())
        return;
    // It runs on its own; its end is logged only when it failed.
    auto *run = new AlertCommand(this);
    run->setTexts(m_stringhe.extra());
    connect(run, &AlertCommand::finished, this, [this, run](const QString &failure) {
        if (!failure.isEmpty())
            m_log.AggRegistro(
                m_stringhe.extra().text(ViewerKey::MessComandoAvvisiFallito).arg(failure));
        run->deleteLater();
    });
    QString failure;
    if (!run->start(command, lines, &failure)) {
        m_log.AggRegistro(
            m_stringhe.extra().text(ViewerKey::MessComandoAvvisiFallito).arg(failure));
        run->deleteLater();
    }
}

void Form1::showArchived(const PendingArchiveResult &result)
{
    // A server that cannot be reached leaves the records in the local pending
    // file; the next download sends them first.
    m_log.AggRegistro(result.summary(m_stringhe.extra()));
    if (result.complete && !result.keptPending)
        archiveChanged();
    else
        m_env.dialogs->message(FormattaStringa(result.summary(m_stringhe.extra()), 55),
            m_stringhe.extra().text(ViewerKey::TitoloArchivio), Dialogs::Icon::Exclamation);
}

void Form1::avvio()
{
    // 1. Year list: selecting the current year makes it AnnoDati (its log line
    //    is dropped below).
    m_paramsPanel->RiempiAnno(qint16(m_env.today().year()));
    // 2.
    m_log.setText(QString());
    QString savedLog;
    // 3.-7. The dial-symbol table is constant; the grid has its 64 rows; the
    //    file dialogs open in the application folder (given to their owners).
    m_tables.setNomiDaFile(false);
    // 8. The language list shows the language folder.
    m_language.setFolder(m_env.paths.languagesDir());
    const bool languagesFound = m_languageList->showFolder(m_env.paths.languagesDir());

    // 10.-11. Settings file.
    const QString settingsName = AppPaths::settingsName();
    const SettingsLoad settings = readSettings(m_env.paths.settingsToRead());
    qCDebug(lcApp).noquote() << "settings" << (settings.found ? "read from" : "not found in")
                             << m_env.paths.settingsToRead() << "- languages in"
                             << m_env.paths.languagesDir();
    if (!settings.found) {
        m_log.AggRegistro(settingsNotFoundItalian(settingsName));
        m_log.AggRegistro(settingsNotFoundEnglish(settingsName));
        savedLog = m_log.text();
    }
    m_language.setFileLingua(settings.values.fileLingua);
    m_previousPort = settings.values.previousPort;
    m_params.NumUtenti = settings.values.numUtenti;
    m_params.ByteConfig = settings.values.byteConfig;
    m_params.Modello14 = settings.values.modello14;

    // 12. Language.
    applyLanguage(m_language.currentPath());
    // 13.-14. Configuration bits and model flag.
    m_paramsPanel->ImpostaBitConfig(settings.values.byteConfig);
    m_paramsPanel->setModello14Box(settings.values.modello14);
    // 15.-16. Only the not-found lines survive the start-up so far.
    m_log.setText(savedLog);
    m_log.AggRegistro(m_stringhe.MessBenvenuto());
    if (!languagesFound)
        m_log.AggRegistro(languagesFolderMissingLine(m_env.paths.languagesDir()));
    // 17. Number of users: the selection applies it (tables, title, entry list).
    m_paramsPanel->RiempiNumeroUtenti(settings.values.numUtenti);
    // 18.-19. Entry 0, then the list refilled with it kept.
    m_rightsEditor->selectEntry(0);
    m_rightsEditor->RiempiListaUtenti();
    // 20. Ports.
    m_portSelector->scanAtStartUp(m_previousPort);
    // 21. Grid headings, set only here.
    m_rightsEditor->setGridHeadings(m_stringhe.NomePrefisso(), m_stringhe.NomePreselezione());
    // 22. Default access code.
    ui.TextPass->setText(m_profile.defaultCode);
    // 23.-24.
    ui.Progresso0->setValue(0);
    m_comm1->setSettings(LineSettings::deviceLine());
    m_comm2->setSettings(LineSettings::deviceLine());
}

void Form1::salvaImpostazioni()
{
    VocardSettings values;
    values.fileLingua = m_language.FileLingua();
    // With no port listed, the port of the last run is kept.
    const int port = m_portSelector->selectedPort();
    values.previousPort = port > 0 ? port : m_previousPort;
    values.numUtenti = m_tables.NumUtenti();
    values.modello14 = m_params.Modello14;
    values.byteConfig = m_params.ByteConfig;
    const QString path = m_env.paths.settingsFile();
    if (!m_env.paths.makeDataDir() || !writeSettings(path, values)) {
        qCDebug(lcApp).noquote() << "settings not written:" << path;
        m_env.dialogs->message(
            settingsNotSavedText(path, m_stringhe.extra()), QString(), Dialogs::Icon::Exclamation);
    }
}

void Form1::chiusura()
{
    if (m_closed)
        return;
    m_closed = true;

    salvaImpostazioni();
    // A download under way keeps what it received; nothing more is sent.
    m_registerPanel->download().stop();
    m_deviceOps->stopAll();
    m_comm1->close();
    m_comm2->close();
    // The calls of a download on their way are stored before the program ends.
    m_archiveWriter->finish();
    if (m_archiveWindow)
        m_archiveWindow->close();
}

void Form1::closeEvent(QCloseEvent *event)
{
    chiusura();
    event->accept();
}

DeviceEntry Form1::currentDevice() const
{
    DeviceEntry e;
    const int port = m_portSelector->selectedPort();
    e.port = QStringLiteral("COM%1").arg(port > 0 ? port : m_previousPort);
    e.users = m_tables.NumUtenti();
    e.model14 = m_params.Modello14;
    e.config = m_params.ByteConfig;
    return e;
}

void Form1::applyDevice(const DeviceEntry *entry)
{
    m_archiveSettings.device = entry ? entry->archiveDevice() : m_settingsDevice;
    if (!entry)
        return;
    if (entry->port.startsWith(QLatin1String("COM"))) {
        const int index = ui.ScegliPorta->findData(entry->port.mid(3).toInt());
        if (index >= 0)
            ui.ScegliPorta->setCurrentIndex(index);
        else
            m_log.AggRegistro(
                m_stringhe.extra().text(AppKey::MessPortaNonElencata).arg(entry->port));
    } else {
        m_log.AggRegistro(m_stringhe.extra().text(AppKey::MessPortaNonElencata).arg(entry->port));
    }
    const int users = ui.ScegliNumUtenti->findData(entry->users);
    if (users >= 0)
        ui.ScegliNumUtenti->setCurrentIndex(users);
    m_paramsPanel->setModello14Box(entry->model14);
    m_paramsPanel->ImpostaBitConfig(entry->config);
}

void Form1::showDevices(const QList<DeviceEntry> &devices)
{
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("DeviceTable"));
    dialog->setWindowTitle(m_stringhe.extra().text(AppKey::TitoloDispositivi));
    auto *table = new QTableWidget(dialog);
    table->setObjectName(QStringLiteral("DeviceTableView"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QStringList headers = DeviceOverview::headers(m_stringhe.extra());
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    dialog->resize(900, 300);
    dialog->show();
    // The archive is read on a thread of its own: the window never waits for it.
    const QString location = archiveLocation();
    const ExtraTexts texts = m_stringhe.extra();
    auto result = std::make_shared<DeviceOverview>();
    QThread *thread
        = QThread::create([=] { *result = DeviceOverview::read(devices, location, texts); });
    QPointer<QTableWidget> shown(table);
    connect(thread, &QThread::finished, this, [this, thread, result, shown] {
        thread->deleteLater();
        if (!shown)
            return;
        const QList<QStringList> cells = result->cells();
        shown->setRowCount(int(cells.size()));
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < cells.at(r).size(); ++c)
                shown->setItem(r, c, new QTableWidgetItem(cells.at(r).at(c)));
        shown->resizeColumnsToContents();
        if (!result->archiveError.isEmpty())
            m_log.AggRegistro(result->archiveError);
    });
    thread->start();
}
