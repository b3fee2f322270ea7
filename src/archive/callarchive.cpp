/*
 * Keeps the records of call registers in a database, SQLite or a server as the location decides,
 * together with what is derived from them: series, day counts, alerts, categories and retention.
 * open() comes first: it connects, waits out locks, brings the schema up to date, then applies
 * retention and raises alerts still due. An import is one write in which RegisterSteps finds the
 * series the batch repeats and adds only the tail; its alerts and retention follow once that write
 * is committed. The write in progress sits in m_write, driven by begin, commit and rollback, and a
 * failure is left in m_error, where a false or empty return sends the caller.
 */
#include "archive/callarchive.h"

#include "archive/accesslog.h"
#include "archive/alertkey.h"
#include "archive/archivelimits.h"
#include "archive/archiveschema.h"
#include "archive/callalerts.h"
#include "archive/callcategories.h"
#include "archive/callkeys.h"
#include "archive/callsummary.h"
#include "archive/packedcalltime.h"
#include "archive/rowinserter.h"
#include "archive/serverlocation.h"
#include "archive/sqlpart.h"
#include "lang/extratexts.h"

#include "base/logging.h"
#include "device/devicedate.h"
#include "register/recorddecoder.h"
#include "register/registeryears.h"
#include "rights/rightsfile.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

namespace {

using K = ExtraTexts::Key;

// Qt keeps connection names for the whole process, so every opening takes a new number and two
// archives open at once don't share a connection. Being atomic, it gives different numbers to
// openings on different threads too.
QAtomicInt connectionCounter;

// The columns of an ArchivedCall, in its order.
const QString kCallColumns
    = QStringLiteral("id, device, user_no, digits, call_year, called_at, raw");

// Converts the time it is given to UTC before writing it, so 10:30 at two hours east of UTC is
// stored as 08:30 with a Z. batchOf and lastRightsSet parse it back with the same Qt::ISODate
// format.
QString isoNow(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

// The view reads the caller's bytes without copying them. A null pointer with size 0 gives the
// digest of no data, which startSeries stores for a series that has no records yet.
QByteArray sha256(const char *data, qint64 size)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArrayView(data, size));
    return h.result();
}

// A null that still carries its type, so that a column left empty is bound as a NULL of the type
// its other rows have.
template<typename T> QVariant nullOf()
{
    return QVariant(QMetaType::fromType<T>());
}

// The columns of records a decoded record fills: a user, digits and a date
// only where it has them.
struct RecordColumns {
    QVariant user; // null: an empty record
    QVariant digits;
    QVariant year; // null: month out of range
    QVariant calledAt; // null: no real date and time
};

// Fills the columns in stages and returns at the first one the record can't give. An empty record
// yields four nulls, an undated call keeps its user and digits, and a call with a month but an
// impossible day, such as the 31st of a 30-day month, keeps its year as well but has no calledAt.
RecordColumns columnsOf(const DecodedCall &call)
{
    RecordColumns c { nullOf<int>(), nullOf<QString>(), nullOf<int>(), nullOf<qint64>() };
    if (!call.isCall())
        return c;
    c.user = call.user;
    c.digits = call.digits;
    // A register that cycles through the months for long enough runs the year
    // far beyond any real call: such a call keeps no date rather than a false one.
    if (!call.dated || !RegisterYears::isStorable(call.year))
        return c;
    c.year = call.year;
    const QDate date(call.year, call.month, call.day);
    // Hour 24 or minute 60 leaves calledAt null as an unreal day does. The packed form puts the
    // year first and the minute last, so comparing two of these numbers compares the times.
    if (date.isValid() && call.hour >= 0 && call.hour < 24 && call.minute >= 0 && call.minute < 60)
        c.calledAt = PackedCallTime(date, call.hour, call.minute).value();
    return c;
}

// What the archive remembers of a series, enough to recognise it in a new batch without reading
// its records. The count takes in empty records and gaps, the digest covers the raw bytes of that
// many records in order, and the last year and month are null while no record of it had a date.
struct SeriesRow {
    qint64 id = 0;
    qint64 count = 0;
    QByteArray digest;
    QByteArray firstRecord;
    QVariant lastYear;
    QVariant lastMonth;
};

// Only Refused and the general text use doing; the other kinds just name the archive. Failed and
// None leave the switch for the general text, so there is a message for an error the dialect could
// not classify.
QString kindText(
    ArchiveError::Kind kind, const QString &name, const QString &doing, const ExtraTexts &texts)
{
    using Kind = ArchiveError::Kind;
    switch (kind) {
    case Kind::Locked:
        return texts.text(K::MessArchOccupato).arg(name);
    case Kind::ReadOnly:
        return texts.text(K::MessArchNonScrivibile).arg(name);
    case Kind::Corrupt:
        return texts.text(K::MessArchDanneggiato).arg(name);
    case Kind::Full:
        return texts.text(K::MessArchPieno).arg(name);
    case Kind::CannotOpen:
        return texts.text(K::MessArchNonApribile).arg(name);
    case Kind::TooNew:
        return texts.text(K::MessArchPiuNuovo).arg(name);
    case Kind::Refused:
        return texts.text(K::MessArchRifiuta).arg(name, doing);
    case Kind::Failed:
    case Kind::None:
        break;
    }
    return texts.text(K::MessArchFallito).arg(name, doing);
}

} // namespace

// A frame shorter than a record is refused and nothing is appended; a longer one is cut to its
// first RecordSize bytes. So the buffer stays a whole number of records, which addRegister checks
// before it writes.
bool RegisterBatch::addFrame(const QByteArray &frame)
{
    if (frame.size() < RecordSize)
        return false;
    records.append(frame.constData(), RecordSize);
    return true;
}

QString RegisterArchiveResult::summary(const ExtraTexts &texts) const
{
    using K = ExtraTexts::Key;
    // An import that is not complete was undone as a whole, so its counts would mean nothing and
    // only the error is told.
    if (!complete)
        return texts.text(K::MessArchNulla).arg(error.message);
    // Each arg() fills the lowest marker still open, so the order here (received, already
    // archived, calls added) is the order of %1, %2 and %3 in the text of every language.
    QString text = texts.text(K::MessArchiviato).arg(received).arg(alreadyArchived).arg(callsAdded);
    // The first import of a device begins a series too. The remark is added only where the device
    // had a series before and the batch brought records, that is, where the register seems to have
    // started afresh.
    if (newSeries && deviceKnown && received > 0)
        text += QStringLiteral(" (") + texts.text(K::MessArchNuovaSerie) + QLatin1Char(')');
    text += QLatin1Char('.');
    if (alertsRaised > 0)
        text += QLatin1Char(' ')
            + texts.counted(K::MessNuovoAvviso, K::MessNuoviAvvisi, alertsRaised).arg(alertsRaised);
    // The calls are stored even when the rules could not run, so this is added to the text of a
    // successful import instead of replacing it.
    if (!alertsError.isEmpty())
        text += QLatin1Char(' ') + texts.text(K::MessAvvisiNonValutati).arg(alertsError);
    return text;
}

QString RegisterArchiveResult::summary() const
{
    return summary(ExtraTexts());
}

QString CallArchive::defaultLocation(const QString &settingsFolder)
{
    return QDir(settingsFolder).filePath(fileName());
}

CallArchive::CallArchive()
    : CallArchive(Options {})
{
}

// The dialect is set to SQLite before any location is known so that the pointer is never null;
// open() replaces it with the one the location asks for.
CallArchive::CallArchive(const Options &options)
    : m_options(options)
    , m_dialect(&ArchiveDialect::sqlite())
{
}

CallArchive::~CallArchive()
{
    close();
}

// The false keeps Qt from opening the connection again on its own when it is found closed. With no
// connection name the result is an invalid database, whose isOpen() is false.
QSqlDatabase CallArchive::database() const
{
    return m_connection.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connection, false);
}

bool CallArchive::isOpen() const
{
    return !m_connection.isEmpty() && database().isOpen();
}

// May be called at any time: without a connection name it returns at once, and clearing the name
// at the end makes a second call do nothing.
void CallArchive::close()
{
    if (m_connection.isEmpty())
        return;
    {
        // The handle lives in a block of its own because removeDatabase() must find no copy of it
        // left; Qt otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

// Always returns false, so that a caller can write "return fail(...)". It leaves an open write
// alone, unlike the overload for database errors, so a caller inside a write rolls back itself.
bool CallArchive::fail(ArchiveError::Kind kind, const QString &text)
{
    m_error.kind = kind;
    m_error.message = text;
    return false;
}

// Turns a database error into one of the archive's kinds with a text in its language, and adds the
// database's own words in brackets. An error the dialect gives no kind becomes Failed, so that
// m_error counts as an error. Because the write is ended here, a caller's own rollback()
// afterwards finds nothing to undo.
bool CallArchive::fail(const QSqlError &error, const QString &doing)
{
    // Undone at once: PostgreSQL refuses every statement of a failed transaction,
    // even the freeing of the prepared ones still in scope.
    rollback();
    const ArchiveError::Kind kind = m_dialect->classify(error);
    // The server's or library's own text says more than the driver's, which is used only when the
    // first is blank.
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.driverText().trimmed();
    return fail(kind == ArchiveError::Kind::None ? ArchiveError::Kind::Failed : kind,
        kindText(kind, m_displayName, doing, m_options.texts)
            + QStringLiteral(" (%1)").arg(detail));
}

// The fail() runs only when the statement did not, and has then already ended any open write. A
// caller inside a write may therefore return false straight away.
bool CallArchive::exec(QSqlQuery &q, const QString &doing)
{
    return q.exec() || fail(q.lastError(), doing);
}

bool CallArchive::run(const QString &sql, const QString &doing)
{
    QSqlQuery q(database());
    return q.exec(sql) || fail(q.lastError(), doing);
}

// Starts the write that the following statements belong to, until commit() or rollback(). It is
// kept in m_write, so there is one at a time.
bool CallArchive::begin()
{
    m_write.emplace(database(), ArchiveTransaction::Mode::Write);
    if (m_write->ok())
        return true;
    // Copied before the reset, which destroys the object that holds it. fail() then calls
    // rollback() itself and finds m_write empty.
    const QSqlError error = m_write->sqlError();
    m_write.reset();
    return fail(error, phrase(K::FaseAvvioScrittura));
}

// Destroying the transaction object ends a write that was not committed. Without one nothing
// happens, so this may follow a fail() that already did it.
void CallArchive::rollback()
{
    m_write.reset();
}

bool CallArchive::commit()
{
    // No write is open when none was begun or when a fail() has ended it. m_error is left as it
    // was, so the first failure remains the one reported.
    if (!m_write)
        return false;
    // The error is read before the reset for the same reason as in begin(). m_write is empty
    // afterwards whether the commit succeeded or not, so a retry starts with a new begin().
    const bool done = m_write->commit();
    const QSqlError error = m_write->sqlError();
    m_write.reset();
    return done || fail(error, phrase(K::FaseSalvataggio));
}

// Closes whatever was open before, so an archive can be opened again elsewhere. On failure no
// connection remains and m_error says why. The refusals before the connection name is set need no
// close(); those after it do.
bool CallArchive::open(const QString &location)
{
    close();
    m_error = {};
    m_dialect = &ArchiveDialect::forLocation(location);
    m_displayName = m_dialect->displayName(location);

    // The option is only the starting point: the test of the file below may turn it on. The rest
    // of the class asks m_readOnly, not the option.
    m_readOnly = m_options.readOnly;
    bool immutable = false;
    if (m_dialect->engine == ArchiveDialect::Engine::Sqlite) {
        const QFileInfo file(location);
        // SQLite creates a file that is not there yet but not the folder for it, so this is said
        // plainly before trying.
        if (!file.dir().exists())
            return fail(ArchiveError::Kind::CannotOpen,
                kindText(ArchiveError::Kind::CannotOpen, m_displayName, {}, m_options.texts)
                    + QStringLiteral(": ") + phrase(K::MessArchCartellaMancante));
        // SQLite writes its log and its shared index beside the file: a file
        // it may write in a folder it may not is no more writable.
        const auto canWrite = [this](const QString &path) {
            return m_options.canWrite ? m_options.canWrite(path) : QFileInfo(path).isWritable();
        };
        const bool folderWritable = canWrite(file.absolutePath());
        // A new archive needs only a writable folder, an existing one needs the file writable as
        // well. A writable file in a folder that is not counts as unwritable.
        const bool writable = folderWritable && (!file.exists() || canWrite(file.filePath()));
        // Falling back to reading makes sense only for a file that exists; a new one that can't be
        // created goes on to the ReadOnly error below.
        if (!m_readOnly && !writable && file.exists() && m_options.readOnlyIfUnwritable)
            m_readOnly = true;
        // Reading can't create an archive. This comes after the possible switch to read-only, so
        // it looks at the mode really used.
        if (m_readOnly && !file.exists())
            return fail(ArchiveError::Kind::CannotOpen,
                kindText(ArchiveError::Kind::CannotOpen, m_displayName, {}, m_options.texts)
                    + QStringLiteral(": ") + phrase(K::MessArchFileMancante));
        // SQLite would quietly open such a file for reading and fail only at the
        // first write: say so up front.
        if (!m_readOnly && !writable)
            return fail(ArchiveError::Kind::ReadOnly,
                kindText(ArchiveError::Kind::ReadOnly, m_displayName, {}, m_options.texts));
        // A reader of a file whose log is gone needs the folder to make the
        // shared index in; where it cannot, the file is read as it stands (no
        // program can be writing it through a log that is not there).
        immutable = m_readOnly && !folderWritable
            && !QFileInfo::exists(file.filePath() + QStringLiteral("-wal"));
    } else if (const QString wrong = ServerLocation::parse(location).error; !wrong.isEmpty()) {
        // Said before connecting: a part the client library would not take
        // as written must not be dropped for a default (port 99999 was 5432).
        return fail(ArchiveError::Kind::CannotOpen,
            kindText(ArchiveError::Kind::CannotOpen, m_displayName, {}, m_options.texts)
                + QStringLiteral(": ") + wrong);
    }

    // Set only now, after the checks that return early. From here on a failure has to go through
    // close(), which removes the connection.
    m_connection = QStringLiteral("vocard-archive-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        // The block ends before the error is looked at, so that close() finds no handle left.
        // Failures inside it therefore only fill m_error instead of returning.
        QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driver, m_connection);
        if (!db.isValid()) {
            fail(ArchiveError::Kind::CannotOpen,
                kindText(ArchiveError::Kind::CannotOpen, m_displayName, {}, m_options.texts)
                    + QStringLiteral(": ")
                    + phrase(K::MessArchDriverMancante).arg(m_dialect->driver));
        } else {
            // Has to come before open(), since Qt reads a connection's name and options as it
            // opens it.
            m_dialect->configure(db, location, m_options.waitMs, m_readOnly, immutable);
            if (!db.open())
                fail(db.lastError(), phrase(K::FaseApertura));
        }
    }
    if (m_error.isError()) {
        close();
        return false;
    }
    // A file two programs create at once: the one turning it to WAL holds it
    // alone, and SQLite refuses the other's pragma at once, without its busy
    // wait. Such a refusal is waited out as any other lock would be.
    const QStringList session = m_dialect->sessionStatements(m_options.waitMs, m_readOnly);
    // A value of -1 would make a timer that never expires; raised to 0, it has expired at once and
    // each statement gets a single try.
    const QDeadlineTimer sessionDeadline(std::max(0, m_options.waitMs));
    for (const QString &statement : session) {
        for (;;) {
            // Cleared before each try, so that a lock that was waited out does not remain as the
            // error of an opening that succeeded.
            m_error = {};
            if (run(statement, phrase(K::FaseApertura)))
                break;
            // Only a lock is worth another try; any other error ends the opening at once. The
            // deadline is shared by all the statements and tested after a try, so each runs at
            // least once.
            if (m_error.kind != ArchiveError::Kind::Locked || sessionDeadline.hasExpired()) {
                close();
                return false;
            }
            // Where the refusal comes at once, a wait of 1000 ms allows about 50 tries.
            QThread::msleep(20);
        }
    }
    if (!upgradeSchema()) {
        close();
        return false;
    }
    // Both need the current schema and an archive that may be written, and both keep their
    // failures to themselves: the archive counts as open even if retention or the alerts could not
    // run.
    applyRetentionQuietly();
    raiseDueAlertsQuietly();
    return true;
}

// Goes by the same option as retention, so an opening told to leave retention alone raises no
// alerts either.
void CallArchive::raiseDueAlertsQuietly()
{
    if (m_readOnly || !m_options.applyRetention)
        return;
    // Put back at the end, so that lastError() after an opening does not speak of this side work;
    // a failure goes to the log only.
    const ArchiveError kept = m_error;
    CallAlerts alerts(*this);
    // No value means an error, an empty list that nothing was due. Only the first is a warning,
    // and the second is not logged at all.
    if (const std::optional<QList<qint64>> done = alerts.raiseDue(); !done)
        qCWarning(lcArchive, "The alerts of an earlier import are still due: %s",
            qUtf8Printable(alerts.lastError().message));
    else if (!done->isEmpty())
        qCInfo(lcArchive, "The alerts of %lld earlier imports raised", qint64(done->size()));
    m_error = kept;
}

// Brings the tables from the version found to the current one in a single write, so that an
// archive is either fully upgraded or unchanged. The version is read once without a lock, which
// settles the usual case, and again under the lock, because another program may have upgraded in
// between.
bool CallArchive::upgradeSchema()
{
    const int current = ArchiveSchema::version();
    // No value means the table could not be read. A table without rows gives 0, since MAX over
    // nothing is one row holding null, and 0 is what a new archive counts as.
    const auto readVersion = [this]() -> std::optional<int> {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")))
            return std::nullopt;
        return q.next() ? q.value(0).toInt() : 0;
    };

    // The common case reads one row and takes no lock.
    {
        QSqlQuery q(database());
        if (q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) && q.next()
            && q.value(0).toInt() == current)
            return true;
        // A damaged file or a lock shows here already; a missing table is a new archive.
        const ArchiveError::Kind kind = m_dialect->classify(q.lastError());
        // Two cases go on from here: a version that differs, which is no error, and a plain
        // Failed, which is how a table that does not exist shows. A lock or a damaged file is
        // reported now, before anything is written.
        if (q.lastError().isValid() && kind != ArchiveError::Kind::Failed)
            return fail(q.lastError(), phrase(K::FaseLetturaVersione));
    }
    // A reader can't upgrade, so it takes older versions as they are, down to oldestReadable. Were
    // that 5 and the current version 9, versions 5 to 8 would open here, 4 would be refused and 10
    // would be too new; 9 itself has returned above.
    if (m_readOnly) {
        const std::optional<int> version = readVersion();
        if (version && *version >= ArchiveSchema::oldestReadable && *version < current)
            return true;
        if (version && *version > current)
            return fail(ArchiveError::Kind::TooNew,
                kindText(ArchiveError::Kind::TooNew, m_displayName, {}, m_options.texts));
        // Reached both by a file without a version table and by a version older than can be read.
        return fail(ArchiveError::Kind::CannotOpen,
            kindText(ArchiveError::Kind::CannotOpen, m_displayName, {}, m_options.texts)
                + QStringLiteral(": it holds no archive of this version yet"));
    }

    // Several programs may start at once: the first to take the lock upgrades,
    // the others then find the work done.
    if (!begin())
        return false;
    // An empty lockSchema means that the dialect asks for no lock beyond the write just begun.
    if (!m_dialect->lockSchema.isEmpty()
        && !run(m_dialect->lockSchema, phrase(K::FaseAggiornamentoArch)))
        return rollback(), false;
    // On a new archive this gives readVersion() a table to read, so that it finds 0 instead of
    // failing. On any other the statement changes nothing.
    if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"),
            phrase(K::FaseAggiornamentoArch)))
        return rollback(), false;
    const std::optional<int> found = readVersion();
    if (!found) {
        // readVersion() drops its error, so the statement is run once more only to have the error
        // for the message.
        QSqlQuery q(database());
        q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version"));
        fail(q.lastError(), phrase(K::FaseLetturaVersione));
        return rollback(), false;
    }
    // Undone by hand, since the fail() that takes a kind does not end the write.
    if (*found > current) {
        rollback();
        return fail(ArchiveError::Kind::TooNew,
            kindText(ArchiveError::Kind::TooNew, m_displayName, {}, m_options.texts)
                + QStringLiteral(" (version %1; this one knows up to %2)")
                      .arg(*found)
                      .arg(current));
    }
    const QList<QStringList> upgrades = ArchiveSchema::upgrades(*m_dialect);
    // The statements at place v lead from version v to v + 1, so the list needs a place for every
    // version below the current one. From version 3 to 5, places 3 and 4 run and a failure names
    // step 4 or 5; a new archive runs them all from 0.
    for (int v = *found; v < current; ++v)
        for (const QString &statement : upgrades.at(v))
            if (!run(statement, phrase(K::FaseAggiornamento).arg(v + 1)))
                return rollback(), false;
    if (*found == 0) {
        // A new archive counts its calls by the prefixes of the default
        // categories from its first import on: a viewer with those has its
        // totals at once, whatever its language, and never counts them again.
        const CallCategories defaults(CallCategories::defaultRules(ExtraTexts()), QString());
        for (const CategoryRule &rule : defaults.rules()) {
            QSqlQuery q(database());
            q.prepare(QStringLiteral("INSERT INTO call_prefixes(prefix) VALUES (?)"));
            q.addBindValue(rule.prefix);
            if (!exec(q, phrase(K::FaseAggiornamentoArch)))
                return rollback(), false;
        }
    }
    // The table keeps a single row. It is written last but in the same write as the steps, so an
    // upgrade cut short leaves the old version with the old tables. If another program did the
    // work meanwhile, only the empty write is committed.
    if (*found != current) {
        QSqlQuery q(database());
        q.prepare(QStringLiteral("DELETE FROM schema_version"));
        if (!exec(q, phrase(K::FaseAggiornamentoArch)))
            return rollback(), false;
        q.prepare(QStringLiteral("INSERT INTO schema_version(version) VALUES (?)"));
        q.addBindValue(current);
        if (!exec(q, phrase(K::FaseAggiornamentoArch)))
            return rollback(), false;
    }
    return commit();
}

// Gives no value on a database error, 0 when no device has the name, else its id. With create the
// device is there before it is looked up. No device may have id 0: the retention policies use it
// for the general one.
std::optional<qint64> CallArchive::deviceId(const QString &device, bool create)
{
    QSqlQuery q(database());
    if (create) {
        q.prepare(m_dialect->addDevice);
        q.addBindValue(device);
        if (!exec(q, phrase(K::FaseAggiuntaDispositivo)))
            return std::nullopt;
    }
    // Looked up by name even after adding it, which gives the id in the same way whether the
    // device is new or was known.
    q.prepare(QStringLiteral("SELECT id FROM devices WHERE name = ?"));
    q.addBindValue(device);
    if (!exec(q, phrase(K::FaseLetturaDispositivo)))
        return std::nullopt;
    if (!q.next())
        return qint64(0);
    return q.value(0).toLongLong();
}

// Checks the batch, then tries the whole import as one write, again and again while the archive is
// locked and the time for it lasts. Alerts and retention come after the commit, and a failure of
// theirs leaves the import complete. An import that failed reports what was received, with every
// other count at 0, and the error of its last try.
RegisterArchiveResult CallArchive::addRegister(const RegisterBatch &batch)
{
    RegisterArchiveResult result;
    result.received = batch.recordCount();
    m_error = {};
    const QString device = batch.device.isEmpty() ? defaultDevice() : batch.device;
    if (!isOpen()) {
        fail(ArchiveError::Kind::CannotOpen, phrase(K::MessArchNonAperto).arg(m_displayName));
    } else if (batch.records.size() % RegisterBatch::RecordSize != 0) {
        // addFrame() keeps to whole records, but a batch may be filled in other ways. The steps
        // cut it by position, so a leftover part of a record is refused before the write.
        fail(ArchiveError::Kind::Failed, phrase(K::MessArchRecordTroncati).arg(m_displayName));
    } else if (!refuseDevice(device) && !refuseSource(batch.sourceName)) {
        // Another program's import of the device (on SQLite: any write) is
        // waited for in steps of a few seconds, saying so at each, as long as
        // the options allow.
        const bool turns = m_options.turnWaitMs > 0;
        const QDeadlineTimer deadline(std::max(0, m_options.turnWaitMs));
        // With waitMs at 30000 and turnWaitMs at 120000 each try waits up to 5 seconds, so the
        // user hears of the wait about 24 times. With waitMs at 2000 the steps are of 2 seconds.
        // Without turns there is one try with the full waitMs.
        const int stepMs = turns ? std::min(m_options.waitMs, 5000) : m_options.waitMs;
        const bool sqlite = m_dialect->engine == ArchiveDialect::Engine::Sqlite;
        // Shortens SQLite's own wait for the length of this call; it is set back below. A server
        // gets the shorter wait in lockDevice() instead.
        if (turns && sqlite)
            run(QStringLiteral("PRAGMA busy_timeout = %1").arg(stepMs), phrase(K::FaseAttesa));
        for (;;) {
            // Every try starts with no error and an empty result, so nothing of a try that was
            // undone is counted twice.
            m_error = {};
            result = {};
            if (begin()) {
                result = addRegisterLocked(batch, stepMs);
                // A commit can meet a lock as well. The import then counts as undone and is tried
                // again like any other.
                if (result.complete && !commit())
                    result.complete = false;
                if (!result.complete)
                    rollback();
            }
            // Ends on success, when no waiting is wanted, on any error but a lock, or when the
            // time is up. In the last three cases m_error still holds the error of this try.
            if (result.complete || !turns || m_error.kind != ArchiveError::Kind::Locked
                || deadline.hasExpired())
                break;
            if (m_options.waiting)
                m_options.waiting(phrase(K::MessArchAttesaScrittura)
                                      .arg(ArchiveLimits::shown(device), m_displayName));
        }
        // The rules look at the new calls among those archived before, so
        // only once they are stored; they wait their turn as the import did.
        // A failure costs no call: the batch stays due, and the next opening
        // that may write raises its alerts.
        if (result.complete && result.callsAdded > 0) {
            // A deadline of its own: the import may have used up most of the first one waiting for
            // its turn.
            const QDeadlineTimer alertsDeadline(std::max(0, m_options.turnWaitMs));
            CallAlerts alerts(*this);
            for (;;) {
                // Each failed try leaves its message in alertsError and a later success clears it,
                // so the text remains only if the rules did not run in the end.
                if (const std::optional<qint64> raised = alerts.raiseForBatch(result.downloadId)) {
                    result.alertsRaised = *raised;
                    result.alertsError.clear();
                    break;
                }
                result.alertsError = alerts.lastError().message;
                if (!turns || alerts.lastError().kind != ArchiveError::Kind::Locked
                    || alertsDeadline.hasExpired())
                    break;
                if (m_options.waiting)
                    m_options.waiting(phrase(K::MessArchAttesaScrittura)
                                          .arg(ArchiveLimits::shown(device), m_displayName));
            }
        }
        if (turns && sqlite) {
            // A failure to set the timeout back would overwrite the outcome of the import, which
            // is read from m_error below.
            const ArchiveError kept = m_error;
            run(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_options.waitMs),
                phrase(K::FaseAttesa));
            m_error = kept;
        }
    }
    // Each try replaced the whole result, this count with it, so it is set again for every
    // outcome.
    result.received = batch.recordCount();
    result.error = m_error;
    if (!result.complete) {
        // The counts of the last try speak of rows that were undone, and its download id of a
        // batch that does not exist.
        result.alreadyArchived = result.added = result.callsAdded = 0;
        result.downloadId = 0;
    } else if (result.callsAdded > 0) {
        // An import may bring calls already past the policy (an old dump):
        // its device's alone, so that sites importing at once never wait
        // for each other here (an opening applies it to every device).
        applyRetentionQuietly(device);
        m_error = {};
    }
    return result;
}

// A value the archive cannot hold, refused before anything is written.
bool CallArchive::refuse(const std::optional<QString> &why, const QString &what)
{
    // The answer is true when the value is refused, the reverse of the steps that return false on
    // failure: callers test it as a reason to stop.
    if (!why)
        return false;
    fail(ArchiveError::Kind::Refused, phrase(K::MessArchNonAccetta).arg(m_displayName, what, *why));
    return true;
}

bool CallArchive::refuseDevice(const QString &device)
{
    return refuse(
        ArchiveLimits::checkDevice(device, m_options.texts), phrase(K::NomeArchIlDispositivo));
}

bool CallArchive::refuseSource(const QString &path)
{
    return refuse(
        ArchiveLimits::checkSourcePath(path, m_options.texts), phrase(K::NomeArchIlGruppo));
}

// Holds one device for the rest of the write, so that two imports of the same device take turns
// while those of other devices go on. Needs an open write, as SET LOCAL lasts only until its end.
// A dialect without such a statement returns at once: there, one write already keeps out every
// other.
bool CallArchive::lockDevice(qint64 device, int lockWaitMs)
{
    if (m_dialect->lockDevice.isEmpty())
        return true;
    // With waitMs at 10000 and a step of 5000 the timeout is set to 5000 for this one lock and
    // then back to 10000, so that later statements wait as usual. With equal values neither
    // setting is made.
    const bool shorter = lockWaitMs != m_options.waitMs;
    if (shorter
        && !run(QStringLiteral("SET LOCAL lock_timeout = %1").arg(lockWaitMs),
            phrase(K::FaseAttesaDispositivo)))
        return false;
    QSqlQuery lock(database());
    lock.prepare(m_dialect->lockDevice);
    lock.addBindValue(device);
    // On failure the timeout need not be set back: fail() has ended the write, and the local
    // setting went with it.
    if (!exec(lock, phrase(K::FaseAttesaDispositivo)))
        return false;
    return !shorter
        || run(QStringLiteral("SET LOCAL lock_timeout = %1").arg(m_options.waitMs),
            phrase(K::FaseAttesaDispositivo));
}

// Adding a batch, step by step, inside the write addRegister holds. Each step
// returns false once something failed (lastError says what).
struct CallArchive::RegisterSteps {
    // Keeps a reference to the batch, which must outlive the steps. anno is the running year
    // shared with the decoder: matchSeries may set it before the tail is decoded and updateSeries
    // stores it afterwards. It has to stay declared before decoder, since members are initialised
    // in the order of their declaration.
    RegisterSteps(CallArchive &archive, const RegisterBatch &batch)
        : a(archive)
        , batch(batch)
        , count(batch.recordCount())
        , now(isoNow(QDateTime::currentDateTimeUtc()))
        , anno(qint16(batch.year))
        , decoder(anno)
    {
    }

    CallArchive &a;
    const RegisterBatch &batch;
    const qint64 count;
    const QString now;
    RegisterArchiveResult result;
    qint64 device = 0;
    QList<SeriesRow> series; // newest first
    // Points into series, so that list must not change once matchSeries has set this. Null means
    // that a new series begins.
    const SeriesRow *match = nullptr; // the series the batch repeats
    // Splits the batch in two: records 0 to known - 1 are in the archive, those from known to
    // count - 1 are the tail to add.
    qint64 known = 0; // its leading records already archived
    qint64 seriesId = 0;
    qint64 highestBefore = 0; // the highest record id before this batch's
    qint16 anno;
    RecordDecoder decoder;

    QByteArray first() const { return batch.records.left(RegisterBatch::RecordSize); }

    // The device is added first because the lock goes by its id. The lock comes before the series
    // are read: otherwise two imports of one register could both find the same tail new and store
    // it twice.
    bool takeDevice(int lockWaitMs)
    {
        const QString name = batch.device.isEmpty() ? defaultDevice() : batch.device;
        const std::optional<qint64> id = a.deviceId(name, true);
        if (!id || !a.lockDevice(*id, lockWaitMs))
            return false;
        device = *id;
        return true;
    }

    // Newest first, so that matchSeries tries the register's latest run before older ones that an
    // old dump may belong to.
    bool readSeries()
    {
        QSqlQuery q(a.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT id, record_count, digest, first_record, last_year, "
                                 "last_month FROM series WHERE device_id = ? ORDER BY id DESC"));
        q.addBindValue(device);
        if (!a.exec(q, a.phrase(K::FaseLetturaSerie)))
            return false;
        while (q.next())
            series.append({ q.value(0).toLongLong(), q.value(1).toLongLong(),
                q.value(2).toByteArray(), q.value(3).toByteArray(), q.value(4), q.value(5) });
        return true;
    }

    // Whether a stored record and one of the batch are the same register
    // entry: equal, the stored one masked by retention, or either a gap (a
    // frame a dump could not give), which matches any.
    static bool sameEntry(const QByteArray &stored, const QByteArray &record)
    {
        return RegisterBatch::isGap(stored) || RegisterBatch::isGap(record)
            || Retention::sameRecord(stored, record);
    }

    // Which series these records repeat: the device sends its whole register
    // at every download until it is cleared, and old dumps may come in any order.
    bool matchSeries()
    {
        const QByteArray firstRecord = first();
        // The first record rules out a series cheaply. An empty batch matches nothing here: it
        // goes on with the newest series if that is empty too, and otherwise starts a new one.
        for (const SeriesRow &s : series) {
            // A series whose first call retention masked keeps it masked.
            if (s.count == 0 || count == 0 || !sameEntry(s.firstRecord, firstRecord))
                continue;
            // Whole and unmasked copies agree on their digest; record by
            // record otherwise (masked calls, gaps of a damaged dump).
            if (s.count <= count
                && sha256(batch.records.constData(), s.count * RegisterBatch::RecordSize)
                    == s.digest) {
                // The first s.count records of the batch give the stored digest, so the series is
                // recognised without reading one of its rows.
                match = &s;
                break;
            }
            // Reads the stored records, so it is left for when the digest can't decide. No value
            // is a database error and ends the import; false goes on to the next older series.
            std::optional<bool> repeats = repeatsSeries(s);
            if (!repeats)
                return false;
            if (*repeats) {
                match = &s;
                break;
            }
        }
        // An empty series (a download right after a clear) goes on with whatever comes next.
        if (!match && !series.isEmpty() && series.first().count == 0)
            match = &series.first();

        result.newSeries = match == nullptr;
        result.deviceKnown = !series.isEmpty();
        // A batch of 120 records matching a series of 100 has 100 known and a tail of 20. An older
        // copy of 80 records has all 80 known and adds nothing.
        known = match ? std::min(match->count, count) : 0;
        result.alreadyArchived = known;
        // The year of the tail: from the last archived call it follows, or the one given.
        if (match && !match->lastYear.isNull()) {
            // The year and the month are stored together and taken up together, so the tail is
            // decoded as if it followed the last dated record directly. Where a series has none,
            // both are null and the year given with the batch stands.
            anno = qint16(match->lastYear.toInt());
            decoder.setMesePrec(quint8(match->lastMonth.toInt()));
        }
        return true;
    }

    // Whether the batch holds the series' records where it holds any: an
    // older, shorter copy, or a copy with gaps or masked calls.
    std::optional<bool> repeatsSeries(const SeriesRow &s)
    {
        QSqlQuery q(a.database());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT raw FROM records WHERE series_id = ? ORDER BY id"));
        q.addBindValue(s.id);
        if (!a.exec(q, a.phrase(K::FaseLetturaSerie)))
            return std::nullopt;
        // Only the part both have is compared: a copy of 80 records against a series of 100 is
        // judged by 80.
        const qint64 common = std::min(count, s.count);
        qint64 i = 0;
        bool same = true;
        // The count is tested before the next row is fetched, and the loop stops at the first
        // difference, so a series that does not match costs few rows.
        while (same && i < common && q.next())
            same = sameEntry(q.value(0).toByteArray(), batch.record(i++));
        // Fewer rows than the series claims end the loop early with same still true; the second
        // test keeps that from passing as a match.
        return same && i == common;
    }

    // A new series starts with a count of 0 and the digest of no records; updateSeries gives it
    // the real values once the tail is in. All of it belongs to one write, so nobody else sees the
    // state in between.
    bool startSeries()
    {
        if (match) {
            seriesId = match->id;
            return true;
        }
        QSqlQuery q(a.database());
        // returningId makes the INSERT answer with the new id as a row, which is why next() is
        // called on it.
        q.prepare(QStringLiteral("INSERT INTO series(device_id, started_at, record_count, digest, "
                                 "first_record) VALUES (?, ?, 0, ?, ?)")
            + a.m_dialect->returningId);
        q.addBindValue(device);
        q.addBindValue(now);
        q.addBindValue(sha256(nullptr, 0));
        q.addBindValue(count > 0 ? QVariant(first()) : nullOf<QByteArray>());
        if (!a.exec(q, a.phrase(K::FaseAvvioSerie)) || !q.next())
            return false;
        seriesId = q.value(0).toLongLong();
        return true;
    }

    // Written before the records because each of them carries this row's id. A batch that adds
    // nothing gets a row as well. The calls added and the range of ids are known only after the
    // tail, so finishDownload fills them in.
    bool recordDownload()
    {
        QSqlQuery q(a.database());
        q.prepare(QStringLiteral("INSERT INTO downloads(device_id, series_id, kind, source, "
                                 "year_given, archived_at, records_received, records_added, "
                                 "frames_skipped, frames_refused) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            + a.m_dialect->returningId);
        q.addBindValue(device);
        q.addBindValue(seriesId);
        q.addBindValue(batch.source == RegisterBatch::Source::Download ? QStringLiteral("download")
                                                                       : QStringLiteral("import"));
        q.addBindValue(batch.sourceName.isEmpty() ? nullOf<QString>() : QVariant(batch.sourceName));
        q.addBindValue(batch.year);
        q.addBindValue(now);
        q.addBindValue(count);
        // The size of the tail, empty records included, known before any of it is stored.
        q.addBindValue(count - known);
        q.addBindValue(batch.framesSkipped);
        q.addBindValue(batch.framesRefused);
        if (!a.exec(q, a.phrase(K::FaseRegistraAcq)) || !q.next())
            return false;
        result.downloadId = q.value(0).toLongLong();
        // Its records get ids above every id there is now: a range to take
        // them out by (other devices' imports may add theirs in between).
        const std::optional<qint64> before = highestRecord();
        if (before)
            highestBefore = *before;
        return before.has_value();
    }

    // MAX over an empty table is one row holding null, which reads as 0, so the range of the very
    // first batch begins at 1.
    std::optional<qint64> highestRecord()
    {
        QSqlQuery q(a.database());
        if (!q.exec(QStringLiteral("SELECT MAX(id) FROM records")) || !q.next())
            return a.fail(q.lastError(), a.phrase(K::FaseRegistraAcq)), std::nullopt;
        return q.value(0).toLongLong();
    }

    // The new tail, many rows per statement, keyed by the categories and
    // counted per day as it goes in.
    bool addTail()
    {
        // The viewer waits until this import has committed before it keys
        // the calls again.
        if (!a.m_dialect->lockKeysShared.isEmpty()
            && !a.run(a.m_dialect->lockKeysShared, a.phrase(K::FaseLetturaCategorie)))
            return false;
        QSqlError keysError;
        const std::optional<CallKeys> keys = CallKeys::read(a.database(), &keysError);
        if (!keys)
            return a.fail(keysError, a.phrase(K::FaseLetturaCategorie));
        // Counted by the prefixes as they stand: a viewer that changes them
        // waits for this import's device first.
        QSqlError prefixesError;
        const std::optional<QStringList> prefixes
            = CallSummary::prefixes(a.database(), &prefixesError);
        if (!prefixes)
            return a.fail(prefixesError, a.phrase(K::FaseLetturaCategorie));
        // Gathers the calls per day in memory while the rows go in, and is written once after the
        // last of them.
        CallSummary::DayCounts counts(*prefixes);

        // The values handed to add() below must follow these columns one by one, in the same
        // order.
        RowInserter rows(a.database(), *a.m_dialect, QStringLiteral("records"),
            { { QStringLiteral("series_id"), QStringLiteral("integer") },
                { QStringLiteral("download_id"), QStringLiteral("integer") },
                { QStringLiteral("device_id"), QStringLiteral("integer") },
                { QStringLiteral("raw"), QStringLiteral("bytea") },
                { QStringLiteral("user_no"), QStringLiteral("smallint") },
                { QStringLiteral("digits"), QStringLiteral("text") },
                { QStringLiteral("call_year"), QStringLiteral("integer") },
                { QStringLiteral("called_at"), QStringLiteral("bigint") },
                { QStringLiteral("category"), QStringLiteral("smallint") } });
        // Must go in register order: the decoder carries the year and month on from one record to
        // the next, and the ids have to keep the order that matching a series relies on.
        for (qint64 i = known; i < count; ++i) {
            const QByteArray record = batch.record(i);
            const RecordColumns c = columnsOf(decoder.decodeCall(record));
            if (!rows.add({ seriesId, result.downloadId, device, record, c.user, c.digits, c.year,
                    c.calledAt,
                    c.user.isNull() ? nullOf<int>() : keys->keyOf(c.digits.toString()) }))
                return a.fail(rows.error(), a.phrase(K::FaseAggiuntaChiamate));
            // Empty records are stored, since a series is matched by position, but they are no
            // calls. A tail of 20 records with 3 empty ones gives added 20 and callsAdded 17, and
            // the day counts see 17.
            if (!c.user.isNull()) {
                ++result.callsAdded;
                counts.add(c.calledAt, c.user.toInt(), c.digits.toString());
            }
        }
        // The inserter may still hold rows for its next statement. They must be in before
        // finishDownload asks for the highest id.
        if (!rows.finish())
            return a.fail(rows.error(), a.phrase(K::FaseAggiuntaChiamate));
        if (QSqlError e; !counts.write(a.database(), device, a.m_dialect->rowsPerInsert, &e))
            return a.fail(e, a.phrase(K::FaseConteggio));
        result.added = count - known;
        return true;
    }

    // Completes the row recordDownload began. With 500 as the highest id before, a tail of 20 and
    // 5 records from another device's import meanwhile, the range may be 501 to 525: it is only a
    // bound, and readers of it also test download_id.
    bool finishDownload()
    {
        const std::optional<qint64> after = highestRecord();
        if (!after)
            return false;
        QSqlQuery q(a.database());
        // Its alerts are due until the rules have looked at its calls: an
        // import whose rules cannot run leaves them to the next opening.
        q.prepare(QStringLiteral("UPDATE downloads SET calls_added = ?, first_record_id = ?, "
                                 "last_record_id = ?, alerts_due = ? WHERE id = ?"));
        q.addBindValue(result.callsAdded);
        // Null when nothing was added, which tells removeBatchLocked that there are no records to
        // take out.
        q.addBindValue(result.added > 0 ? QVariant(highestBefore + 1) : nullOf<qint64>());
        q.addBindValue(result.added > 0 ? QVariant(*after) : nullOf<qint64>());
        q.addBindValue(result.callsAdded > 0 ? 1 : 0);
        q.addBindValue(result.downloadId);
        return a.exec(q, a.phrase(K::FaseRegistraAcq));
    }

    // A matched series with no tail is left as it is. In every other case the batch holds the
    // series from its first record to its last, so its count and digest describe the whole series,
    // even where stored rows were masked.
    bool updateSeries()
    {
        if (result.added == 0 && match)
            return true;
        QSqlQuery q(a.database());
        // A series that began empty gets its first record now.
        q.prepare(
            QStringLiteral("UPDATE series SET record_count = ?, digest = ?, first_record = ?, "
                           "last_year = ?, last_month = ? WHERE id = ?"));
        q.addBindValue(count);
        q.addBindValue(sha256(batch.records.constData(), batch.records.size()));
        q.addBindValue(count > 0 ? QVariant(first()) : nullOf<QByteArray>());
        // No month means that no record had a date yet. Nulls are stored then, so the next import
        // decodes by the year it is given instead of a guess from here.
        const bool dated = decoder.MesePrec() > 0;
        q.addBindValue(dated ? QVariant(int(anno)) : nullOf<int>());
        q.addBindValue(dated ? QVariant(int(decoder.MesePrec())) : nullOf<int>());
        q.addBindValue(seriesId);
        return a.exec(q, a.phrase(K::FaseAggiornaSerie));
    }
};

// The chain stops at the first step that fails, and its order matters: lock before reading, series
// before download, download before records, totals last. It works inside the write addRegister
// began and leaves it to addRegister to commit or undo it.
RegisterArchiveResult CallArchive::addRegisterLocked(const RegisterBatch &batch, int lockWaitMs)
{
    RegisterSteps steps(*this, batch);
    steps.result.complete = steps.takeDevice(lockWaitMs) && steps.readSeries()
        && steps.matchSeries() && steps.startSeries() && steps.recordDownload() && steps.addTail()
        && steps.finishDownload() && steps.updateSeries();
    return steps.result;
}

namespace {

// batchOf() reads these columns by number, so the two change together. The frames skipped and
// refused come as one sum.
const QString kBatchColumns = QStringLiteral(
    "SELECT b.id, d.name, b.kind, b.source, b.archived_at, b.records_received, b.records_added, "
    "b.calls_added, b.frames_skipped + b.frames_refused FROM downloads b JOIN devices d ON d.id "
    "= b.device_id");

// The query must stand on a row. A kind other than "import" counts as a download.
CallArchive::Batch batchOf(const QSqlQuery &q)
{
    CallArchive::Batch b;
    b.id = q.value(0).toLongLong();
    b.device = q.value(1).toString();
    b.import = q.value(2).toString() == QLatin1String("import");
    b.source = q.value(3).toString();
    b.archivedAt = QDateTime::fromString(q.value(4).toString(), Qt::ISODate);
    b.recordsReceived = q.value(5).toLongLong();
    b.recordsAdded = q.value(6).toLongLong();
    b.callsAdded = q.value(7).toLongLong();
    b.framesSkipped = q.value(8).toLongLong();
    return b;
}

} // namespace

std::optional<QList<CallArchive::Batch>> CallArchive::batches()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(kBatchColumns + QStringLiteral(" ORDER BY b.id")))
        return fail(q.lastError(), phrase(K::FaseElencoGruppi)), std::nullopt;
    QList<Batch> out;
    while (q.next())
        out << batchOf(q);
    return out;
}

// Gives no value both for an unknown id and for a database error. m_error tells them apart if it
// was cleared before, as removeBatch does.
std::optional<CallArchive::Batch> CallArchive::batch(qint64 id)
{
    QSqlQuery q(database());
    q.prepare(kBatchColumns + QStringLiteral(" WHERE b.id = ?"));
    q.addBindValue(id);
    if (!exec(q, phrase(K::FaseLetturaGruppo)) || !q.next())
        return std::nullopt;
    return batchOf(q);
}

bool CallArchive::removeBatch(qint64 id)
{
    m_error = {};
    if (!isOpen())
        return false;
    // Said in the access log in the same write: the batch goes with its line.
    const std::optional<Batch> gone = batch(id);
    // An id that was not found is no error yet: it goes on to removeBatchLocked, which refuses it
    // with a proper message.
    if (m_error.isError() || !begin())
        return false;
    AccessDetails details(AccessDetails::Kind::BatchRemoved);
    details.set(QLatin1String("batch"), id);
    if (gone)
        details.set(QLatin1String("import"), gone->import)
            .set(QLatin1String("device"), gone->device)
            .set(QLatin1String("calls"), gone->callsAdded);
    // The removal and its line in the access log share one write, so neither is ever stored
    // without the other.
    if (!removeBatchLocked(id) || !logAccess(AccessEntry::Action::BatchRemoved, details))
        return rollback(), false;
    return commit();
}

// Takes out a batch's alerts, records and day counts, then its own row, and works out the series
// again from the records left. Refuses an unknown batch, and one whose series a later batch went
// on with. Works inside the write of removeBatch, which commits it.
bool CallArchive::removeBatchLocked(qint64 id)
{
    const QString doing = phrase(K::FaseRimozioneGruppo).arg(id);
    qint64 device = 0, series = 0, added = 0;
    QVariant first, last;
    {
        QSqlQuery q(database());
        q.prepare(QStringLiteral("SELECT device_id, series_id, records_added, first_record_id, "
                                 "last_record_id FROM downloads WHERE id = ?"));
        q.addBindValue(id);
        if (!exec(q, doing))
            return false;
        if (!q.next())
            return fail(ArchiveError::Kind::Refused,
                phrase(K::MessArchNessunGruppo).arg(m_displayName).arg(id));
        device = q.value(0).toLongLong();
        series = q.value(1).toLongLong();
        added = q.value(2).toLongLong();
        first = q.value(3);
        last = q.value(4);
    }
    // The device's id is known only from the row just read. The lock comes before the test for
    // later batches, so that no import can add one between the test and the removal.
    if (!lockDevice(device, m_options.waitMs))
        return false;
    if (!m_dialect->lockKeysShared.isEmpty() && !run(m_dialect->lockKeysShared, doing))
        return false;
    {
        // Records are matched against their series in order: only its last
        // batch can leave it whole.
        QSqlQuery q(database());
        // Later downloads that added nothing do not stand in the way. If batch 7 added 100
        // records, batch 8 none and batch 9 another 20, removing 7 is refused naming 9, while 9
        // itself can go. With no such batch MIN gives a row holding null.
        q.prepare(QStringLiteral("SELECT MIN(id) FROM downloads WHERE series_id = ? AND id > ? "
                                 "AND records_added > 0"));
        q.addBindValue(series);
        q.addBindValue(id);
        if (!exec(q, doing) || !q.next())
            return false;
        if (!q.value(0).isNull())
            return fail(ArchiveError::Kind::Refused,
                phrase(K::MessArchGruppoSeguito).arg(id).arg(q.value(0).toLongLong()));
    }

    // A batch that only repeated known records has no range and nothing to count back; only its
    // own row goes.
    if (added > 0 && !first.isNull()) {
        QSqlError prefixesError;
        const std::optional<QStringList> prefixes
            = CallSummary::prefixes(database(), &prefixesError);
        if (!prefixes)
            return fail(prefixesError, doing);
        CallSummary::DayCounts counts(*prefixes);
        // The ids narrow the search, but the range may hold records of other devices' imports, so
        // the download id decides.
        const QString range
            = QStringLiteral(" FROM records WHERE id BETWEEN ? AND ? AND download_id = ?");
        // Values are bound by position: this must be called just where the marks of the range come
        // in the statement, for the alerts after their own two.
        const auto bindRange = [&](QSqlQuery &q) {
            q.addBindValue(first);
            q.addBindValue(last);
            q.addBindValue(id);
        };
        QSqlQuery q(database());
        q.setForwardOnly(true);
        // Read before the records are deleted, to count back exactly what addTail counted. Empty
        // records were not counted, hence the test on user_no.
        q.prepare(QStringLiteral("SELECT called_at, user_no, digits") + range
            + QStringLiteral(" AND user_no IS NOT NULL"));
        bindRange(q);
        if (!exec(q, doing))
            return false;
        while (q.next())
            counts.remove(q.value(0), q.value(1).toInt(), q.value(2).toString());
        // The alerts of its calls go with them, read by their numbers.
        QSqlQuery alerts(database());
        alerts.prepare(QStringLiteral("DELETE FROM alerts WHERE id BETWEEN ? AND ? AND record_id "
                                      "IN (SELECT id")
            + range + QLatin1Char(')'));
        // Alert ids are bounded by the ids of their records, which limits the rows looked at;
        // record_id then picks the right ones. This must run before the records go, since its
        // inner SELECT reads them.
        alerts.addBindValue(AlertKey::firstOf(first.toLongLong()));
        alerts.addBindValue(AlertKey::lastOf(last.toLongLong()));
        bindRange(alerts);
        if (!exec(alerts, doing))
            return false;
        QSqlQuery del(database());
        del.prepare(QStringLiteral("DELETE") + range);
        bindRange(del);
        if (!exec(del, doing))
            return false;
        if (QSqlError e; !counts.write(database(), device, m_dialect->rowsPerInsert, &e))
            return fail(e, doing);
        // Days whose calls are all gone are left at zero by the counts; their rows are removed so
        // that the table lists only days with calls.
        QSqlQuery empty(database());
        empty.prepare(QStringLiteral("DELETE FROM call_days WHERE device_id = ? AND calls <= 0"));
        empty.addBindValue(device);
        if (!exec(empty, doing))
            return false;
    }
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM downloads WHERE id = ?"));
    q.addBindValue(id);
    if (!exec(q, doing))
        return false;

    // The series as the records left in it make it.
    qint64 remaining = 0;
    // Taken from the stored rows, since the batches are no longer at hand. If retention masked
    // some of them the digest is of the masked bytes; a later batch then fails the digest test and
    // is matched record by record.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray firstRecord;
    QVariant lastYear = nullOf<int>(), lastMonth = nullOf<int>();
    {
        QSqlQuery r(database());
        r.setForwardOnly(true);
        r.prepare(QStringLiteral("SELECT raw, call_year FROM records WHERE device_id = ? AND "
                                 "series_id = ? ORDER BY id"));
        r.addBindValue(device);
        r.addBindValue(series);
        if (!exec(r, doing))
            return false;
        while (r.next()) {
            const QByteArray raw = r.value(0).toByteArray();
            // True for the first row only, and counts every row in passing.
            if (remaining++ == 0)
                firstRecord = raw;
            digest.addData(raw);
            // Each dated row overwrites the one before, so the last one stands, in place of what
            // the removed batch had left there. The month has no column and is decoded from the
            // fourth byte, which is why shorter records are passed over.
            if (!r.value(1).isNull() && raw.size() > 3) {
                lastYear = r.value(1);
                lastMonth = decodeMonth(quint8(raw.at(3)));
            }
        }
    }
    if (remaining == 0) {
        // Nothing is left of it: the downloads that only repeated it go too.
        for (const char *sql :
            { "DELETE FROM downloads WHERE series_id = ?", "DELETE FROM series WHERE id = ?" }) {
            // The downloads go before the series, since their rows refer to it.
            QSqlQuery d(database());
            d.prepare(QLatin1String(sql));
            d.addBindValue(series);
            if (!exec(d, doing))
                return false;
        }
        return true;
    }
    QSqlQuery u(database());
    u.prepare(QStringLiteral("UPDATE series SET record_count = ?, digest = ?, first_record = ?, "
                             "last_year = ?, last_month = ? WHERE id = ?"));
    u.addBindValue(remaining);
    u.addBindValue(digest.result());
    u.addBindValue(firstRecord);
    u.addBindValue(lastYear);
    u.addBindValue(lastMonth);
    u.addBindValue(series);
    return exec(u, doing);
}

// Deletes all the names and writes the list anew, so a shorter list leaves none of the old ones
// behind. entry_no is the place in the list, from 0. Needs a write already open.
bool CallArchive::replaceEntryNames(qint64 device, const QStringList &names)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM entry_names WHERE device_id = ?"));
    q.addBindValue(device);
    if (!exec(q, phrase(K::FaseScritturaNomi)))
        return false;
    q.prepare(
        QStringLiteral("INSERT INTO entry_names(device_id, entry_no, name) VALUES (?, ?, ?)"));
    for (int i = 0; i < names.size(); ++i) {
        q.bindValue(0, device);
        q.bindValue(1, i);
        q.bindValue(2, names.at(i));
        if (!exec(q, phrase(K::FaseScritturaNomi)))
            return false;
    }
    return true;
}

// Adds the device if the archive does not know it yet. An empty list just removes the names it
// had.
bool CallArchive::setEntryNames(const QString &device, const QStringList &names)
{
    m_error = {};
    if (!isOpen() || refuseDevice(device) || !begin())
        return false;
    const std::optional<qint64> dev = deviceId(device, true);
    if (!dev || !replaceEntryNames(*dev, names))
        return rollback(), false;
    return commit();
}

// The list is empty both when the device has no names and when reading failed; in the second case
// m_error is set.
QStringList CallArchive::entryNames(const QString &device)
{
    QStringList names;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT n.name FROM entry_names n JOIN devices d ON d.id = "
                             "n.device_id WHERE d.name = ? ORDER BY n.entry_no"));
    q.addBindValue(device);
    if (exec(q, phrase(K::FaseLetturaNomi)))
        while (q.next())
            names << q.value(0).toString();
    return names;
}

// Adds a new set and keeps the earlier ones, while the names are replaced by those of this set.
// Both are one write, so the names always belong to the latest set stored.
bool CallArchive::storeRightsSet(const QString &device, const QString &content, const QDateTime &at)
{
    m_error = {};
    if (!isOpen() || refuseDevice(device) || !begin())
        return false;
    const std::optional<qint64> dev = deviceId(device, true);
    if (!dev)
        return rollback(), false;
    QSqlQuery q(database());
    q.prepare(
        QStringLiteral("INSERT INTO rights_sets(device_id, stored_at, content) VALUES (?, ?, ?)"));
    q.addBindValue(*dev);
    q.addBindValue(isoNow(at));
    q.addBindValue(content);
    if (!exec(q, phrase(K::FaseScritturaDiritti)))
        return rollback(), false;
    // The names are the lines before the first list header.
    QStringList names;
    QStringList lines = content.split(QStringLiteral("\r\n"));
    // Text ending in CR LF splits into one empty piece too many: "a", "b" and "" for two lines.
    // Only that one is dropped; an empty name further up must stay, as names are told by their
    // place.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the CR LF of the last line
    for (const QString &line : lines) {
        if (RightsFile::isHeader(line))
            break;
        names << line;
    }
    if (!replaceEntryNames(*dev, names))
        return rollback(), false;
    return commit();
}

bool CallArchive::storeRightsSet(
    const QString &device, const RightsTables &tables, const QDateTime &at)
{
    // Each line ends in CR LF, the last one too, which is the form the other overload splits and
    // stores.
    const QStringList lines = RightsFile::linee(tables);
    return storeRightsSet(device, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), at);
}

// The latest is the one with the highest id, that is, stored last, whatever time it was stored
// under. No value means none stored or a database error.
std::optional<CallArchive::RightsSetRecord> CallArchive::lastRightsSet(const QString &device)
{
    QSqlQuery q(database());
    q.prepare(
        QStringLiteral("SELECT r.id, r.stored_at, r.content FROM rights_sets r JOIN devices d "
                       "ON d.id = r.device_id WHERE d.name = ? ORDER BY r.id DESC"));
    q.addBindValue(device);
    if (!exec(q, phrase(K::FaseLetturaDiritti)) || !q.next())
        return std::nullopt;
    RightsSetRecord r;
    r.id = q.value(0).toLongLong();
    r.device = device;
    r.storedAt = QDateTime::fromString(q.value(1).toString(), Qt::ISODate);
    r.content = q.value(2).toString();
    return r;
}

// ---- categories ---------------------------------------------------------------

namespace {

// Its presence in archive_flags says that the archive was given categories, even if the list is
// empty.
const QString kCategoriesFlag = QStringLiteral("categories");

} // namespace

std::optional<bool> CallArchive::categoriesKept()
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT 1 FROM archive_flags WHERE name = ?"));
    q.addBindValue(kCategoriesFlag);
    if (!exec(q, phrase(K::FaseLetturaCategorie)))
        return std::nullopt;
    return q.next();
}

// The kept flag tells an archive whose categories were all removed from one that was never given
// any, as neither has rows. Without it categories() would bring the defaults back after someone
// had emptied the list.
std::optional<CallArchive::CategoryTable> CallArchive::categoryTable()
{
    m_error = {};
    if (!isOpen())
        return std::nullopt;
    // The flag and the rules as one program left them.
    const ReadSnapshot snapshot(database());
    CategoryTable table;
    const std::optional<bool> kept = categoriesKept();
    if (!kept)
        return std::nullopt;
    table.kept = *kept;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT prefix, name FROM category_rules ORDER BY position")))
        return fail(q.lastError(), phrase(K::FaseLetturaCategorie)), std::nullopt;
    while (q.next())
        table.rules.append({ q.value(0).toString(), q.value(1).toString() });
    if (!storedColours(table.colours))
        return std::nullopt;
    return table;
}

bool CallArchive::storedColours(CallCategories::Colours &colours)
{
    // An archive of an earlier version, read as it is, has none yet.
    if (!database().tables().contains(QStringLiteral("category_colours")))
        return true;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT name, colour FROM category_colours")))
        return fail(q.lastError(), phrase(K::FaseLetturaCategorie)), false;
    while (q.next())
        colours.insert(q.value(0).toString(), quint32(q.value(1).toLongLong()));
    return true;
}

// Replaces the rules inside a write the caller has begun and commits or undoes. The lock comes
// first, because imports and viewers use the categories while they key calls.
bool CallArchive::storeCategoryRules(const QList<CategoryRule> &rules)
{
    const QString doing = phrase(K::FaseScritturaCategorie);
    // A viewer keying the calls by the categories finishes its step first.
    if (!m_dialect->lockKeys.isEmpty() && !run(m_dialect->lockKeys, doing))
        return false;
    if (!run(QStringLiteral("DELETE FROM category_rules"), doing))
        return false;
    QSqlQuery q(database());
    q.prepare(
        QStringLiteral("INSERT INTO category_rules(prefix, name, position) VALUES (?, ?, ?)"));
    QSet<QString> seen;
    int position = 0;
    for (const CategoryRule &rule : rules) {
        // Rules without a prefix or a name are passed over, and of two with the same prefix the
        // first wins. The position counts only what is stored: prefixes "0", "0" and "3" get
        // positions 0 and 1 for the first and the last.
        if (rule.prefix.isEmpty() || rule.category.isEmpty() || seen.contains(rule.prefix))
            continue;
        seen.insert(rule.prefix);
        q.bindValue(0, rule.prefix);
        q.bindValue(1, rule.category);
        q.bindValue(2, position++);
        if (!exec(q, doing))
            return false;
    }
    // A new category takes its colour with it; the others keep theirs, and
    // those of categories gone stay taken.
    CallCategories::Colours colours;
    if (!storedColours(colours))
        return false;
    const CallCategories::Colours given
        = CallCategories::withColours(colours, CallCategories(rules, QString()).storedNames());
    QSqlQuery c(database());
    c.prepare(QStringLiteral("INSERT INTO category_colours(name, colour) VALUES (?, ?)"));
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        // Colours already stored are not written again, so a category keeps its own however often
        // the rules change.
        if (colours.contains(it.key()))
            continue;
        c.bindValue(0, it.key());
        // A colour is an unsigned 32-bit number and can exceed the signed range: 4278190335 is
        // above 2147483647. It is passed as 64 bits and read back the same way in storedColours.
        c.bindValue(1, qint64(it.value()));
        if (!exec(c, doing))
            return false;
    }
    const std::optional<bool> kept = categoriesKept();
    if (!kept)
        return false;
    // The flag is set once, with the first rules, and stays from then on.
    if (*kept)
        return true;
    QSqlQuery flag(database());
    flag.prepare(QStringLiteral("INSERT INTO archive_flags(name) VALUES (?)"));
    flag.addBindValue(kCategoriesFlag);
    return exec(flag, doing);
}

// For a change a person asks for: it replaces the rules whether or not the archive had any, and
// notes it in the access log in the same write.
bool CallArchive::setCategoryRules(const QList<CategoryRule> &rules)
{
    m_error = {};
    if (!isOpen() || !begin())
        return false;
    if (!storeCategoryRules(rules)
        || !logAccess(AccessEntry::Action::CategoriesChanged,
            AccessDetails(AccessDetails::Kind::CategoriesStored)
                .set(QLatin1String("prefixes"), qint64(rules.size()))))
        return rollback(), false;
    return commit();
}

// Gives the rules only to an archive that has none, and returns those in force afterwards: these,
// or the ones another program stored first. The flag is read inside the write, so two programs
// can't both find it unset and overwrite each other. No value means an error or a read-only
// archive.
std::optional<QList<CategoryRule>> CallArchive::giveCategoryRules(const QList<CategoryRule> &rules)
{
    m_error = {};
    if (!isOpen() || m_readOnly || !begin())
        return std::nullopt;
    // Another PC may have given the archive its categories meanwhile.
    const std::optional<bool> kept = categoriesKept();
    if (!kept)
        return rollback(), std::nullopt;
    if (*kept) {
        // The write ends before categoryTable() takes a snapshot of its own on the same
        // connection.
        rollback();
        const std::optional<CategoryTable> theirs = categoryTable();
        return theirs ? std::optional(theirs->rules) : std::nullopt;
    }
    if (!storeCategoryRules(rules) || !commit())
        return rollback(), std::nullopt;
    return rules;
}

// Takes the archive's own categories if it has been given any, else those of the file if it can be
// read, else the built-in ones. It returns a set in every case, even when the archive can't be
// read; the first call on a writable archive without categories also stores them there.
CallCategories CallArchive::categories(const ExtraTexts &texts, const QString &importPath)
{
    const QString other = texts.text(ExtraTexts::Key::NomeCatAltro);
    const std::optional<CategoryTable> table = categoryTable();
    if (table && table->kept)
        return CallCategories(table->rules, other, &texts, table->colours);
    // Given to the archive by the built-in names of the default categories,
    // whatever the language of the file or of this program.
    const std::optional<QList<CategoryRule>> fromFile
        = importPath.isEmpty() ? std::nullopt : CallCategories::readFile(importPath);
    const QList<CategoryRule> rules = fromFile ? CallCategories::storedRules(*fromFile, texts)
                                               : CallCategories::defaultRules(ExtraTexts());
    // Nothing can be stored here, so the rules serve this caller only and the archive stays
    // without categories of its own.
    if (!table || m_readOnly)
        return CallCategories(rules, other, &texts);
    // What comes back may be another PC's rules, stored in the meantime, and those are then used
    // in place of ours.
    const std::optional<QList<CategoryRule>> given = giveCategoryRules(rules);
    return CallCategories(given ? *given : rules, other, &texts);
}

// The file is read whole before anything is written, so one that can't be read leaves the
// categories as they were. Its names are turned into the stored form, the reverse of what
// exportCategories does.
bool CallArchive::importCategories(const QString &path)
{
    m_error = {};
    QString why;
    const std::optional<QList<CategoryRule>> rules = CallCategories::readFile(path, &why);
    if (!rules)
        return fail(ArchiveError::Kind::Failed,
            phrase(K::MessCategorieNonLette).arg(QDir::toNativeSeparators(path), why));
    return setCategoryRules(CallCategories::storedRules(*rules, m_options.texts));
}

bool CallArchive::exportCategories(const QString &path)
{
    const std::optional<CategoryTable> table = categoryTable();
    if (!table)
        return false;
    QString why;
    if (CallCategories::save(path, CallCategories::shownRules(table->rules, m_options.texts), &why))
        return true;
    return fail(ArchiveError::Kind::Failed,
        phrase(K::MessCategorieNonScritte).arg(QDir::toNativeSeparators(path), why));
}

// An error gives an empty list with m_error set. Devices that have no calls, only names or a
// policy, are listed too.
QStringList CallArchive::devices()
{
    QStringList out;
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("SELECT name FROM devices ORDER BY name")))
        while (q.next())
            out << q.value(0).toString();
    else
        fail(q.lastError(), phrase(K::FaseElencoDispositivi));
    return out;
}

// Reads by number in the order of kCallColumns, so the two change together. A null year or time
// leaves the member as it is by default, so a call without a date is not mistaken for one with a
// date of zero.
ArchivedCall CallArchive::callOf(const QSqlQuery &q)
{
    ArchivedCall c;
    c.id = q.value(0).toLongLong();
    c.device = q.value(1).toString();
    c.user = q.value(2).toInt();
    c.digits = q.value(3).toString();
    if (!q.value(4).isNull())
        c.year = q.value(4).toInt();
    if (!q.value(5).isNull())
        c.calledAt = PackedCallTime(q.value(5).toLongLong()).toDateTime();
    c.raw = q.value(6).toByteArray();
    return c;
}

// Goes through the calls in the order they were archived, holding one at a time, so that a large
// archive need not fit in memory. A visitor that returns false ends the reading early, which still
// counts as success.
bool CallArchive::forEachCall(const std::function<bool(const ArchivedCall &)> &visit)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(
            QStringLiteral("SELECT ") + kCallColumns + QStringLiteral(" FROM calls ORDER BY id")))
        return fail(q.lastError(), phrase(K::FaseLetturaChiamate));
    while (q.next()) {
        const ArchivedCall c = callOf(q);
        if (!visit(c))
            return true;
    }
    // next() is false at the end and on a failure alike; only the query's error tells whether
    // every call was seen.
    return !q.lastError().isValid() || fail(q.lastError(), phrase(K::FaseLetturaChiamate));
}

qint64 CallArchive::callCount()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM calls")) || !q.next()) {
        fail(q.lastError(), phrase(K::FaseLetturaChiamate));
        // Not 0, which is the true count of an empty archive.
        return -1;
    }
    return q.value(0).toLongLong();
}

// The day retention reckons the age of calls from; an option can put another one in its place.
QDate CallArchive::today() const
{
    return m_options.today ? m_options.today() : QDate::currentDate();
}

namespace {

// A policy as the access log keeps it: no number, only months and digits.
AccessDetails policyDetails(const RetentionPolicy &policy)
{
    AccessDetails d(AccessDetails::Kind::PolicySet);
    if (!policy.device.isEmpty())
        d.set(QLatin1String("device"), policy.device);
    // A number of months that is not set leaves its entry out, so the log can tell it from a limit
    // of 0.
    if (policy.fullMonths)
        d.set(QLatin1String("whole"), *policy.fullMonths);
    if (policy.maskedMonths)
        d.set(QLatin1String("counts"), *policy.maskedMonths);
    return d.set(QLatin1String("digits"), policy.maskDigits);
}

} // namespace

std::optional<QList<RetentionPolicy>> CallArchive::retentionPolicies()
{
    m_error = {};
    QSqlError error;
    std::optional<QList<RetentionPolicy>> out = Retention::policies(database(), &error);
    if (!out)
        fail(error, phrase(K::FaseLetturaPolitica));
    return out;
}

// Everything is checked before the write begins. The old policy is deleted and the new one
// inserted in one write together with the log line, so a device has at most one and no change goes
// unlogged.
bool CallArchive::setRetentionPolicy(const RetentionPolicy &policy)
{
    m_error = {};
    if (refuse(policy.problem(m_options.texts), phrase(K::NomeArchPolitica)))
        return false;
    if (!policy.device.isEmpty() && refuseDevice(policy.device))
        return false;
    if (!isOpen() || !begin())
        return false;
    // Stays 0 for a policy without a device, the general one. A device named for the first time is
    // added here, so it can have a policy before its first import.
    qint64 device = 0;
    if (!policy.device.isEmpty()) {
        const std::optional<qint64> id = deviceId(policy.device, true);
        if (!id)
            return rollback(), false;
        device = *id;
    }
    const auto orNull = [](const std::optional<int> &months) {
        // Unset months are stored as NULL, which reads back as not set, and not as 0 months.
        return months ? QVariant(*months) : nullOf<int>();
    };
    QSqlQuery q(database());
    q.prepare(QStringLiteral("DELETE FROM retention_policy WHERE device_id = ?"));
    q.addBindValue(device);
    if (!exec(q, phrase(K::FaseScritturaPolitica)))
        return false;
    q.prepare(QStringLiteral("INSERT INTO retention_policy(device_id, full_months, masked_months, "
                             "mask_digits) VALUES (?, ?, ?, ?)"));
    q.addBindValue(device);
    q.addBindValue(orNull(policy.fullMonths));
    q.addBindValue(orNull(policy.maskedMonths));
    q.addBindValue(policy.maskDigits);
    if (!exec(q, phrase(K::FaseScritturaPolitica))
        || !logAccess(AccessEntry::Action::PolicyChanged, policyDetails(policy)))
        return rollback(), false;
    return commit();
}

// Removes the policy of one device, or the general one if the name is empty. For an unknown name
// the inner SELECT gives null, which equals no id: nothing is deleted, and the call still succeeds
// and is logged.
bool CallArchive::clearRetentionPolicy(const QString &device)
{
    m_error = {};
    if (!isOpen() || !begin())
        return false;
    QSqlQuery q(database());
    if (device.isEmpty()) {
        q.prepare(QStringLiteral("DELETE FROM retention_policy WHERE device_id = 0"));
    } else {
        q.prepare(QStringLiteral("DELETE FROM retention_policy WHERE device_id = (SELECT id FROM "
                                 "devices WHERE name = ?)"));
        q.addBindValue(device);
    }
    if (!exec(q, phrase(K::FaseScritturaPolitica))
        || !logAccess(AccessEntry::Action::PolicyChanged,
            device.isEmpty() ? AccessDetails(AccessDetails::Kind::PolicyCleared)
                             : AccessDetails(AccessDetails::Kind::PolicyCleared)
                                   .set(QLatin1String("device"), device)))
        return rollback(), false;
    return commit();
}

std::optional<RetentionOutcome> CallArchive::previewRetention(
    const QList<RetentionPolicy> &policies)
{
    m_error = {};
    QSqlError error;
    // The false makes it a trial that only reckons the outcome, and the policies given are used in
    // place of the stored ones, so a change can be judged before it is saved.
    std::optional<RetentionOutcome> out
        = Retention::run(database(), *m_dialect, today(), false, &error, {}, policies);
    if (!out)
        fail(error, phrase(K::FaseAnteprimaConservazione));
    return out;
}

std::optional<RetentionOutcome> CallArchive::applyRetention(bool apply, const RewriteSteps &steps)
{
    m_error = {};
    if (!isOpen()) {
        fail(ArchiveError::Kind::CannotOpen, phrase(K::MessArchNonAperto).arg(m_displayName));
        return std::nullopt;
    }
    QSqlError error;
    // On a read-only archive this is a trial even if apply is true: the outcome is reckoned but
    // nothing is changed.
    std::optional<RetentionOutcome> out
        = Retention::run(database(), *m_dialect, today(), apply && !m_readOnly, &error, steps);
    if (!out) {
        // As every write says it: a full disk, a lock, a read-only file.
        fail(error, phrase(K::FaseConservazione));
        return std::nullopt;
    }
    // Each step wrote its own line in the log.
    return out;
}

// Retention as a side effect of opening or importing: the outcome and its error text go into
// members of their own, and the caller's result does not change. An empty device means all of
// them. It runs with no write open, as its callers have committed by then, and fail() would end
// one.
void CallArchive::applyRetentionQuietly(const QString &device)
{
    if (m_readOnly || !m_options.applyRetention)
        return;
    QSqlError error;
    m_lastRetention
        = Retention::run(database(), *m_dialect, today(), true, &error, {}, std::nullopt, device);
    m_lastRetentionError.clear();
    if (!m_lastRetention) {
        // fail() is used only to build the message in the archive's words; the error that was
        // there before is then put back.
        const ArchiveError kept = m_error;
        fail(error, phrase(K::FaseConservazione));
        m_lastRetentionError = m_error.message;
        m_error = kept;
    }
}
