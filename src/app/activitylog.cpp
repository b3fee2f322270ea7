/*
 * Keeps the log as one string, newest line first, and hands the whole of it to listeners on each
 * change. AggRegistro puts the stamped line before the old text and leaves storing and signalling
 * to setText.
 */
#include "activitylog.h"

#include <QLocale>

ActivityLog::ActivityLog(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QTime::currentTime(); })
{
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

QString ActivityLog::formatTime(const QTime &time)
{
    // The locale's long time format carries the seconds; drop a time-zone part.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    // "HH:mm:ss t" has a trailing blank once its t is gone.
    format = format.trimmed();
    if (!format.contains(QLatin1Char('s')))
        format = QStringLiteral("HH:mm:ss");
    return QLocale::system().toString(time, format);
}
