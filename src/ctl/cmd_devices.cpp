/*
 * Lists and edits the device list and keeps each device's access code in the system's secret
 * store. A single check and a single run serve the plain command and its actions, which are told
 * apart by the first argument; the second is the device's name. Edits are made on a copy of the
 * session's list and count only once saveDeviceList succeeds. The store is reached by calls that
 * report through a callback, and waitForSecret turns each into a result the next line can use. The
 * check must come before the run, because the run takes any action it does not recognise for the
 * code action.
 */
#include "archive/archivelimits.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/ctlkeys.h"
#include "ctl/operationrunner.h"
#include "ctl/platform/terminal.h"
#include "ctl/session.h"
#include "settings/deviceoverview.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using K = CtlKey;

// The entry with the values the options give; the others stay as they are.
CtlExit applyOptions(CtlRun &run, DeviceEntry &e)
{
    const QCommandLineParser &p = run.parser;
    CtlSession &s = run.session;
    // The session's values are copied only for options actually given. Without these tests,
    // changing one value of a listed device would overwrite its others with whatever the session
    // holds.
    if (p.isSet(QStringLiteral("port")))
        e.port = s.portName();
    if (p.isSet(QStringLiteral("users")))
        e.users = s.numUtenti();
    // Two opposite switches set one field, so either of them counts as giving it.
    if (p.isSet(QStringLiteral("model14")) || p.isSet(QStringLiteral("older")))
        e.model14 = s.modello14();
    if (p.isSet(QStringLiteral("config")))
        e.config = s.byteConfig();
    // The three text options share one path, and the pointer to the field tells which of them
    // needs more work. An option given with an empty value passes the checks and clears its field.
    for (auto [name, target] :
        { std::pair { "site", &e.site }, std::pair { "rights", &e.rightsFile },
            std::pair { "archive-name", &e.archiveName } }) {
        if (!p.isSet(QLatin1String(name)))
            continue;
        QString value = p.value(QLatin1String(name)).trimmed();
        // Refuses characters 0 to 31 and 127, line breaks and tabs among them. Blanks at both ends
        // are trimmed first, so a trailing newline does no harm while one in the middle is
        // refused.
        if (value.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]"))))
            return badArguments(QStringLiteral("--%1: no control characters").arg(name));
        // Made absolute against the present folder, so that the entry still points to the same
        // file when a later command is started elsewhere.
        if (target == &e.rightsFile && !value.isEmpty())
            value = QFileInfo(value).absoluteFilePath();
        // Checked only when not empty, since an empty name is allowed and means the device's name
        // in the list.
        if (target == &e.archiveName && !value.isEmpty()) {
            if (const auto why = ArchiveLimits::checkDevice(value, s.texts()))
                return badArguments(QStringLiteral("--archive-name: ") + *why);
        }
        *target = value;
    }
    return CtlExit::Success;
}

CtlExit listDevices(CtlRun &run)
{
    CtlSession &s = run.session;
    QList<DeviceEntry> devices = s.deviceList().entries;
    if (!s.deviceListFound()) {
        // No list: the single device of the settings, as every command sees it.
        DeviceEntry single;
        single.name = s.deviceName();
        single.port = s.portName();
        single.users = s.numUtenti();
        single.model14 = s.modello14();
        single.config = s.byteConfig();
        devices << single;
    }
    // An archive that cannot be read does not stop the listing: the table or the JSON is printed
    // first, then the error, and the exit code tells a script that the archive's part is missing.
    const DeviceOverview overview = DeviceOverview::read(devices, s.archiveLocation(), s.texts());
    if (run.parser.isSet(QStringLiteral("json")))
        CtlConsole::output(QString::fromUtf8(overview.json()).trimmed());
    else
        CtlConsole::output(overview.table(s.texts()));
    if (overview.archiveError.isEmpty())
        return CtlExit::Success;
    CtlConsole::error(overview.archiveError);
    return CtlExit::ArchiveFailed;
}

// Adds a new entry or changes an existing one; the flag decides whether finding the name is the
// error or the requirement. Both ways end in the same put, so the options are applied by the same
// rules.
CtlExit addOrSet(CtlRun &run, bool add)
{
    CtlSession &s = run.session;
    const QString name = run.arguments.value(1).trimmed();
    if (const auto why = DeviceList::checkName(name))
        return badArguments(*why);
    DeviceList list = s.deviceList();
    const DeviceEntry *found = list.find(name);
    if (add && found)
        return badArguments(CtlConsole::text(K::CtlDispositivoEsiste).arg(found->name));
    if (!add && !found)
        return badArguments(CtlConsole::text(K::CtlDispositivoIgnoto).arg(name));
    DeviceEntry e;
    if (found) {
        // Copied out of the list, so a bad option met halfway through applyOptions leaves the list
        // untouched. The entry also keeps the spelling of the name it already has.
        e = *found;
    } else {
        // A new device starts from the settings (and the options over them).
        e.name = name;
        e.port = s.portName();
        e.users = s.numUtenti();
        e.model14 = s.modello14();
        e.config = s.byteConfig();
    }
    if (const CtlExit bad = applyOptions(run, e); bad != CtlExit::Success)
        return bad;
    list.put(e);
    // Nothing is announced until the list is saved; on failure the command ends with the code for
    // a file error.
    if (!s.saveDeviceList(list))
        return CtlExit::FileError;
    CtlConsole::error(
        CtlConsole::text(add ? K::CtlDispositivoAggiunto : K::CtlDispositivoAggiornato)
            .arg(e.name, QDir::toNativeSeparators(s.deviceListPath())));
    return CtlExit::Success;
}

CtlExit removeDevice(CtlRun &run)
{
    CtlSession &s = run.session;
    const QString name = run.arguments.value(1).trimmed();
    DeviceList list = s.deviceList();
    const DeviceEntry *found = list.find(name);
    if (!found)
        return badArguments(CtlConsole::text(K::CtlDispositivoIgnoto).arg(name));
    // Taken before the removal, because found points to the entry about to go. The stored spelling
    // is also the one the secret store is asked for.
    const QString exact = found->name;
    list.remove(exact);
    // The list is saved before the code is touched, so a failed save leaves the device with both
    // its entry and its code.
    if (!s.saveDeviceList(list))
        return CtlExit::FileError;
    CtlConsole::error(CtlConsole::text(K::CtlDispositivoTolto).arg(exact));
    // Its code goes with it; a store that cannot be reached keeps what it has.
    const SecretStore::Result r = waitForSecret(
        [&](SecretStore::Done done) { s.secretStore().remove(exact, std::move(done)); });
    // The device is already off the list, so a store out of reach is mentioned but the command
    // still succeeds. With --forget the code is the whole task, and the same result is a failure.
    if (r.status == SecretStore::Status::Unavailable)
        CtlConsole::error(CtlConsole::text(K::CtlCodiceNonTolto).arg(exact, r.error));
    return CtlExit::Success;
}

// The code of a device of the list into the system's store, read as --code -
// reads it: never on the command line.
CtlExit storeCode(CtlRun &run)
{
    CtlSession &s = run.session;
    const DeviceEntry *found = s.deviceList().find(run.arguments.value(1).trimmed());
    if (!found)
        return badArguments(CtlConsole::text(K::CtlDispositivoIgnoto).arg(run.arguments.value(1)));
    const QString name = found->name;
    if (run.parser.isSet(QStringLiteral("forget"))) {
        const SecretStore::Result r = waitForSecret(
            [&](SecretStore::Done done) { s.secretStore().remove(name, std::move(done)); });
        // Only a store that cannot be reached counts as a failure; other results, including that
        // of a device with no code kept, are reported as forgotten.
        if (r.status == SecretStore::Status::Unavailable) {
            CtlConsole::error(CtlConsole::text(K::CtlCodiceNonTolto).arg(name, r.error));
            return CtlExit::Failure;
        }
        CtlConsole::error(CtlConsole::text(K::CtlCodiceDimenticato).arg(name));
        return CtlExit::Success;
    }
    // Having no line to read is an error, whereas an empty line is a value and goes on to the test
    // of the digits.
    const auto typed = CtlTerminal::readSecretLine(CtlConsole::text(K::CtlCodiceRichiesta));
    if (!typed)
        return badArguments(CtlConsole::text(K::CtlCodiceMancante));
    const QString code = typed->trimmed();
    // None to seven digits pass: an empty code and 0012345 are accepted, 12345678 and 12a are not.
    // The code is kept as text, so leading zeros survive.
    if (!QRegularExpression(QStringLiteral("^[0-9]{0,7}$")).match(code).hasMatch())
        return badArguments(CtlConsole::text(K::CtlCodiceCifre));
    const SecretStore::Result r = waitForSecret(
        [&](SecretStore::Done done) { s.secretStore().write(name, code, std::move(done)); });
    if (r.status != SecretStore::Status::Done) {
        CtlConsole::error(CtlConsole::text(K::CtlCodiceNonConservato).arg(name, r.error));
        return CtlExit::Failure;
    }
    CtlConsole::error(CtlConsole::text(K::CtlCodiceConservato).arg(name));
    return CtlExit::Success;
}

} // namespace

CtlCommand devicesCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("devices");
    c.synopsis = QStringLiteral("[ACTION NAME]");
    c.maxArguments = 2;
    c.description = QStringLiteral(
        "Lists the devices of the device list (Devices.ini beside the settings; without a list,\n"
        "the single device of the settings) with what the call archive knows of each: the\n"
        "last download and the calls it added, the last upload of rights and its file, the\n"
        "last clock setting and the calls of the last 30 days. --device NAME then gives\n"
        "every command the settings of that device, the options still going over them.");
    c.options = {
        { QStringLiteral("json"), QStringLiteral("The list as JSON, for scripts.") },
        { QStringLiteral("site"), QStringLiteral("Where the device is (devices add, set)."),
            QStringLiteral("SITE") },
        { QStringLiteral("rights"),
            QStringLiteral("The rights file the device was last given (devices add, set)."),
            QStringLiteral("FILE") },
        { QStringLiteral("archive-name"),
            QStringLiteral("The device's name in the call archive (devices add, set; default: "
                           "its name in the list)."),
            QStringLiteral("NAME") },
        { QStringLiteral("forget"), QStringLiteral("devices code: takes the code out.") },
    };
    c.check = [](CtlRun &run) {
        const QString action = run.arguments.value(0);
        // Tests for no arguments at all, not for an empty action: an empty string typed as the
        // action is refused below as unknown.
        if (run.arguments.isEmpty())
            return CtlExit::Success;
        static const QStringList actions { QStringLiteral("add"), QStringLiteral("set"),
            QStringLiteral("remove"), QStringLiteral("code") };
        if (!actions.contains(action))
            return badArguments(QStringLiteral("devices: unknown action %1").arg(action));
        if (run.arguments.size() < 2)
            return badArguments(QStringLiteral("devices %1 needs NAME").arg(action));
        return CtlExit::Success;
    };
    c.run = [](CtlRun &run) {
        const QString action = run.arguments.value(0);
        if (action.isEmpty())
            return listDevices(run);
        // The order follows the check: by now the action is absent or one of the four known ones,
        // so what is left at the end can only be code. A new action needs a branch here as well as
        // a place in the check's list.
        if (action == QLatin1String("add") || action == QLatin1String("set"))
            return addOrSet(run, action == QLatin1String("add"));
        if (action == QLatin1String("remove"))
            return removeDevice(run);
        return storeCode(run);
    };
    // Each action runs through the command's own check and run, which tell
    // the actions apart by the first argument.
    const auto action
        = [&c](const QString &name, const QString &synopsis, const QString &description) {
              CtlAction a;
              a.name = name;
              a.synopsis = synopsis;
              a.description = description;
              a.check = c.check;
              a.run = c.run;
              return a;
          };
    c.actions = {
        action(QStringLiteral("add"),
            QStringLiteral("NAME [--port P] [--users N] [--model14|--older] [--config B] "
                           "[--site S] [--rights FILE] [--archive-name A]"),
            QStringLiteral("Adds a device; what is not given comes from the settings.")),
        action(QStringLiteral("set"), QStringLiteral("NAME [OPTIONS]"),
            QStringLiteral("Changes the values given of a device of the list.")),
        action(QStringLiteral("remove"), QStringLiteral("NAME"),
            QStringLiteral("Takes the device out of the list, and its access code out of the "
                           "system's store.")),
        action(QStringLiteral("code"), QStringLiteral("NAME [--forget]"),
            QStringLiteral("Keeps the device's access code, read from standard input (typed "
                           "without echo on a terminal), in the system's store of secrets "
                           "(never in a file of ours); --forget takes it out again.")),
    };
    return c;
}
