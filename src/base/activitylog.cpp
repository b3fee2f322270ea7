#include "activitylog.h"

#include <QLocale>

namespace {
QTime localClock()
{
    return QTime::currentTime();
}
} // namespace

ActivityLog::ActivityLog(QObject *parent)
    : QObject(parent)
    , m_clock(localClock)
{
}

void ActivityLog::setClock(std::function<QTime()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<QTime()>(localClock);
}

void ActivityLog::AggRegistro(const QString &text)
{
    setText(formatTime(m_clock()) + QStringLiteral("> ") + text + QStringLiteral("\r\n") + m_text);
}

void ActivityLog::setText(const QString &text)
{
    m_text = text;
    Q_EMIT textChanged(m_text);
}

namespace {
// Drops the time-zone fields ("t") of a QLocale time format, leaving quoted
// literal text alone, and tidies the blanks they leave behind.
QString withoutTimeZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out.append(c);
    }
    return out.simplified();
}
} // namespace

QString ActivityLog::formatTime(const QTime &time, const QLocale &locale)
{
    // The locale's long time format is the one that carries the seconds.
    QString format = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    if (!format.contains(QLatin1Char('s')))
        format = QStringLiteral("HH:mm:ss");
    return locale.toString(time, format);
}
