/*
 * Turns parsed command-line options and stored settings into the state a command runs with, then
 * builds the serial ports, device link and archive options from it. configure() must run first and
 * succeed. It fixes the folders, then reads the settings, language and device list from them, and
 * lays values over one another: stored settings, then the device list entry, then explicit
 * options. Costlier things wait for first use: accessCode() queries the secret store, and link()
 * creates the port objects, each keeping its result for later calls. Problems are printed through
 * CtlConsole and come back as a CtlExit, or as false from saveDeviceList().
 */
#include "ctl/session.h"

#include "archive/archivelimits.h"
#include "archive/serverlocation.h"
#include "base/logging.h"
#include "base/numericvalue.h"
#include "ctl/ctlkeys.h"
#include "ctl/operationrunner.h"
#include "ctl/platform/terminal.h"
#include "device/devicelink.h"
#include "device/linesettings.h"
#include "device/qtserialportobject.h"
#include "device/rightsupload.h"
#include "lang/languagefile.h"
#include "params/deviceparams.h"
#include "settings/archivesettings.h"
#include "settings/settings.h"
#include "viewer/viewerkeys.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Tests the whole text, not a part of it: "[0-9]{1,3}" accepts "12" but refuses "12a" and an empty
// string. Case is ignored, which is what lets "com3" and "0X1F" through in configure().
bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(
        QRegularExpression::anchoredPattern(pattern), QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

// The file --lang names: a language of the Languages folder by its file name,
// with or without ".lan" and in any case ("italiano"), else a file by its path.
// Empty when nothing is given.
QString languagePath(const QString &languages, const QString &given)
{
    if (given.trimmed().isEmpty())
        return QString();
    // A name with no slash or backslash is looked up in the Languages folder first, so "italiano"
    // finds Italiano.lan there even if the current folder holds a file called "italiano".
    const bool bare = !given.contains(QLatin1Char('/')) && !given.contains(QLatin1Char('\\'));
    if (bare) {
        for (const QString &file : languageFilesIn(languages))
            if (file.compare(given, Qt::CaseInsensitive) == 0
                || file.compare(given + QStringLiteral(".lan"), Qt::CaseInsensitive) == 0)
                return QDir(languages).filePath(file);
    }
    // A bare name the folder does not list is taken from the current folder if such a file exists.
    // Otherwise it becomes a path inside Languages, so the load error in configure() shows where
    // the file was expected.
    return bare && !QFileInfo(given).isFile() ? QDir(languages).filePath(given) : given;
}

} // namespace

std::optional<int> wholeNumber(const QString &text, int maxDigits)
{
    // Signs, spaces and empty text give no value. The digit limit also guards the conversion: nine
    // digits reach at most 999999999, which fits a 32-bit int, while ten might not.
    if (!matches(QStringLiteral("[0-9]{1,%1}").arg(maxDigits), text))
        return std::nullopt;
    return NumericValue::to<int>(text);
}

// Returning the code lets a caller print and leave in one statement. The message uses whatever
// texts CtlConsole holds at that moment, so calls made before configure() has set the language do
// not speak the chosen one.
CtlExit badArguments(const QString &why)
{
    CtlConsole::error(CtlConsole::text(CtlKey::CtlVediAiuto).arg(why));
    return CtlExit::BadArguments;
}

CtlExit checkLocationOption(const QString &option, const QString &location, bool warn)
{
    // A plain file path passes here without further checks; the rest applies to server locations.
    if (!ServerLocation::isServer(location))
        return CtlExit::Success;
    const ServerLocation server = ServerLocation::parse(location);
    // Both values go into one arg() call, which fills the places in a single pass. Percent signs
    // in the error text, as in an escaped URL, are therefore not taken for further places.
    if (!server.error.isEmpty())
        return badArguments(QStringLiteral("--%1: %2").arg(option, server.error));
    if (warn && server.hasPassword())
        CtlConsole::error(CtlConsole::text(CtlKey::CtlAvvisoPassword).arg(option));
    return CtlExit::Success;
}

// Starts from the running program's own folder and the built-in profile; configure() replaces both
// where options or files say otherwise.
CtlSession::CtlSession()
    : m_paths(AppPaths::forRunningApplication())
    , m_profile(DeviceProfile::builtIn())
    , m_feedback(CtlTerminal::stderrIsTerminal())
{
}

// Defined here rather than in the header because the unique_ptr members need the complete
// SerialPort and DeviceLink types to delete them, and the header only declares those classes
// forward.
CtlSession::~CtlSession() = default;

// The three timing defaults in the help come from the same DeviceTiming constants that initialise
// the members, so they stay in step. The 10 minutes of archive-wait are written out by hand and
// must be changed together with m_archiveWaitMs. The option names are repeated as strings in
// configure().
QList<QCommandLineOption> CtlSession::commonOptions()
{
    return {
        { QStringLiteral("port"),
            QStringLiteral("The serial port: a number (3), COMn (COM3) or a device path "
                           "(/dev/ttyUSB0, \\\\.\\COM12)."),
            QStringLiteral("PORT") },
        { QStringLiteral("code"),
            QStringLiteral("The administrator access code, 0 to 7 digits; \"-\" reads it from "
                           "standard input without echo (a code written here can be seen by "
                           "other users of the machine). Without it, the default code of the "
                           "device profile (Vocard.dev)."),
            QStringLiteral("CODE") },
        { QStringLiteral("users"), QStringLiteral("Number of users of the device: 8, 16 or 32."),
            QStringLiteral("N") },
        { QStringLiteral("model14"), QStringLiteral("The device is model 1.4 or later.") },
        { QStringLiteral("older"), QStringLiteral("The device is older than model 1.4.") },
        { QStringLiteral("config"),
            QStringLiteral("The configuration byte, decimal or 0x hexadecimal (0 to 255); sent "
                           "with the clock to a model 1.4 or later."),
            QStringLiteral("BYTE") },
        { QStringLiteral("lang"),
            QStringLiteral("The language of the messages: a language file of the Languages "
                           "folder by its name (Italiano, English.lan), or any language file "
                           "by its path. By default the language chosen in the window."),
            QStringLiteral("FILE|NAME") },
        { QStringLiteral("app-dir"),
            QStringLiteral("The folder taken as the application folder (Vocard.ini, Vocard.dev, "
                           "Languages, ports); by default the folder of vocardctl. For an "
                           "installed program, or a folder that cannot be written, Vocard.ini "
                           "and Vocard.dev are read from the user's folder first, as the window "
                           "does."),
            QStringLiteral("DIR") },
        { QStringLiteral("archive"),
            QStringLiteral(
                "The call archive: an SQLite file, or a PostgreSQL server as "
                "\"postgresql://HOST/DB?...\" or \"service=NAME\", read as libpq reads "
                "them (its password from the password file ~/.pgpass, a service file or "
                "PGPASSWORD, so that it shows in no command line; one written here is warned "
                "about). By default the archive of Archive.ini, else "
                "VocardArchive.sqlite in the folder of Vocard.ini."),
            QStringLiteral("FILE|SERVER") },
        { QStringLiteral("device"),
            QStringLiteral("The name of the device in the call archive (default \"Vocard\"); "
                           "two devices with different names never share calls. A device of the "
                           "device list (vocardctl devices) gives every setting of its entry: "
                           "port, users, model, configuration byte, name in the archive and "
                           "access code; the options given still go over them."),
            QStringLiteral("NAME") },
        { QStringLiteral("archive-wait"),
            QStringLiteral("How long an import or download waits for another program's import "
                           "of the same device, or its sending of kept-back records, before it "
                           "gives up (minutes; 10)."),
            QStringLiteral("MINUTES") },
        { QStringLiteral("answer-timeout"),
            QStringLiteral("How long the device has to answer a command block (ms; %1).")
                .arg(DeviceTiming::AnswerTimeout),
            QStringLiteral("MS") },
        { QStringLiteral("resend-interval"),
            QStringLiteral("How often an unanswered upload frame is sent again (ms; %1).")
                .arg(DeviceTiming::Resend),
            QStringLiteral("MS") },
        { QStringLiteral("verbose"),
            QStringLiteral("Traces what the program does on standard error, every byte on the "
                           "serial line included.") },
        { QStringLiteral("give-up"),
            QStringLiteral("How long an upload may go without the device taking a frame before "
                           "it gives up (ms; %1).")
                .arg(DeviceTiming::UploadGiveUp),
            QStringLiteral("MS") },
    };
}

// Expects a parser that has already processed the arguments. Members are assigned as the options
// are checked, so a return other than Success leaves the session partly configured and the command
// must not go on with it. The order of the blocks matters: later ones use the folders, texts and
// list entry that earlier ones set.
CtlExit CtlSession::configure(const QCommandLineParser &parser)
{
    // Comes before everything else so that reading the settings, language and device list is
    // traced too.
    if (parser.isSet(QStringLiteral("verbose"))) {
        VocardLogging::enableAll();
        qSetMessagePattern(QStringLiteral("%{category}: %{message}"));
    }
    // Has to be settled before any file is read, since the settings, profile, languages, device
    // list and archive settings are all found through m_paths. An error here is printed before the
    // chosen language is loaded, as the Languages folder itself depends on this option.
    if (parser.isSet(QStringLiteral("app-dir"))) {
        const QString dir = parser.value(QStringLiteral("app-dir"));
        if (!QFileInfo(dir).isDir())
            return badArguments(CtlConsole::text(CtlKey::CtlNonCartella).arg(dir));
        // The same rule as for the program's own folder: an installed layout
        // or a folder that cannot be written keeps its files in the user's.
        m_paths = AppPaths::forApplicationDir(QDir(dir).absolutePath(), AppPaths::userConfigDir());
    }

    // Only the address is kept, so the parser must outlive the use of parser().
    m_parser = &parser;
    const SettingsLoad settings = readSettings(m_paths.settingsToRead());
    // A working copy: the device list entry may overwrite its users, model and configuration byte
    // below without touching the settings file.
    VocardSettings stored = settings.values;
    m_profile = DeviceProfile::load(m_paths.readFile(DeviceProfile::fileName()));

    // Language, first, so that every later message speaks it: the built-in
    // English texts stay when the stored language cannot be loaded; a language
    // asked for on the command line must load.
    const QString languages = m_paths.languagesDir();
    if (parser.isSet(QStringLiteral("lang"))) {
        const QString path = languagePath(languages, parser.value(QStringLiteral("lang")));
        if (path.isEmpty())
            return badArguments(CtlConsole::text(CtlKey::CtlLinguaFile));
        // Loading straight into m_stringhe is acceptable here because a failure ends the
        // configuration.
        if (!CaricaLingua(m_stringhe, path, m_log)) {
            CtlConsole::error(
                CtlConsole::text(CtlKey::CtlLinguaIlleggibile).arg(QDir::toNativeSeparators(path)));
            return CtlExit::FileError;
        }
    } else if (!stored.fileLingua.isEmpty()) {
        // Loaded into a separate object first, so a file that fails halfway cannot leave
        // m_stringhe with a mixture of texts.
        Stringhe loaded;
        if (CaricaLingua(loaded, QDir(languages).filePath(stored.fileLingua), m_log))
            m_stringhe = loaded;
    }
    CtlConsole::setTexts(m_stringhe.extra());

    // The device list: a device it names takes the place of the settings'
    // single device, the options still going over its values.
    const DeviceList::Load list = DeviceList::read(m_paths.readFile(DeviceList::fileName()));
    m_deviceListFound = list.found;
    m_deviceListReadable = list.readable;
    m_deviceList = list.list;
    // An unreadable list is reported but does not stop the command. The flag kept above makes
    // saveDeviceList() refuse to write over it.
    if (!list.readable)
        CtlConsole::error(CtlConsole::text(CtlKey::CtlElencoIlleggibile)
                              .arg(QDir::toNativeSeparators(deviceListPath()), list.error));
    for (const QString &problem : list.problems)
        CtlConsole::error(QStringLiteral("%1: %2").arg(DeviceList::fileName(), problem));
    // A name that is not in the list is no error: it then serves just as the device's name in the
    // archive, further down.
    if (parser.isSet(QStringLiteral("device"))) {
        if (const DeviceEntry *entry
            = m_deviceList.find(parser.value(QStringLiteral("device")).trimmed())) {
            // The name is kept instead of the pointer because saveDeviceList() replaces
            // m_deviceList, which would leave a stored pointer dangling.
            m_listEntryName = entry->name;
            stored.numUtenti = quint8(entry->users);
            stored.modello14 = entry->model14;
            stored.byteConfig = entry->config;
        }
    }

    // Port.
    m_portNumber = stored.previousPort;
    if (const DeviceEntry *entry = listEntry()) {
        // "COM12" becomes number 12; other forms are kept as a path. A non-empty m_portPath wins
        // over the number in portName().
        if (entry->port.startsWith(QLatin1String("COM")))
            m_portNumber = entry->port.mid(3).toInt();
        else
            m_portPath = entry->port;
    }
    if (parser.isSet(QStringLiteral("port"))) {
        const QString port = parser.value(QStringLiteral("port")).trimmed();
        // Drops a path taken from the list entry; otherwise --port 3 would set the number and
        // portName() would still return the entry's path.
        m_portPath.clear();
        if (matches(QStringLiteral("(COM)?[0-9]{1,3}"), port)) {
            // Skips the prefix when there is one: "COM12" starts with a letter, so the digits are
            // read from position 3 and give 12, while "12" is read from position 0. The pattern
            // lets "0" and "999" through, and the range check below refuses them.
            const auto n = NumericValue::to<int>(port.mid(port.at(0).isDigit() ? 0 : 3));
            if (!n || *n < 1 || *n > 255)
                return badArguments(CtlConsole::text(CtlKey::CtlPortaNumero).arg(port));
            m_portNumber = *n;
        } else if (port.contains(QLatin1Char('/')) || port.contains(QLatin1Char('\\'))) {
            // A Windows device path such as \\.\COM12 lands here because of its backslashes and is
            // kept whole, not reduced to a number.
            m_portPath = port;
        } else {
            return badArguments(CtlConsole::text(CtlKey::CtlPortaNonValida).arg(port));
        }
    }

    // Access code.
    m_code = m_profile.defaultCode;
    m_codeGiven = parser.isSet(QStringLiteral("code"));
    // The code is final now if it was given, or if no list entry is in use and the profile's
    // default applies. With a list entry and no --code, m_code holds the default until
    // accessCode() looks up the real one.
    m_codeResolved = m_codeGiven || !listEntry();
    if (m_codeGiven) {
        QString code = parser.value(QStringLiteral("code"));
        if (code != QLatin1String("-"))
            CtlConsole::error(CtlConsole::text(CtlKey::CtlAvvisoCodice));
        if (code == QLatin1String("-")) {
            // The prompt can speak the chosen language because the texts were set earlier.
            // Surrounding spaces are trimmed from a typed code, and an empty one passes the check
            // below, which allows zero digits.
            const auto typed
                = CtlTerminal::readSecretLine(CtlConsole::text(CtlKey::CtlCodiceRichiesta));
            if (!typed)
                return badArguments(CtlConsole::text(CtlKey::CtlCodiceMancante));
            code = typed->trimmed();
        }
        // The code itself never goes into a message.
        if (!matches(QStringLiteral("[0-9]{0,7}"), code))
            return badArguments(CtlConsole::text(CtlKey::CtlCodiceCifre));
        m_code = code;
    }

    // Device parameters. A stored number of users the window would not offer
    // becomes 8, as in the window.
    const auto offered = [](int n) {
        const auto items = DeviceParams::numUtentiItems(QString());
        return std::any_of(items.cbegin(), items.cend(),
            [n](const DeviceParams::ListItem &i) { return i.data == n; });
    };
    // A stored 12, say, is quietly replaced, whereas the same number given with --users is
    // refused. The number of a device list entry goes through this check as well, since it was
    // copied into stored.
    m_numUtenti = offered(stored.numUtenti) ? stored.numUtenti : DeviceParams().NumUtenti;
    if (parser.isSet(QStringLiteral("users"))) {
        const auto n = wholeNumber(parser.value(QStringLiteral("users")));
        if (!n || !offered(*n))
            return badArguments(CtlConsole::text(CtlKey::CtlUtenti));
        m_numUtenti = quint8(*n);
    }
    m_modello14 = stored.modello14;
    const bool model14 = parser.isSet(QStringLiteral("model14"));
    const bool older = parser.isSet(QStringLiteral("older"));
    if (model14 && older)
        return badArguments(CtlConsole::text(CtlKey::CtlModelli));
    // With neither option the stored model stays. With exactly one given, model14 alone tells
    // which: true for --model14, false for --older.
    if (model14 || older)
        m_modello14 = model14;
    m_byteConfig = stored.byteConfig;
    if (parser.isSet(QStringLiteral("config"))) {
        const QString text = parser.value(QStringLiteral("config")).trimmed();
        std::optional<int> value;
        // "0x1F" is cut to "1F" and gives 31, the same as a decimal "31". "0x100" has too many
        // hexadecimal digits for the pattern and fails as a decimal number because of the x; "256"
        // parses but falls to the range check.
        if (matches(QStringLiteral("0x[0-9a-f]{1,2}"), text))
            value = text.mid(2).toInt(nullptr, 16);
        else
            value = wholeNumber(text);
        if (!value || *value < 0 || *value > 255)
            return badArguments(CtlConsole::text(CtlKey::CtlConfig));
        m_byteConfig = quint8(*value);
    }

    // Timeouts.
    const auto interval = [&](const char *name, int &target) {
        const QString option = QLatin1String(name);
        if (!parser.isSet(option))
            return true;
        const auto ms = wholeNumber(parser.value(option));
        if (!ms || *ms < 1)
            return false;
        target = *ms;
        return true;
    };
    if (!interval("answer-timeout", m_answerTimeoutMs) || !interval("resend-interval", m_resendMs)
        || !interval("give-up", m_giveUpMs))
        return badArguments(CtlConsole::text(CtlKey::CtlTempo));

    // The call archive and the device's name in it: the window's Archive.ini
    // unless the options say otherwise.
    const ArchiveSettings archiveSettings = ArchiveSettings::read(settingsFolder());
    m_archiveLocation = archiveSettings.archiveLocation(settingsFolder());
    m_alertCommand = archiveSettings.alertCommand;
    if (parser.isSet(QStringLiteral("archive"))) {
        const QString archive = parser.value(QStringLiteral("archive"));
        if (archive.trimmed().isEmpty())
            return badArguments(CtlConsole::text(CtlKey::CtlArchivioFile));
        if (const auto why = ArchiveLimits::checkLocation(archive, texts()))
            return badArguments(QStringLiteral("--archive: ") + *why);
        // checkLocationOption() has already printed the reason, so its code is returned as it is;
        // passing it through badArguments() would print twice.
        if (const CtlExit bad = checkLocationOption(QStringLiteral("archive"), archive, true);
            bad != CtlExit::Success)
            return bad;
        m_archiveLocation = archive;
    } else if (const auto why = ArchiveLimits::checkLocation(m_archiveLocation, texts())) {
        // A bad location in Archive.ini is kept for checkArchiveSettings() instead of failing
        // here, so commands that do not use the archive still run. With --archive given, the
        // stored location is not checked at all.
        m_archiveProblem = ArchiveSettings::fileName() + QStringLiteral(": ") + *why;
    }
    m_deviceName = archiveSettings.device;
    if (const DeviceEntry *entry = listEntry()) {
        if (const auto why = ArchiveLimits::checkDevice(entry->archiveDevice(), texts()))
            return badArguments(QStringLiteral("--device: ") + *why);
        // The entry may be filed in the archive under a name other than the one it has in the
        // list, so archiveDevice() is what gets checked and used.
        m_deviceName = entry->archiveDevice();
        m_deviceNameGiven = true;
    } else if (parser.isSet(QStringLiteral("device"))) {
        const QString name = parser.value(QStringLiteral("device")).trimmed();
        if (const auto why = ArchiveLimits::checkDevice(name, texts()))
            return badArguments(QStringLiteral("--device: ") + *why);
        m_deviceName = name;
        m_deviceNameGiven = true;
    } else if (const auto why = ArchiveLimits::checkDevice(m_deviceName, texts())) {
        // Only what uses the archive stops for it: a clock setting need not.
        m_archiveProblem = ArchiveSettings::fileName() + QStringLiteral(": ") + *why
            + CtlConsole::text(CtlKey::CtlDaiDevice);
    }
    if (parser.isSet(QStringLiteral("archive-wait"))) {
        // Four digits keep the product below within an int: 9999 minutes make 599940000 ms, while
        // the default limit of nine digits could overflow. Zero is accepted and gives a wait of 0
        // ms.
        const auto minutes = wholeNumber(parser.value(QStringLiteral("archive-wait")).trimmed(), 4);
        if (!minutes)
            return badArguments(CtlConsole::text(CtlKey::CtlAttesaMinuti));
        m_archiveWaitMs = *minutes * 60000;
    }

    return CtlExit::Success;
}

// Looks the code up at most once per session, so commands that need no code never touch the secret
// store. A fallback to the default is remembered too, and its warning is not repeated. Call it
// after configure(), which decides whether a lookup is needed.
const QString &CtlSession::accessCode()
{
    if (!m_codeResolved) {
        m_codeResolved = true;
        if (const DeviceEntry *entry = listEntry())
            m_code = accessCodeOf(*entry);
    }
    return m_code;
}

// Keeps no result: unless --code was given, each call looks the code up again and may print its
// warning again.
QString CtlSession::accessCodeOf(const DeviceEntry &entry)
{
    if (m_codeGiven)
        return m_code;
    // Taken from the profile and not from m_code, which may by now hold the code found for the
    // session's own list entry and must not be used for another device.
    const QString fallback = m_profile.defaultCode;
    const auto valid
        = [](const QString &code) { return matches(QStringLiteral("[0-9]{0,7}"), code); };
    // A service credential decides the matter even when it is malformed: the default code is used
    // then, and the store is not asked. The warning names the device, not the code.
    if (const std::optional<QString> credential = SecretStore::serviceCredential(entry.name)) {
        if (valid(*credential))
            return *credential;
        CtlConsole::error(CtlConsole::text(CtlKey::CtlCodiceNonValido).arg(entry.name));
        return fallback;
    }
    // The store answers through a callback; waitForSecret() turns that into an ordinary return
    // value.
    const SecretStore::Result r = waitForSecret(
        [&](SecretStore::Done done) { secretStore().read(entry.name, std::move(done)); });
    switch (r.status) {
    case SecretStore::Status::Done:
        if (valid(r.secret))
            return r.secret;
        CtlConsole::error(CtlConsole::text(CtlKey::CtlCodiceNonValido).arg(entry.name));
        break;
    // No stored code is an ordinary case, so the default is used without a message, unlike a
    // malformed code or a store that cannot be reached.
    case SecretStore::Status::Missing:
        break;
    case SecretStore::Status::Unavailable:
        CtlConsole::error(CtlConsole::text(CtlKey::CtlCodiciNonRaggiungibili)
                              .arg(entry.name, r.error, SecretStore::credentialName(entry.name)));
        break;
    }
    return fallback;
}

const DeviceEntry *CtlSession::listEntry() const
{
    // Searched anew at each call, so the result follows a list just saved. Do not hold the pointer
    // across saveDeviceList().
    return m_listEntryName.isEmpty() ? nullptr : m_deviceList.find(m_listEntryName);
}

QString CtlSession::deviceListPath() const
{
    return m_paths.dataFile(DeviceList::fileName());
}

bool CtlSession::saveDeviceList(const DeviceList &list)
{
    m_paths.makeDataDir();
    QString error;
    // Writing now would replace entries that could not be loaded, and they would be lost.
    if (!m_deviceListReadable) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlElencoNonScritto)
                              .arg(QDir::toNativeSeparators(deviceListPath()),
                                  CtlConsole::text(ViewerKey::NomeElencoIlleggibile)));
        return false;
    }
    if (!list.write(deviceListPath(), &error)) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlElencoNonScritto)
                              .arg(QDir::toNativeSeparators(deviceListPath()), error));
        return false;
    }
    // Updated only after the write succeeded, so on failure the session goes on with the list it
    // had.
    m_deviceList = list;
    m_deviceListFound = true;
    return true;
}

SecretStore &CtlSession::secretStore()
{
    // Created on first demand, which lets setSecretStore() put another store in place before the
    // system's one is opened.
    if (!m_secrets)
        m_secrets = SecretStore::system();
    return *m_secrets;
}

void CtlSession::setSecretStore(std::unique_ptr<SecretStore> store)
{
    // Destroys the previous store, so references obtained from secretStore() earlier become
    // invalid. A code accessCode() has already resolved is not looked up again.
    m_secrets = std::move(store);
}

QString CtlSession::portName() const
{
    return m_portPath.isEmpty() ? QStringLiteral("COM%1").arg(m_portNumber) : m_portPath;
}

std::unique_ptr<SerialPort> CtlSession::makePort()
{
    std::unique_ptr<SerialPort> port
        = m_portMaker ? m_portMaker() : std::make_unique<QtSerialPortObject>(m_paths);
    // The line settings are applied to ports from the maker as well. No port is selected here;
    // that is left to the caller, as linePort() does.
    port->setSettings(LineSettings::deviceLine());
    return port;
}

void CtlSession::setPortMaker(std::function<std::unique_ptr<SerialPort>()> maker)
{
    m_portMaker = std::move(maker);
}

std::unique_ptr<SerialPort> CtlSession::linePort(const QString &port)
{
    std::unique_ptr<SerialPort> made;
    if (m_portMaker) {
        made = makePort();
    } else {
        // Built through its concrete type because setPortPath() is called on it before it is
        // handed over as a plain SerialPort.
        auto qt = std::make_unique<QtSerialPortObject>(m_paths);
        qt->setSettings(LineSettings::deviceLine());
        if (!port.startsWith(QLatin1String("COM")))
            qt->setPortPath(port);
        made = std::move(qt);
    }
    // "COM12" selects port 12. A path such as /dev/ttyUSB0 has no number, so 1 is set, and for the
    // Qt port the path given above identifies the device.
    made->setCommPort(port.startsWith(QLatin1String("COM")) ? port.mid(3).toInt() : 1);
    return made;
}

DeviceLink &CtlSession::link()
{
    if (!m_link) {
        // Both objects are made for the same port name, and the link works over the pair. The name
        // and preamble are read at this first call, so configure() must have finished. The header
        // declares the ports before m_link, so the link is destroyed first, while they still
        // exist.
        m_comm1 = linePort(portName());
        m_comm2 = linePort(portName());
        m_link = std::make_unique<DeviceLink>(*m_comm1, *m_comm2, m_profile.preamble);
    }
    return *m_link;
}

void CtlSession::setTimes(CommandExchange &operation) const
{
    operation.setAnswerTimeout(m_answerTimeoutMs);
}

void CtlSession::setTimes(RightsUpload &upload) const
{
    // These are the DeviceTiming defaults unless the matching options replaced them. A command
    // exchange takes just the first of the three.
    upload.setAnswerTimeout(m_answerTimeoutMs);
    upload.setResendInterval(m_resendMs);
    upload.setGiveUpAfter(m_giveUpMs);
}

QString CtlSession::settingsFolder() const
{
    // Follows m_paths, so --app-dir moves this folder too; configure() relies on that when it
    // reads the archive settings.
    return QFileInfo(m_paths.settingsFile()).absolutePath();
}

CallArchive::Options CtlSession::archiveOptions() const
{
    CallArchive::Options o;
    o.turnWaitMs = m_archiveWaitMs;
    o.texts = texts();
    // Captures nothing, so the callback stays valid even if the options outlive the session.
    o.waiting = [](const QString &why) { CtlConsole::error(why + QStringLiteral("...")); };
    return o;
}

CtlExit CtlSession::checkArchiveSettings() const
{
    // Reports what configure() put off. A command that uses the archive should call this before
    // opening it, since m_archiveLocation or m_deviceName may still hold the refused value.
    if (m_archiveProblem.isEmpty())
        return CtlExit::Success;
    return badArguments(m_archiveProblem);
}
