/*
 * Words stored alerts for the operator and passes such lines to an outside command. alertLine()
 * joins the time, the user, the title from alertRuleTitle() and the masked number;
 * batchAlertLines() does this for the alerts of one batch. AlertCommand runs a program with lines
 * on its standard input and tells how it ended, with m_reported keeping finished() to one emission
 * per run.
 */
#include "viewer/alertlines.h"

#include "archive/callarchive.h"
#include "archive/packedcalltime.h"
#include "lang/extratexts.h"
#include "viewer/viewerkeys.h"

QString alertKindName(AlertRule::Kind kind, const ExtraTexts &texts)
{
    using K = ViewerKey;
    switch (kind) {
    case AlertRule::Kind::OutOfHours:
        return texts.text(K::NomeRegolaFuoriOrario);
    case AlertRule::Kind::Watch:
        return texts.text(K::NomeRegolaSorvegliati);
    case AlertRule::Kind::FirstAbroad:
        return texts.text(K::NomeRegolaEstero);
    case AlertRule::Kind::Burst:
        return texts.text(K::NomeRegolaRaffica);
    case AlertRule::Kind::Quota:
        return texts.text(K::NomeRegolaQuota);
    case AlertRule::Kind::Emergency:
        return texts.text(K::NomeRegolaEmergenza);
    }
    // Reached only by a value outside the enum; without a default label the compiler can warn when
    // a new kind is not handled above.
    return {};
}

QString alertLevelName(AlertRule::Level level, const ExtraTexts &texts)
{
    using K = ViewerKey;
    switch (level) {
    case AlertRule::Level::Information:
        return texts.text(K::NomeInformazione);
    case AlertRule::Level::Warning:
        return texts.text(K::NomePreavviso);
    // Falls to the return below, which also serves a value outside the enum: an unknown level
    // reads as the gravest.
    case AlertRule::Level::Alert:
        break;
    }
    return texts.text(K::NomeAllarme);
}

QString alertRuleTitle(AlertRule::Kind kind, const QString &ruleText, int warnPercent,
    AlertRule::Level level, const ExtraTexts &texts)
{
    QString title = alertKindName(kind, texts);
    // A quota has two steps: with warnPercent 80 the Warning level gives " 80 %", any other level
    // " 100 %".
    if (kind == AlertRule::Kind::Quota)
        title += level == AlertRule::Level::Warning ? QStringLiteral(" %1 %").arg(warnPercent)
                                                    : QStringLiteral(" 100 %");
    // Out of hours, first abroad and emergency say enough by their kind; the
    // others say what they count or watch.
    switch (kind) {
    case AlertRule::Kind::Watch:
    case AlertRule::Kind::Burst:
    case AlertRule::Kind::Quota:
        // Drops the first word of the rule's text, which the translated kind replaces: "quota
        // user=5 calls=10" leaves "user=5 calls=10".
        title += QStringLiteral(": ") + ruleText.section(QLatin1Char(' '), 1);
        break;
    case AlertRule::Kind::OutOfHours:
    case AlertRule::Kind::FirstAbroad:
    case AlertRule::Kind::Emergency:
        break;
    }
    return title;
}

QString alertRuleTitle(const StoredAlert &alert, const ExtraTexts &texts)
{
    return alertRuleTitle(alert.kind, alert.rule, alert.warnPercent, alert.level, texts);
}

AlertFilter alertFilterFor(const CallFilter &filter)
{
    const auto packed = [](const std::optional<QDateTime> &at) {
        return at ? std::optional<qint64>(PackedCallTime(*at).value()) : std::nullopt;
    };
    AlertFilter which;
    which.from = packed(filter.from);
    which.to = packed(filter.to);
    which.device = filter.device;
    // Only a single user can be carried over. With users 5 and 7 in the view, which.user stays at
    // its default and the alerts are not narrowed to those two.
    if (filter.users.size() == 1)
        which.user = filter.users.first();
    which.unacknowledgedOnly = false;
    return which;
}

QString alertLine(
    const StoredAlert &alert, const ExtraTexts &texts, const EntryNameBook &names, bool fullNumbers)
{
    // The three texts go in together through one arg() call, which does not look for place markers
    // in what it inserts: a name holding "%5" stays as it is.
    return QStringLiteral("%1\t%2 %3\t%4\t%5")
        .arg(callTimeText(alert.calledAt, QStringLiteral("----------- --:--")))
        .arg(alert.user)
        .arg(names.name(alert.device, alert.user, alert.calledAt), alertRuleTitle(alert, texts),
            maskedNumber(alert.digits, fullNumbers, alert.maskDigits, alert.hidden));
}

std::optional<QStringList> batchAlertLines(
    CallArchive &archive, qint64 batch, const ExtraTexts &texts, EntryNameBook names)
{
    // names is this function's own copy, so the archive's names are added without changing the
    // caller's book.
    loadEntryNames(archive.database(), names);
    CallAlerts alerts(archive);
    AlertFilter which;
    which.batch = batch;
    const std::optional<QList<StoredAlert>> raised = alerts.alerts(which);
    if (!raised)
        return std::nullopt;
    QStringList lines;
    for (const StoredAlert &a : *raised)
        lines << alertLine(a, texts, names);
    return lines;
}

AlertCommand::AlertCommand(QObject *parent)
    : QObject(parent)
{
    // The exchange tests and sets the flag in one step, so the two handlers cannot both emit for
    // the same run.
    connect(&m_process, &QProcess::finished, this, [this] {
        if (!std::exchange(m_reported, true))
            emit finished(failure());
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // A program that never started sends no finished().
        if (e == QProcess::FailedToStart && !std::exchange(m_reported, true))
            emit finished(failure());
    });
}

// Call it only while running() is false, as one QProcess handles one program at a time. It blocks
// until the program has started, for at most 10 seconds.
bool AlertCommand::start(const QString &commandLine, const QStringList &lines, QString *why)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) {
        if (why)
            *why = m_texts.text(ViewerKey::MessComandoNessuno);
        return false;
    }
    m_program = words.takeFirst();
    // A start that fails is said by the return value, not by finished() too.
    m_reported = true;
    m_process.setProgram(m_program);
    m_process.setArguments(words);
    // What the program writes is of no use here and must not fill a pipe.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QIODevice::WriteOnly);
    if (!m_process.waitForStarted(10000)) {
        if (why)
            *why = failure();
        return false;
    }
    // Only from here on may the end be told by finished(); the start itself has succeeded.
    m_reported = false;
    QByteArray input = lines.join(QLatin1Char('\n')).toUtf8();
    // The last line gets its line end too; without lines the input stays empty.
    if (!lines.isEmpty())
        input += '\n';
    m_process.write(input);
    // The channel closes once the pending input is written. A program that reads to the end of its
    // input would otherwise wait forever.
    m_process.closeWriteChannel();
    return true;
}

QString AlertCommand::waitForEnd(int timeoutMs)
{
    // A program that has already ended skips the wait, and its outcome is read below.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(2000);
        m_reported = true;
        return m_texts.text(ViewerKey::MessComandoScaduto).arg(m_program).arg(timeoutMs / 1000);
    }
    m_reported = true;
    return failure();
}

// The order of the tests matters: a program that never started has no exit status of its own to
// judge, and after a crash the exit code means nothing. An empty text stands for success.
QString AlertCommand::failure() const
{
    if (m_process.error() == QProcess::FailedToStart)
        return m_texts.text(ViewerKey::MessComandoNonAvviato)
            .arg(m_program, m_process.errorString());
    if (m_process.exitStatus() == QProcess::CrashExit)
        return m_texts.text(ViewerKey::MessComandoAnomalo).arg(m_program);
    if (m_process.exitCode() != 0)
        return m_texts.text(ViewerKey::MessComandoCodice).arg(m_program).arg(m_process.exitCode());
    return {};
}
