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

std::optional<QString> ArchiveLimits::checkDevice(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("a device in the call archive needs a name");
    if (const auto c = firstControl(name))
        return QStringLiteral("the device name \"%1\" holds a control character (%2)")
            .arg(shown(name), code(*c));
    if (name.size() > DeviceName)
        return QStringLiteral("the device name \"%1\" is %2 characters long; the call archive "
                              "takes at most %3")
            .arg(shown(name))
            .arg(name.size())
            .arg(DeviceName);
    return std::nullopt;
}

std::optional<QString> ArchiveLimits::checkLocation(const QString &location)
{
    if (const auto c = firstControl(location))
        return QStringLiteral("the archive location \"%1\" holds a control character (%2)")
            .arg(shown(location), code(*c));
    return std::nullopt;
}

std::optional<QString> ArchiveLimits::checkSourcePath(const QString &path)
{
    if (const auto c = firstControl(path))
        return QStringLiteral("the path \"%1\" holds a control character (%2)")
            .arg(shown(path), code(*c));
    if (path.size() > SourcePath)
        return QStringLiteral("the path \"%1\" is %2 characters long; the call archive records "
                              "at most %3")
            .arg(shown(path))
            .arg(path.size())
            .arg(SourcePath);
    return std::nullopt;
}
