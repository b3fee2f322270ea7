#pragma once

#include "archive/accesslog.h"
#include "archive/callarchive.h"
#include "base/activitylog.h"
#include "base/apppaths.h"
#include "ctl/console.h"
#include "ctl/exitcodes.h"
#include "device/deviceprofile.h"
#include "device/devicetiming.h"
#include "lang/stringhe.h"
#include "settings/devicelist.h"
#include "settings/secretstore.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CommandExchange;
class DeviceLink;
class QtSerialPortObject;
class SerialPort;
class RightsUpload;

// Option values, shared by the common options and the commands' own.
// A whole number of 1 to maxDigits digits, nothing else.
std::optional<int> wholeNumber(const QString &text, int maxDigits = 9);
// Prints why the arguments are wrong (pointing to --help) and returns the code for it.
CtlExit badArguments(const QString &why);
// An archive location given as --option: a server location libpq would not
// take as written is bad arguments; a password in it is warned about (warn).
CtlExit checkLocationOption(const QString &option, const QString &location, bool warn);

class CtlSession;
// Clears the device's call register (reset, and download --then-clear once the
// records are safe in the archive).
CtlExit clearRegister(CtlSession &session);
// A device action done, told to the archive's access log; a log that cannot be
// written is warned about and changes nothing of the outcome.
void logDeviceAction(CtlSession &session, AccessEntry::Action action, const AccessDetails &details);

// Everything a command works with, taken from the options and, for every option
// not given, from the window's settings (Vocard.ini and Archive.ini, in the
// user's folder or beside the application; so a scheduled task needs
// only the command): the port, the access code, the device parameters, the
// language of the messages, and the port objects with their DeviceLink.
class CtlSession {
public:
    CtlSession();
    ~CtlSession();

    // The options every command takes (--help lists them in this order).
    static QList<QCommandLineOption> commonOptions();

    // Takes the common options; on a bad value prints why and returns the code.
    CtlExit configure(const QCommandLineParser &parser);

    const AppPaths &paths() const { return m_paths; }
    const Stringhe &stringhe() const { return m_stringhe; }
    // The texts added after the 71 lines, in the same language.
    const ExtraTexts &texts() const { return m_stringhe.extra(); }
    const DeviceProfile &profile() const { return m_profile; }

    // The access code (never printed): --code; for a device of the list
    // without it, its systemd credential, else the code the system keeps for
    // it (asked for at first use); else the default code of Vocard.dev.
    const QString &accessCode();
    // The code of a device of the list, by the same rule (collect).
    QString accessCodeOf(const DeviceEntry &entry);
    quint8 numUtenti() const { return m_numUtenti; }
    bool modello14() const { return m_modello14; }
    quint8 byteConfig() const { return m_byteConfig; }
    // Give-up time of an upload that hears nothing (ms).
    int giveUpMs() const { return m_giveUpMs; }
    int answerTimeoutMs() const { return m_answerTimeoutMs; }

    // The call archive: --archive, or VocardArchive.sqlite beside the settings.
    QString archiveLocation() const { return m_archiveLocation; }
    // The folder of the settings file, where the program keeps what it writes.
    QString settingsFolder() const;
    // The name the operator gives the device in the archive (--device).
    QString deviceName() const { return m_deviceName; }
    bool deviceNameGiven() const { return m_deviceNameGiven; }
    // AlertCommand of Archive.ini: run after a download that raised alerts.
    QString alertCommand() const { return m_alertCommand; }
    // How the commands that write to the archive open it: waiting their turn
    // behind another program (--archive-wait), saying so as they wait.
    CallArchive::Options archiveOptions() const;
    // A device name or location from Archive.ini the archive cannot take:
    // said, with the code of bad arguments, by the commands that archive.
    CtlExit checkArchiveSettings() const;

    // "COM3", or the device path given.
    QString portName() const;

    // The device list beside the settings (empty when there is none), and the
    // entry --device named in it (nullptr: the settings' single device).
    const DeviceList &deviceList() const { return m_deviceList; }
    bool deviceListFound() const { return m_deviceListFound; }
    const DeviceEntry *listEntry() const;
    // Where the list is written, and writing it (said on failure).
    QString deviceListPath() const;
    bool saveDeviceList(const DeviceList &list);
    // The store of the access codes; tests give their own.
    SecretStore &secretStore();
    void setSecretStore(std::unique_ptr<SecretStore> store);
    // Whether --code was given (then it is the code of every device).
    bool codeGiven() const { return m_codeGiven; }
    const QCommandLineParser *parser() const { return m_parser; }

    CtlDialogs &dialogs() { return m_dialogs; }
    CtlFeedback &feedback() { return m_feedback; }
    ActivityLog &log() { return m_log; }

    // The port objects on the chosen port and the link over them, made at first use.
    DeviceLink &link();
    // Gives an operation the times of the options (--answer-timeout, and for the
    // upload --resend-interval and --give-up).
    void setTimes(CommandExchange &operation) const;
    void setTimes(RightsUpload &upload) const;
    // A port object of the device line on a port ("COM3" or a path), for a
    // link of one's own (collect: a link per device).
    std::unique_ptr<SerialPort> linePort(const QString &port);
    // A port object for probing (the port scan); not the one of the link.
    std::unique_ptr<SerialPort> makePort();
    // Every port object comes from maker from now on (tests put fakes in).
    void setPortMaker(std::function<std::unique_ptr<SerialPort>()> maker);

private:
    AppPaths m_paths;
    Stringhe m_stringhe;
    DeviceProfile m_profile;
    ActivityLog m_log; // the language loader reports through it; not shown
    CtlDialogs m_dialogs;
    CtlFeedback m_feedback;

    QString m_code;
    bool m_codeGiven = false;
    bool m_codeResolved = false;
    DeviceList m_deviceList;
    bool m_deviceListFound = false;
    bool m_deviceListReadable = true; // a list that could not be read is never replaced
    QString m_listEntryName;
    std::unique_ptr<SecretStore> m_secrets;
    const QCommandLineParser *m_parser = nullptr;
    int m_portNumber = 1;
    QString m_portPath;
    quint8 m_numUtenti = 8;
    bool m_modello14 = false;
    quint8 m_byteConfig = 0;
    int m_answerTimeoutMs = DeviceTiming::AnswerTimeout;
    int m_resendMs = DeviceTiming::Resend;
    int m_giveUpMs = DeviceTiming::UploadGiveUp;
    QString m_archiveLocation;
    QString m_deviceName;
    bool m_deviceNameGiven = false;
    QString m_archiveProblem;
    QString m_alertCommand;
    int m_archiveWaitMs = 10 * 60000;

    std::function<std::unique_ptr<SerialPort>()> m_portMaker;
    std::unique_ptr<SerialPort> m_comm1;
    std::unique_ptr<SerialPort> m_comm2;
    std::unique_ptr<DeviceLink> m_link;
};
