#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTime>
#include <functional>

// The activity log shown at the bottom of the main window: newest line first,
// each line "time> text" ended by CR LF. It lives only in memory.
class ActivityLog : public QObject {
    Q_OBJECT
public:
    explicit ActivityLog(QObject *parent = nullptr);

    // Adds one line at the top.
    void AggRegistro(const QString &text);

    QString text() const { return m_text; }
    // Only start-up replaces the whole text (empties it, later restores a saved copy).
    void setText(const QString &text);

    // The clock the lines are stamped with; tests put a fixed one. An empty
    // function puts back the local clock.
    void setClock(std::function<QTime()> clock);

    // The time of day as the line shows it: the user's regional time format,
    // hours, minutes and seconds, no date.
    static QString formatTime(const QTime &time, const QLocale &locale = QLocale::system());

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
    std::function<QTime()> m_clock;
};
