#include "archive/archivelimits.h"

namespace {

std::optional<QChar> firstControl(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return c;
    return std::nullopt;
}

QString code(QChar c)
{
    return QStringLiteral("\\x")
        + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString ArchiveLimits::shown(const QString &text)
{
    constexpr int Shown = 60;
    QString out;
    for (const QChar c : text.left(Shown)) {
        if (firstControl(QString(c)))
            out += code(c);
        else
            out += c;
    }
    if (text.size() > Shown)
        out += QStringLiteral("...");
    return out;
}

namespace {

// what: how the message names the value; most: its longest length, 0 for none.
std::optional<QString> checked(const char *what, const QString &text, int most)
{
    if (const auto c = firstControl(text))
        return QStringLiteral("%1 \"%2\" holds a control character (%3)")
            .arg(QLatin1String(what), ArchiveLimits::shown(text), code(*c));
    if (most > 0 && text.size() > most)
        return QStringLiteral("%1 \"%2\" is %3 characters long; the call archive keeps at most %4")
            .arg(QLatin1String(what), ArchiveLimits::shown(text))
            .arg(text.size())
            .arg(most);
    return std::nullopt;
}

} // namespace

std::optional<QString> ArchiveLimits::checkDevice(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("a device in the call archive needs a name");
    return checked("the device name", name, DeviceName);
}

std::optional<QString> ArchiveLimits::checkLocation(const QString &location)
{
    return checked("the archive location", location, 0);
}

std::optional<QString> ArchiveLimits::checkSourcePath(const QString &path)
{
    return checked("the path", path, SourcePath);
}
