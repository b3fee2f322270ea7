#pragma once

#include "app/widgets/form1layout.h"
#include "archive/accesslog.h"
#include "archive/callarchive.h"
#include "archive/downloadfollowup.h"
#include "base/activitylog.h"
#include "base/apppaths.h"
#include "device/deviceprofile.h"
#include "device/operationfeedback.h"
#include "lang/extratexts.h"
#include "lang/languageswitcher.h"
#include "lang/qttranslation.h"
#include "lang/stringhe.h"
#include "params/deviceparams.h"
#include "rights/rightstables.h"
#include "settings/archivesettings.h"
#include "settings/devicelist.h"
#include "settings/secretstore.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class AccessCodeBox;
class ArchiveWindow;
class ArchiveWriter;
class DevControlsBinder;
class DeviceLink;
class DeviceOperationsBinder;
class DevicePicker;
class Dialogs;
class LanguageListBinder;
class ParamsPanel;
struct PendingArchiveResult;
class PortSelector;
class RegisterPanel;
class RightsEditor;
class RightsFileButtons;
class SerialPort;

// The main window. Constructing it runs the start-up sequence; closing it runs
// the shut-down (settings written, ports closed). It owns every piece of state
// of the run and binds each subsystem's logic to its controls.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // What the window takes from outside, so tests can give their own.
    struct Environment {
        AppPaths paths;
        Dialogs *dialogs = nullptr;
        // Creates MSComm1 and MSComm2; by default the QSerialPort-based object.
        std::function<SerialPort *(QObject *parent)> makePort;
        // Today's date, for the year list.
        std::function<QDate()> today;
        // Where the maintainers' string-class generator works; empty for its default.
        QString devFolder;
        // The store of the devices' access codes; by default the system's.
        std::function<std::unique_ptr<SecretStore>()> makeSecretStore;
    };

    explicit Form1(Environment env, QWidget *parent = nullptr);
    ~Form1() override;

    const Form1Controls &controls() const { return ui; }
    ActivityLog &log() { return m_log; }
    Stringhe &stringhe() { return m_stringhe; }
    RightsTables &tables() { return m_tables; }
    DeviceParams &params() { return m_params; }
    LanguageSwitcher &language() { return m_language; }
    RightsEditor &rightsEditor() { return *m_rightsEditor; }
    RightsFileButtons &rightsFiles() { return *m_rightsFiles; }
    PortSelector &portSelector() { return *m_portSelector; }
    SerialPort &MSComm1() { return *m_comm1; }
    SerialPort &MSComm2() { return *m_comm2; }
    const DeviceProfile &deviceProfile() const { return m_profile; }
    // The ports, command block, timers and one-operation guard every device
    // operation shares; the upload, clock setting and reset bound to their buttons.
    DeviceLink &deviceLink() { return *m_deviceLink; }
    DeviceOperationsBinder &deviceOperations() { return *m_deviceOps; }
    // The register download bound to Acquisisci, TextTab and Progresso1.
    RegisterPanel &registerPanel() { return *m_registerPanel; }

    // The shut-down sequence; runs once, when the window closes or, at the
    // latest, when the program ends.
    void chiusura();
    // The archive location and device name of Archive.ini, read at start-up.
    const ArchiveSettings &archiveSettings() const { return m_archiveSettings; }
    QString archiveLocation() const;
    // The archive's messages in the window's language.
    CallArchive::Options archiveOptions() const;
    // Writes the settings file; a failure is shown in a message box.
    void salvaImpostazioni();

    // Whether a download's calls are still on their way into the archive.
    bool archiving() const;
    // The device list beside the port list.
    DevicePicker &devicePicker() { return *m_devicePicker; }

    // Opens (or brings forward) the call archive window.
    ArchiveWindow &showArchive();
    // The archive has new calls or names: an open archive window shows them.
    void archiveChanged();

signals:
    // A completed download's calls archived (or kept back, or refused) and
    // what follows from it done: the log says which.
    void downloadArchived();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void avvio();
    void applyLanguage(const QString &path);
    QString settingsFolder() const;
    void onDownloadFinished(OperationOutcome outcome);
    // Adds the records of the completed download to the archive; false (and
    // the operator told why) when they are not all in it (kept nowhere, or
    // waiting in the pending file for a server).
    void showArchived(const PendingArchiveResult &result);
    // The download's calls have gone to the archive, or not: says so, then
    // runs the alert command and clears the register where that was asked.
    void onDownloadArchived(const DownloadFollowUp &f, const QStringList &alertLines);
    // AlertCommand of Archive.ini, with the lines of the alerts a batch raised.
    void runAlertCommand(const QStringList &lines);
    // PulsAzzReg: download to the archive then clear, clear alone, or nothing.
    void svuotaRegistro();
    // InvNum: the changes against the last upload to the device, go on or not.
    bool confermaInvio();
    void onUploadFinished(OperationOutcome outcome);
    void onRightsArchived(const QString &device, const ArchiveError &error);
    // A device action done, told to the archive's access log (a failure to
    // write it is only noted in the activity log).
    void logDeviceAction(AccessEntry::Action action, const AccessDetails &details);
    void archiveEntryNames();
    // The device list's entry into the fields (nullptr: the settings' device).
    void applyDevice(const DeviceEntry *entry);
    DeviceEntry currentDevice() const;
    // The table of the devices with what the archive knows, read off the
    // window's thread.
    void showDevices(const QList<DeviceEntry> &devices);

    Environment m_env;
    Form1Controls ui;
    ActivityLog m_log;
    // The window's language: the 71 texts and, in extra(), the later keys, all
    // from one reading of the file.
    Stringhe m_stringhe;
    QtTranslation m_qtTranslation; // Qt's own dialogs in the same language
    RightsTables m_tables;
    DeviceParams m_params;
    LanguageSwitcher m_language;
    DeviceProfile m_profile;
    ArchiveSettings m_archiveSettings;

    SerialPort *m_comm1 = nullptr;
    SerialPort *m_comm2 = nullptr;
    std::unique_ptr<DeviceLink> m_deviceLink;

    LanguageListBinder *m_languageList = nullptr;
    ParamsPanel *m_paramsPanel = nullptr;
    RightsEditor *m_rightsEditor = nullptr;
    RightsFileButtons *m_rightsFiles = nullptr;
    PortSelector *m_portSelector = nullptr;
    AccessCodeBox *m_accessCode = nullptr;
    DevControlsBinder *m_devControls = nullptr;
    DeviceOperationsBinder *m_deviceOps = nullptr;
    RegisterPanel *m_registerPanel = nullptr;
    ArchiveWindow *m_archiveWindow = nullptr;
    // Downloads' calls are stored off the window's thread, one after the other.
    ArchiveWriter *m_archiveWriter = nullptr;
    DevicePicker *m_devicePicker = nullptr;
    QString m_settingsDevice; // the name Archive.ini gives the device

    int m_previousPort = 1;
    bool m_closed = false;
    // The register is cleared when the download under way ends complete and archived.
    bool m_clearAfterDownload = false;
    // The rights file text of the upload under way, archived when it succeeds.
    QString m_uploadText;
};
