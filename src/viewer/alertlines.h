#pragma once

#include "archive/callalerts.h"
#include "lang/extratexts.h"
#include "viewer/callview.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class CallArchive;
class ExtraTexts;

// How an alert reads for the operator: the window, the report, vocardctl and
// the alert command all show the same words.

// The rule of an alert in the operator's language: the kind, then what the
// rule says ("Monthly quota 80 %: user=5 prefix=3 calls=10"), from what the
// archive keeps of the rule (its kind, its text, a quota's warning).
QString alertRuleTitle(AlertRule::Kind kind, const QString &ruleText, int warnPercent,
    AlertRule::Level level, const ExtraTexts &texts);
QString alertRuleTitle(const StoredAlert &alert, const ExtraTexts &texts);
QString alertLevelName(AlertRule::Level level, const ExtraTexts &texts);

// The alerts of the calls a view's filter shows: its period, device and (one)
// user, acknowledged ones too.
AlertFilter alertFilterFor(const CallFilter &filter);
QString alertKindName(AlertRule::Kind kind, const ExtraTexts &texts);

// One line: "YYYY-MM-DD HH:MM", the user's number and name, the rule and the
// number masked as everywhere, separated by TAB.
QString alertLine(const StoredAlert &alert, const ExtraTexts &texts, const EntryNameBook &names,
    bool fullNumbers = false);

// The lines of the alerts one batch raised, the names as the archive keeps
// them (names: the built-in ones); nothing on a database error.
std::optional<QStringList> batchAlertLines(
    CallArchive &archive, qint64 batch, const ExtraTexts &texts, EntryNameBook names);

// AlertCommand of Archive.ini: a program and its arguments (split as a
// command line is, without a shell), run with the lines of the alerts on its
// standard input. A failure is said in finished() and stops nothing else.
class AlertCommand : public QObject {
    Q_OBJECT
public:
    explicit AlertCommand(QObject *parent = nullptr);
    // The language its failures are told in (English until set).
    void setTexts(const ExtraTexts &texts) { m_texts = texts; }

    // False (and the reason) when the command is empty or cannot start.
    bool start(const QString &commandLine, const QStringList &lines, QString *why = nullptr);
    // For a command line program: waits for the end; the failure, or "".
    QString waitForEnd(int timeoutMs);
    bool running() const { return m_process.state() != QProcess::NotRunning; }

signals:
    // failure: empty when the program ran and exited with 0.
    void finished(const QString &failure);

private:
    QString failure() const;

    ExtraTexts m_texts;
    QProcess m_process;
    QString m_program;
    bool m_reported = false;
};
