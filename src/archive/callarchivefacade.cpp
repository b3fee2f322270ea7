/*
 * Opens an archive in a fixed sequence (connection, schema upgrade, retention, overdue alerts) and
 * answers the other calls through short-lived store objects. Each such object is built for a
 * single call over the one shared connection, so nothing carries over between calls except what
 * the database, the connection and the options hold. The connection also holds the error that
 * lastError() reports, which is why the housekeeping done while opening puts the earlier error
 * back afterwards.
 */
#include "archive/archivekeys.h"
#include "archive/callarchive.h"

#include "archive/archivemessages.h"
#include "archive/archiveschema.h"
#include "archive/callalerts.h"
#include "archive/schemaupgrader.h"
#include "base/logging.h"

#include <QDir>

// The archive's opening and what it hands on to its stores; the register
// import is in callarchive.cpp.

namespace {

using K = ArchiveKey;

} // namespace

QString CallArchive::defaultLocation(const QString &settingsFolder)
{
    // Only joins the path: "/home/u/conf" gives "/home/u/conf/VocardArchive.sqlite". The folder is
    // neither checked nor created here.
    return QDir(settingsFolder).filePath(fileName());
}

CallArchive::CallArchive()
    : CallArchive(Options {})
{
}

// The base is built before any member, so its constructor may bind to m_connection and
// m_options.texts but must not read them. m_error and m_dialect are taken from m_connection and
// therefore have to stay declared after it.
CallArchive::CallArchive(const Options &options)
    : ArchiveStore(m_connection, m_options.texts)
    , m_options(options)
    , m_error(m_connection.error())
    , m_dialect(&m_connection.dialect())
{
}

CallArchive::~CallArchive()
{
    // Also reached after a failed open() or an explicit close(), so closing an already closed
    // connection has to be harmless.
    close();
}

QSqlDatabase CallArchive::database() const
{
    return m_connection.database();
}

bool CallArchive::isOpen() const
{
    return m_connection.isOpen();
}

void CallArchive::close()
{
    m_connection.close();
}

bool CallArchive::open(const QString &location)
{
    ArchiveConnection::Options options;
    options.waitMs = m_options.waitMs;
    options.readOnly = m_options.readOnly;
    options.readOnlyIfUnwritable = m_options.readOnlyIfUnwritable;
    options.canWrite = m_options.canWrite;
    const bool opened = m_connection.open(location, options);
    // Taken again because the pointer from the constructor dates from before the location was
    // known. This and the display name are set before the result is checked, so they are current
    // on a failed opening too.
    m_dialect = &m_connection.dialect();
    m_displayName = m_connection.displayName();
    if (!opened)
        return said(phrase(K::FaseApertura));
    // Passes the connection's actual state rather than the option: a file that fell back to
    // reading only must not be upgraded either.
    const ArchiveError e = SchemaUpgrader::upgrade(
        database(), ArchiveSchema::plan(m_connection.dialect()), isReadOnly());
    if (e.isError()) {
        m_error = ArchiveMessages::worded(e, m_displayName, m_options.texts);
        close();
        return false;
    }
    // Neither step returns a result, so a failure in retention or alerts leaves the archive open
    // and usable.
    applyRetentionQuietly();
    raiseDueAlertsQuietly();
    return true;
}

void CallArchive::raiseDueAlertsQuietly()
{
    if (isReadOnly() || !m_options.applyRetention)
        return;
    // The alerts work on this archive's own connection, so their failure could replace the error a
    // caller reads from lastError(). It goes to the log instead, and the kept error is restored at
    // the end. An empty list means nothing was due and logs nothing.
    const ArchiveError kept = m_error;
    CallAlerts alerts(session());
    if (const std::optional<QList<qint64>> done = alerts.raiseDue(); !done)
        qCWarning(lcArchive, "The alerts of an earlier import are still due: %s",
            qUtf8Printable(alerts.lastError().message));
    else if (!done->isEmpty())
        qCInfo(lcArchive, "The alerts of %lld earlier imports raised", qint64(done->size()));
    m_error = kept;
}

// Runs a full opening with default options apart from the texts, so the schema upgrade, retention
// and due alerts come before the line is written. The error is returned by value, as the local
// archive closes on return.
ArchiveError CallArchive::logOnce(const QString &location, AccessEntry::Action action,
    const AccessDetails &details, const ExtraTexts &texts)
{
    CallArchive::Options options;
    options.texts = texts;
    CallArchive archive(options);
    if (!archive.open(location) || !AccessLog::append(archive, action, details))
        return archive.lastError();
    return {};
}

// ---- what the stores keep ------------------------------------------------------

std::optional<QList<CallArchive::Batch>> CallArchive::batches()
{
    return batchStore().batches();
}

std::optional<CallArchive::Batch> CallArchive::batch(qint64 id)
{
    return batchStore().batch(id);
}

bool CallArchive::removeBatch(qint64 id)
{
    return batchStore().removeBatch(id);
}

bool CallArchive::storeRightsSet(const QString &device, const QString &content, const QDateTime &at)
{
    return rightsStore().storeRightsSet(device, content, at);
}

bool CallArchive::storeRightsSet(
    const QString &device, const RightsTables &tables, const QDateTime &at)
{
    return rightsStore().storeRightsSet(device, tables, at);
}

std::optional<CallArchive::RightsSetRecord> CallArchive::lastRightsSet(const QString &device)
{
    return rightsStore().lastRightsSet(device);
}

bool CallArchive::setEntryNames(const QString &device, const QStringList &names, const QDate &day)
{
    return rightsStore().setEntryNames(device, names, day);
}

std::optional<QList<EntryName>> CallArchive::entryNameHistory(const QString &device)
{
    return rightsStore().entryNameHistory(device);
}

bool CallArchive::setEntryNameHistory(const QList<EntryName> &names, const QString &device)
{
    return rightsStore().setEntryNameHistory(names, device);
}

QStringList CallArchive::entryNames(const QString &device)
{
    return rightsStore().entryNames(device);
}

bool CallArchive::noteClockSet(const QString &device, const QDateTime &at)
{
    return deviceStore().noteClockSet(device, at);
}

// The day comes from the caller; the today option is not consulted here.
std::optional<CallArchive::DeviceActivity> CallArchive::deviceActivity(
    const QString &device, const QDate &today)
{
    return deviceStore().deviceActivity(device, today);
}

QStringList CallArchive::devices()
{
    return deviceStore().devices();
}

std::optional<CallArchive::CategoryTable> CallArchive::categoryTable()
{
    return categoryStore().categoryTable();
}

bool CallArchive::setCategoryRules(const QList<CategoryRule> &rules)
{
    return categoryStore().setCategoryRules(rules);
}

std::optional<QList<CategoryRule>> CallArchive::giveCategoryRules(const QList<CategoryRule> &rules)
{
    return categoryStore().giveCategoryRules(rules);
}

// Uses the texts given by the caller, which may differ in language from those in the options.
CallCategories CallArchive::categories(const ExtraTexts &texts, const QString &importPath)
{
    return categoryStore().categories(texts, importPath);
}

bool CallArchive::importCategories(const QString &path)
{
    return categoryStore().importCategories(path);
}

bool CallArchive::exportCategories(const QString &path)
{
    return categoryStore().exportCategories(path);
}

qint64 CallArchive::callCount()
{
    return callReader().callCount();
}

bool CallArchive::forEachCall(const std::function<bool(const ArchivedCall &)> &visit)
{
    return callReader().forEachCall(visit);
}

QDate CallArchive::today() const
{
    // Asked anew each time a retention store is made, so an archive left open past midnight works
    // with the new date.
    return m_options.today ? m_options.today() : QDate::currentDate();
}

std::optional<QList<RetentionPolicy>> CallArchive::retentionPolicies()
{
    return retentionStore().retentionPolicies();
}

bool CallArchive::setRetentionPolicy(const RetentionPolicy &policy)
{
    return retentionStore().setRetentionPolicy(policy);
}

bool CallArchive::clearRetentionPolicy(const QString &device)
{
    return retentionStore().clearRetentionPolicy(device);
}

std::optional<RetentionOutcome> CallArchive::previewRetention(
    const QList<RetentionPolicy> &policies)
{
    return retentionStore().previewRetention(policies);
}

// Unlike the quiet run, this checks neither the applyRetention option nor read-only mode here,
// leaves its error in lastError() and does not touch lastRetention().
std::optional<RetentionOutcome> CallArchive::applyRetention(bool apply, const RewriteSteps &steps)
{
    return retentionStore().applyRetention(apply, steps);
}

void CallArchive::applyRetentionQuietly(const QString &device)
{
    // Returning here leaves the outcome of an earlier run in place.
    if (isReadOnly() || !m_options.applyRetention)
        return;
    const ArchiveError kept = m_error;
    m_lastRetention = retentionStore().applyRetention(true, {}, device);
    // The message must be copied before m_error is restored on the next line, or the reason for
    // the failure would be lost. A successful run clears the text of an earlier failure.
    m_lastRetentionError = m_lastRetention ? QString() : m_error.message;
    m_error = kept;
}
