/*
 * Turns a PostgreSQL location into an ordered list of libpq keywords and values, which callers
 * then read singly or as one quoted keyword string. For a URI, parsing cuts off the query first,
 * then the database name, then the user part, and only afterwards decodes the percent escapes of
 * each piece, so an escaped separator never splits anything. Authority parts are appended before
 * the query options, so an option given later wins in lookups. A failed parse returns with its
 * error set and the parameters gathered so far, so the error must be checked before the parameters
 * are used.
 */
#include "archive/serverlocation.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace {

// Given to the Qt driver one by one, which quotes them itself.
const QStringList kQuotedByDriver = { QStringLiteral("host"), QStringLiteral("dbname"),
    QStringLiteral("user"), QStringLiteral("password") };

// Neither prefix begins with the other ("postgresql" goes on with "q" where "postgres" has ":"),
// so at most one can match and their order does not matter.
const QLatin1String kPrefixes[] = { QLatin1String("postgresql://"), QLatin1String("postgres://") };

// libpq's percent decoding: every "%" followed by two hexadecimal digits, and
// never "%00".
std::optional<QString> decode(const QString &text)
{
    // Bytes are collected first and read as UTF-8 only at the end, because one character may take
    // several escapes: "%C3%A9" gives two bytes but a single é.
    QByteArray out;
    const QByteArray in = text.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) != '%') {
            out += in.at(i);
            continue;
        }
        bool ok = false;
        // An escape cut off by the end of the text, such as "%4", leaves ok false and is refused;
        // "%00" converts well but gives 0 and is refused too.
        const int byte = i + 2 < in.size() ? in.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok || byte == 0)
            return std::nullopt;
        out += char(byte);
        i += 2;
    }
    return QString::fromUtf8(out);
}

// Five digits at most keep toInt far from overflow; "0" and "65536" then fail the range. An empty
// text is no port here, so callers that allow a missing one test for it first.
bool isPort(const QString &port)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    return digits.match(port).hasMatch() && port.toInt() >= 1 && port.toInt() <= 65535;
}

QString quoted(QString value)
{
    // Backslashes must be doubled before quotes are escaped, or the backslash put before each
    // quote would itself be doubled: a'b becomes 'a\'b'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

// Trims and ignores case just as parse does, so both agree on what a URI is. Of the keyword
// strings only those starting with "service=" count; one starting with "host=" does not.
bool ServerLocation::isServer(const QString &location)
{
    const QString l = location.trimmed();
    for (const QLatin1String &prefix : kPrefixes)
        if (l.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return l.startsWith(QLatin1String("service="), Qt::CaseInsensitive);
}

ServerLocation ServerLocation::parse(const QString &location)
{
    ServerLocation s;
    const QString l = location.trimmed();
    qsizetype prefix = 0;
    for (const QLatin1String &p : kPrefixes)
        if (l.startsWith(p, Qt::CaseInsensitive))
            prefix = p.size();
    if (prefix == 0) {
        // A keyword string: libpq reads it itself. Only the password is
        // looked for, so it is never shown.
        s.shown = l.section(QLatin1Char(' '), 0, 0);
        static const QRegularExpression password(QStringLiteral("(^|\\s)password\\s*="));
        // The empty value is only a marker that makes hasPassword() true. No other keyword of such
        // a string reaches the parameters, so keywordString() cannot rebuild it.
        if (password.match(l).hasMatch())
            s.parameters.append({ QStringLiteral("password"), QString() });
        return s;
    }
    // Called only after shown is set below, so a refused location can still be named in a message.
    const auto fail = [&s](const QString &why) {
        s.error = why;
        return s;
    };

    QString rest = l.mid(prefix);
    // The query goes first, so that a "/" in an option, as in "?host=/run/postgresql", is not
    // taken for the start of the database name.
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const QString query = question >= 0 ? rest.mid(question + 1) : QString();
    rest = rest.left(question >= 0 ? question : rest.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString dbname = slash >= 0 ? rest.mid(slash + 1) : QString();
    QString authority = slash >= 0 ? rest.left(slash) : rest;
    QString userInfo;
    const qsizetype at = authority.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        userInfo = authority.left(at);
        authority = authority.mid(at + 1);
    }
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    const QString userText = colon >= 0 ? userInfo.left(colon) : userInfo;
    // Shown from the last "@" on, with the user before it: even a password
    // with a bare "@" or "/" in it (which libpq would cut short) never shows.
    if (const qsizetype lastAt = rest.lastIndexOf(QLatin1Char('@')); lastAt >= 0) {
        const QString user = rest.left(rest.indexOf(QLatin1Char('@')))
                                 .section(QLatin1Char(':'), 0, 0)
                                 .section(QLatin1Char('/'), 0, 0);
        s.shown = l.left(prefix) + (user.isEmpty() ? QString() : user + QLatin1Char('@'))
            + rest.mid(lastAt + 1);
    } else {
        s.shown = l.left(prefix) + rest;
    }

    const auto add = [&s](const QString &keyword, const QString &text) {
        const std::optional<QString> value = decode(text);
        if (!value)
            return false;
        s.parameters.append({ keyword, *value });
        return true;
    };
    const QString badEscape = QStringLiteral("%1 holds a %-escape that is not two hexadecimal "
                                             "digits (write a % itself as %25)");
    if (!userText.isEmpty() && !add(QStringLiteral("user"), userText))
        return fail(badEscape.arg(QStringLiteral("the user name")));
    // Tested on the colon, not on the text: "bob:@h" gives an empty password parameter, while
    // "bob@h" gives none.
    if (colon >= 0 && !add(QStringLiteral("password"), userInfo.mid(colon + 1)))
        return fail(badEscape.arg(QStringLiteral("the password")));

    // Hosts, each with its own port: "h1:5432,[::1]:5433,/run/postgresql".
    QStringList hosts;
    // Kept in step with hosts, one entry per host, empty where no port is written: "h1,h2:5433"
    // gives host "h1,h2" and port ",5433".
    QStringList ports;
    bool anyPort = false;
    for (const QString &hostPort : authority.split(QLatin1Char(','))) {
        QString host = hostPort;
        QString port;
        if (hostPort.startsWith(QLatin1Char('['))) {
            const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
            if (close < 0)
                return fail(QStringLiteral("the host %1 lacks its closing ]").arg(hostPort));
            // For "[::1]:5433" the bracket closes at 4, so the host is the 3 characters "::1" and
            // the rest ":5433". The brackets keep the address's own colons from being read as the
            // start of a port.
            host = hostPort.mid(1, close - 1);
            const QString after = hostPort.mid(close + 1);
            if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
                return fail(QStringLiteral("the host %1 has text after its ]").arg(hostPort));
            port = after.mid(1);
            anyPort = anyPort || !after.isEmpty();
        } else if (const qsizetype c = hostPort.indexOf(QLatin1Char(':')); c >= 0) {
            host = hostPort.left(c);
            port = hostPort.mid(c + 1);
            anyPort = true;
        }
        if (anyPort && !port.isEmpty() && !isPort(port))
            return fail(
                QStringLiteral("the port %1 is not a port number from 1 to 65535").arg(port));
        // Decoded after the cuts at "/" and ",", so "%2Frun%2Fpostgresql" arrives here whole and
        // becomes a socket directory.
        const std::optional<QString> decoded = decode(host);
        if (!decoded)
            return fail(badEscape.arg(QStringLiteral("the host")));
        hosts << *decoded;
        ports << port;
    }
    // Splitting an empty authority still yields one empty host; that case adds no host parameter,
    // leaving the choice to libpq's defaults.
    if (hosts.size() > 1 || !hosts.value(0).isEmpty())
        s.parameters.append({ QStringLiteral("host"), hosts.join(QLatin1Char(',')) });
    if (anyPort)
        s.parameters.append({ QStringLiteral("port"), ports.join(QLatin1Char(',')) });
    if (!dbname.isEmpty() && !add(QStringLiteral("dbname"), dbname))
        return fail(badEscape.arg(QStringLiteral("the database name")));

    if (!query.isEmpty()) {
        for (const QString &item : query.split(QLatin1Char('&'))) {
            // Only the first "=" separates, so a value may hold more of them; "x=" is accepted
            // with an empty value, "=x" is not.
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            if (equals <= 0)
                return fail(QStringLiteral("the option \"%1\" is not KEYWORD=VALUE").arg(item));
            const std::optional<QString> key = decode(item.left(equals));
            const std::optional<QString> value = decode(item.mid(equals + 1));
            if (!key || !value)
                return fail(badEscape.arg(QStringLiteral("an option")));
            // libpq's one alias in a URI.
            if (*key == QLatin1String("ssl") && *value == QLatin1String("true")) {
                s.parameters.append({ QStringLiteral("sslmode"), QStringLiteral("require") });
                continue;
            }
            // A port given as an option gets the same check as one in the authority, entry by
            // entry, with empty entries allowed.
            if (*key == QLatin1String("port")) {
                for (const QString &port : value->split(QLatin1Char(',')))
                    if (!port.isEmpty() && !isPort(port))
                        return fail(QStringLiteral("the port %1 is not a port number from 1 to "
                                                   "65535")
                                        .arg(port));
            }
            s.parameters.append({ *key, *value });
        }
    }
    // The Qt driver hands its options to libpq with every ";" made a blank.
    for (const Parameter &p : s.parameters)
        if (!kQuotedByDriver.contains(p.first) && p.second.contains(QLatin1Char(';')))
            return fail(QStringLiteral("the option %1 holds a \";\", which cannot be passed on to "
                                       "the server (a service file can hold it)")
                            .arg(p.first));
    return s;
}

bool ServerLocation::hasPassword() const
{
    for (const Parameter &p : parameters)
        if (p.first == QLatin1String("password"))
            return true;
    return false;
}

// Runs to the end instead of stopping at the first match, so the last of several equal keywords
// wins.
QString ServerLocation::value(const QString &keyword) const
{
    QString out;
    for (const Parameter &p : parameters)
        if (p.first == keyword)
            out = p.second;
    return out;
}

QStringList ServerLocation::quotedByDriver()
{
    return kQuotedByDriver;
}

// Repeated keywords are all written in their order, leaving libpq to let the last one win. The
// password is included unless leaveOut names it; with quotedByDriver() left out, host "h" and
// sslmode "require" give just "sslmode='require'".
QString ServerLocation::keywordString(const QStringList &leaveOut) const
{
    QStringList out;
    for (const Parameter &p : parameters)
        if (!leaveOut.contains(p.first))
            out << p.first + QLatin1Char('=') + quoted(p.second);
    return out.join(QLatin1Char(' '));
}
