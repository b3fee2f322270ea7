/*
 * Keeps the device list in memory and converts it to and from its text file. Reading goes from the
 * file's bytes through parse, which checks each section and key with the static helpers and
 * collects problems instead of stopping. Writing builds the whole text first and hands it to
 * OutputFile. Lookups by name ignore case throughout, so two entries read from a file never differ
 * in case alone.
 */
#include "settings/devicelist.h"

#include "base/outputfile.h"

#include <QFile>
#include <QRegularExpression>

namespace {

bool hasControl(const QString &text)
{
    // Line and paragraph separators are not in the control category in Unicode, so they are tested
    // by themselves. Tabs do count as control characters.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// The pattern must cover the whole text, and case is ignored: "com3" and "0XFF" pass where the
// patterns spell COM and 0x.
bool anchored(const QString &pattern, const QString &text)
{
    return QRegularExpression(
        QRegularExpression::anchoredPattern(pattern), QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

// Pads to two digits, so 5 becomes 0x05, a form configOf reads back.
QString configText(quint8 config)
{
    return QStringLiteral("0x%1").arg(config, 2, 16, QLatin1Char('0'));
}

} // namespace

// Names are compared exactly here, unlike in find: a change of case alone makes two entries
// differ.
bool DeviceEntry::operator==(const DeviceEntry &o) const
{
    return name == o.name && site == o.site && port == o.port && users == o.users
        && model14 == o.model14 && config == o.config && rightsFile == o.rightsFile
        && archiveName == o.archiveName;
}

// The pointer leads into entries, so it must not be kept across a call that adds or removes
// entries.
const DeviceEntry *DeviceList::find(const QString &name) const
{
    for (const DeviceEntry &e : entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

void DeviceList::put(const DeviceEntry &entry)
{
    for (DeviceEntry &e : entries)
        if (e.name.compare(entry.name, Qt::CaseInsensitive) == 0) {
            // The new entry keeps the old one's position in the list but brings its own spelling
            // of the name.
            e = entry;
            return;
        }
    entries << entry;
}

bool DeviceList::remove(const QString &name)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the first match goes, and returning at once means the loop never runs on over
            // shifted indexes.
            entries.removeAt(i);
            return true;
        }
    return false;
}

// The result is the reason for a refusal, so an empty optional means the name is accepted. The
// checks run in order and the first failure is the one reported.
std::optional<QString> DeviceList::checkName(const QString &name)
{
    if (name.trimmed().isEmpty() || name != name.trimmed())
        return QStringLiteral("a device name is not empty and has no blanks around it");
    if (name.size() > 200)
        return QStringLiteral("a device name has at most 200 characters");
    // Brackets delimit the section header in the file, and a comma separates names in a --devices
    // list.
    if (hasControl(name) || name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']'))
        || name.contains(QLatin1Char(',')))
        return QStringLiteral("a device name holds no control character, bracket or comma");
    return std::nullopt;
}

std::optional<QString> DeviceList::portOf(const QString &text)
{
    const QString port = text.trimmed();
    if (anchored(QStringLiteral("(COM)?[0-9]{1,3}"), port)) {
        // The pattern ensures at least one character here. A leading digit means there is no COM
        // to skip, so "7" and "com07" both become COM7, while "0" and "256" are refused.
        const int n = port.mid(port.at(0).isDigit() ? 0 : 3).toInt();
        if (n < 1 || n > 255)
            return std::nullopt;
        return QStringLiteral("COM%1").arg(n);
    }
    // Anything else counts as a path if it has a slash of either kind, and it is returned trimmed
    // but otherwise unchanged. Whether the device exists is not checked.
    if ((port.contains(QLatin1Char('/')) || port.contains(QLatin1Char('\\'))) && !hasControl(port))
        return port;
    return std::nullopt;
}

std::optional<quint8> DeviceList::configOf(const QString &text)
{
    const QString t = text.trimmed();
    // Stays -1 when neither form matches, which the range test below refuses. "0x1F" gives 31;
    // "300" matches the decimal form but is out of range; "1F" matches neither.
    int value = -1;
    if (anchored(QStringLiteral("0x[0-9a-f]{1,2}"), t))
        value = t.mid(2).toInt(nullptr, 16);
    else if (anchored(QStringLiteral("[0-9]{1,3}"), t))
        value = t.toInt();
    if (value < 0 || value > 255)
        return std::nullopt;
    return quint8(value);
}

DeviceList DeviceList::parse(const QByteArray &text, QStringList *problems)
{
    DeviceList list;
    const auto problem = [problems](int line, const QString &why) {
        if (problems)
            *problems << QStringLiteral("line %1: %2").arg(line).arg(why);
    };
    QString content = QString::fromUtf8(text);
    // A byte-order mark left in front would keep the first line from being recognised as a comment
    // or a section.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    // Carriage returns of Windows line ends remain here and go when each line is trimmed.
    const QStringList lines = content.split(QLatin1Char('\n'));
    // Points into list.entries, which grows only at a section header; the pointer is cleared there
    // first and set again after the append.
    DeviceEntry *current = nullptr;
    bool skipping = false; // inside a section that was refused
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))
            || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            current = nullptr;
            // Assume refusal until the section passes every check. The lines under a refused
            // section are then dropped silently, leaving one problem for the section instead of
            // one per line.
            skipping = true;
            if (!line.endsWith(QLatin1Char(']'))) {
                problem(number, QStringLiteral("a section ends with ]"));
                continue;
            }
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (const auto why = checkName(name)) {
                problem(number, *why);
                continue;
            }
            // The first section of a name stays; a later one is refused with its lines, even if
            // its name differs only in case.
            if (list.find(name)) {
                problem(number, QStringLiteral("a second device named \"%1\"").arg(name));
                continue;
            }
            DeviceEntry entry;
            entry.name = name;
            list.entries << entry;
            current = &list.entries.last();
            skipping = false;
            continue;
        }
        if (!current) {
            if (!skipping)
                problem(number, QStringLiteral("a line before the first [device]"));
            continue;
        }
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Covers both a missing equals sign (-1) and an empty key (0). Only the first sign splits
        // the line, so a value may contain others.
        if (eq <= 0) {
            problem(number, QStringLiteral("not key=value"));
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (hasControl(value)) {
            problem(number, QStringLiteral("a control character in the value"));
            continue;
        }
        bool ok = true;
        if (key == QLatin1String("site")) {
            current->site = value;
        } else if (key == QLatin1String("port")) {
            // A refused value leaves the field as it was: the default, or what an earlier line of
            // the section set.
            const auto port = portOf(value);
            ok = bool(port);
            if (port)
                current->port = *port;
        } else if (key == QLatin1String("users")) {
            // Text that is not one or two digits becomes 0, which usersOffered refuses like any
            // other wrong count.
            const int users = anchored(QStringLiteral("[0-9]{1,2}"), value) ? value.toInt() : 0;
            ok = usersOffered(users);
            if (ok)
                current->users = users;
        } else if (key == QLatin1String("model")) {
            ok = value == QLatin1String("1.4") || value.compare(QLatin1String("older")) == 0;
            if (ok)
                current->model14 = value == QLatin1String("1.4");
        } else if (key == QLatin1String("config")) {
            const auto config = configOf(value);
            ok = bool(config);
            if (config)
                current->config = *config;
        } else if (key == QLatin1String("rights")) {
            current->rightsFile = value;
        } else if (key == QLatin1String("archive")) {
            // An empty value is allowed although checkName refuses it, since archiveDevice then
            // falls back to the device's name.
            ok = !checkName(value) || value.isEmpty();
            if (ok)
                current->archiveName = value;
        } else {
            problem(number, QStringLiteral("unknown key \"%1\"").arg(key));
            continue;
        }
        if (!ok)
            problem(number, QStringLiteral("a value %1 cannot take").arg(key));
    }
    return list;
}

QByteArray DeviceList::text() const
{
    QStringList out { QStringLiteral("# The devices of this PC (Vocard). The access codes are "
                                     "not here: the system keeps them.") };
    for (const DeviceEntry &e : entries) {
        // The empty string puts a blank line before each section. Optional fields are written only
        // when filled, while port, users, model and config always appear.
        out << QString() << QStringLiteral("[%1]").arg(e.name);
        if (!e.site.isEmpty())
            out << QStringLiteral("site=") + e.site;
        out << QStringLiteral("port=") + e.port << QStringLiteral("users=%1").arg(e.users)
            << QStringLiteral("model=") + QLatin1String(e.model14 ? "1.4" : "older")
            << QStringLiteral("config=") + configText(e.config);
        if (!e.rightsFile.isEmpty())
            out << QStringLiteral("rights=") + e.rightsFile;
        if (!e.archiveName.isEmpty())
            out << QStringLiteral("archive=") + e.archiveName;
    }
    return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

DeviceList::Load DeviceList::read(const QString &path)
{
    Load load;
    QFile file(path);
    // A missing file is no error: found stays false and the list empty, which callers can tell
    // from a file that exists but cannot be read.
    if (!file.exists())
        return load;
    load.found = true;
    if (!file.open(QIODevice::ReadOnly)) {
        load.readable = false;
        load.error = file.errorString();
        return load;
    }
    // A device list is a few lines per device; a huge file is no list of ours.
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    // Bytes left after the limit mean the file is too large. It is refused whole, since parsing
    // the part read could drop devices unnoticed.
    if (!file.atEnd()) {
        load.readable = false;
        load.error = QStringLiteral("larger than 4 MB");
        return load;
    }
    load.list = parse(bytes, &load.problems);
    return load;
}

bool DeviceList::write(const QString &path, QString *error) const
{
    OutputFile out(path);
    // Each step runs only if the one before succeeded, so commit is never reached after a failed
    // open or write.
    const bool ok = out.open() && out.write(text()) && out.commit();
    if (!ok && error)
        *error = out.errorString();
    return ok;
}
