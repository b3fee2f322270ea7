#pragma once

#include "archive/accesslog.h"
#include "archive/archivedcall.h"
#include "archive/archivedialect.h"
#include "archive/archiveerror.h"
#include "archive/archivestore.h"
#include "archive/batchstore.h"
#include "archive/callcategories.h"
#include "archive/callreader.h"
#include "archive/categorystore.h"
#include "archive/devicestore.h"
#include "archive/entrynames.h"
#include "archive/registerbatch.h"
#include "archive/retention.h"
#include "archive/retentionstore.h"
#include "archive/rightsstore.h"
#include "lang/extratexts.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

class RightsTables;

// The call archive: every call the device ever sent, each once, every rights set
// uploaded to it, in a database that no download can damage. One object holds
// one connection (ArchiveConnection); use it from the thread that opened it.
//
// It opens the connection and brings the schema up to date (SchemaUpgrader),
// imports registers with their series matching, and gives the rest to the
// stores of each group of tables (BatchStore, RightsStore, CategoryStore,
// RetentionStore, DeviceStore, CallReader); the parts beside them (CallAlerts,
// AccessLog, ArchiveRoles) take its session.
//
// Writes are one transaction each: a batch is in the archive whole or not at
// all, whatever happens to the program or the disk meanwhile.
class PerCallAlerts;

class CallArchive : private ArchiveStore {
public:
    struct Options {
        // How long a write waits for another program that is writing (ms).
        int waitMs = 10000;
        // Opens for reading only (an export); nothing is created or upgraded.
        bool readOnly = false;
        // A SQLite file that cannot be written here (a read-only disk, a folder
        // the user may not write) is opened for reading only, not refused
        // (the window); isReadOnly() then says so.
        bool readOnlyIfUnwritable = false;
        // Whether a file or folder may be written; unset: as the system says.
        // Tests stand in for a read-only disk with it (root may write any
        // folder whatever its permissions).
        std::function<bool(const QString &path)> canWrite;
        // How long an import or a download waits, beyond waitMs, for another
        // program's import of the same device (on SQLite: any write) or its
        // sending of kept-back records, before it gives up (ms). A window
        // cannot wait so long without freezing; a command line can.
        int turnWaitMs = 0;
        // Told every few seconds while such a wait goes on.
        std::function<void(const QString &)> waiting;
        // Whether an opening that may write, and every import, applies the
        // retention policy (vocardctl's policy and retention commands show
        // what is there first); an opening then also raises the alerts an
        // earlier import could not.
        bool applyRetention = true;
        // Today, for the retention policy; unset: the computer's date.
        std::function<QDate()> today;
        // The texts of its messages, in the operator's language.
        ExtraTexts texts;
    };

    static QString fileName() { return QStringLiteral("VocardArchive.sqlite"); }
    // The embedded archive in the folder where the program keeps its settings.
    static QString defaultLocation(const QString &settingsFolder);
    // The name a device gets when the operator has not named it.
    static QString defaultDevice() { return QStringLiteral("Vocard"); }
    // An import of at least so many records brings the server's statistics
    // of the tables up to date at once (see addRegister).
    static constexpr qint64 LargeImport = 50000;

    CallArchive();
    explicit CallArchive(const Options &options);
    ~CallArchive();

    // The texts of its messages from now on.
    void setTexts(const ExtraTexts &texts) { m_options.texts = texts; }
    const ExtraTexts &texts() const { return m_options.texts; }
    CallArchive(const CallArchive &) = delete;
    CallArchive &operator=(const CallArchive &) = delete;

    // Opens (creating a new SQLite file) and brings the schema up to date. A
    // location is a file path, "postgresql://host/db?..." or "service=NAME".
    bool open(const QString &location);
    void close();
    bool isOpen() const;

    // Open for reading only: asked for, or the file could not be written.
    bool isReadOnly() const { return m_connection.isReadOnly(); }

    // The archive as messages name it (the file's full path).
    QString displayName() const { return m_connection.displayName(); }
    const ArchiveError &lastError() const { return m_connection.lastError(); }
    const ArchiveDialect &dialect() const { return m_connection.dialect(); }
    ArchiveConnection &connection() { return m_connection; }
    // The connection and the texts, for the parts that take a session.
    ArchiveSession session() { return { m_connection, m_options.texts }; }
    operator ArchiveSession() { return session(); }
    // Opens the archive at location for one line of the access log (a device
    // action of a program that keeps no archive open); an error that is not
    // isError() means written. The error is told in the language of the texts.
    static ArchiveError logOnce(const QString &location, AccessEntry::Action action,
        const AccessDetails &details, const ExtraTexts &texts = ExtraTexts());
    // The connection, for a view's query model; read through it, write through
    // the methods below.
    QSqlDatabase database() const;

    // ---- the register -----------------------------------------------------
    // Adds the records of a download or a dump. The leading records that repeat
    // what the device sent before (the same raw records, in order, from the same
    // device) are recognised and skipped; only the new tail is added. The calls
    // keep the dates of batch.decoded; a batch without them is dated by the
    // same rule (DecodedBatch), from batch.year or the series it continues.
    RegisterArchiveResult addRegister(const RegisterBatch &batch);
    // Where the series these records of the device continue left off, for a
    // download to date its calls before it writes them (nothing inside: they
    // start afresh); nothing at all when the archive cannot be read.
    std::optional<std::optional<SeriesEnd>> seriesEndOf(
        const QString &device, const QByteArray &records);

    // ---- batches ------------------------------------------------------------
    // Every download and import the archive took, as the operator may list and
    // take out again a mistaken one.
    using Batch = ArchiveBatch;
    // Oldest first; nothing on a database error.
    std::optional<QList<Batch>> batches();
    std::optional<Batch> batch(qint64 id);
    // Takes a batch out again: its records, their calls and the counts of
    // those, in one transaction. Refused (Kind::Refused) while a later batch
    // continues the same records of the device: that one goes first.
    bool removeBatch(qint64 id);

    // ---- rights -------------------------------------------------------------
    using RightsSetRecord = RightsStore::RightsSetRecord;
    // Keeps an uploaded set (the text of its rights file) and its entry names.
    bool storeRightsSet(const QString &device, const QString &content,
        const QDateTime &at = QDateTime::currentDateTimeUtc());
    bool storeRightsSet(const QString &device, const RightsTables &tables,
        const QDateTime &at = QDateTime::currentDateTimeUtc());
    std::optional<RightsSetRecord> lastRightsSet(const QString &device);
    // The entry names of a set uploaded or loaded for a device (entry 0
    // first), as of a day: a name that differs from the one the entry holds
    // holds from that day, the first an entry is given from the beginning.
    bool setEntryNames(
        const QString &device, const QStringList &names, const QDate &day = QDate::currentDate());
    // The name each entry holds now (entry 0 first).
    QStringList entryNames(const QString &device);
    // Every name of a device (all devices: empty) with its day, in the order
    // of device, entry and day.
    std::optional<QList<EntryName>> entryNameHistory(const QString &device = {});
    // In place of the names of the device (of every device: empty); a name of
    // a device the archive does not hold is refused, changing nothing.
    bool setEntryNameHistory(const QList<EntryName> &names, const QString &device = {});

    // ---- devices ----------------------------------------------------------------
    // Notes that the device's clock was set (the device taken in if new).
    bool noteClockSet(const QString &device, const QDateTime &at = QDateTime::currentDateTimeUtc());
    // What the archive knows of a device's last actions, for the list of
    // devices. Times are UTC and invalid where there was none.
    using DeviceActivity = DeviceStore::DeviceActivity;
    static constexpr int RecentDays = DeviceStore::RecentDays;
    // Nothing on a database error; an archive of a version that did not yet
    // note clock settings gives no clock time.
    std::optional<DeviceActivity> deviceActivity(const QString &device, const QDate &today);

    // ---- categories -----------------------------------------------------------
    // The category rules every PC reads and the window edits, in the
    // operator's order; kept is false while the archive has never been given
    // any. Nothing on a database error (an archive of a version without them).
    using CategoryTable = CategoryStore::CategoryTable;
    std::optional<CategoryTable> categoryTable();
    // Replaces the rules (the first for a prefix counts).
    bool setCategoryRules(const QList<CategoryRule> &rules);
    // Gives an archive never given any these rules; one that has some keeps
    // them. The archive's rules after it; nothing on a database error.
    std::optional<QList<CategoryRule>> giveCategoryRules(const QList<CategoryRule> &rules);
    // The categories to use: the archive's. An archive never given any takes
    // the rules of the file at importPath once (the defaults where there is no
    // such file); one that cannot be written is left as it is and the file or
    // the defaults are used as they are.
    CallCategories categories(const ExtraTexts &texts, const QString &importPath);
    // The rules from a file (CallCategories::parse), and to one; the default
    // categories named in the language of the options' texts.
    bool importCategories(const QString &path);
    bool exportCategories(const QString &path);

    // ---- retention ------------------------------------------------------------
    // The policies stored, the whole archive's first; none on a database error.
    std::optional<QList<RetentionPolicy>> retentionPolicies();
    // Stores a policy (for a device: its own, the device taken in if new);
    // refused (Kind::Refused) when RetentionPolicy::problem() has one.
    bool setRetentionPolicy(const RetentionPolicy &policy);
    // Takes a device's own policy away ("" : the whole archive's).
    bool clearRetentionPolicy(const QString &device);
    // Applies the policies as of today (apply false: only says what would
    // change), in steps (see Retention::run). None on a database error.
    std::optional<RetentionOutcome> applyRetention(bool apply, const RewriteSteps &steps = {});
    // What these policies, were they stored in place of the archive's, would
    // change now; nothing is changed.
    std::optional<RetentionOutcome> previewRetention(const QList<RetentionPolicy> &policies);
    // What the last retention run applied at opening or at an import did
    // (none while there was none or it failed; then lastRetentionError).
    const std::optional<RetentionOutcome> &lastRetention() const { return m_lastRetention; }
    QString lastRetentionError() const { return m_lastRetentionError; }

    // ---- reading ------------------------------------------------------------
    QStringList devices();
    // Number of calls (empty records are no calls); -1 on error. The viewer
    // reads them by a filter.
    qint64 callCount();
    // Every call, oldest archived first; the visitor returns false to stop.
    // False on a database error.
    bool forEachCall(const std::function<bool(const ArchivedCall &)> &visit);
    // The call of a row read with the columns id, device name, user_no,
    // digits, call_year, called_at, raw.
    static ArchivedCall callOf(const QSqlQuery &row) { return CallReader::callOf(row); }

private:
    BatchStore batchStore() { return { m_connection, m_options.texts }; }
    RightsStore rightsStore() { return { m_connection, m_options.texts }; }
    CategoryStore categoryStore() { return { m_connection, m_options.texts }; }
    RetentionStore retentionStore() { return { m_connection, m_options.texts, today() }; }
    DeviceStore deviceStore() { return { m_connection, m_options.texts }; }
    CallReader callReader() { return { m_connection, m_options.texts }; }
    struct RegisterSteps;
    RegisterArchiveResult addRegisterLocked(
        const RegisterBatch &batch, int lockWaitMs, std::unique_ptr<PerCallAlerts> &decided);
    QDate today() const;
    // Retention as the options ask for it, after an opening (every device) or
    // an import (device's alone).
    void applyRetentionQuietly(const QString &device = QString());
    void raiseDueAlertsQuietly();

    Options m_options;
    ArchiveConnection m_connection;
    // What the register import reads (the connection's, as it was opened).
    ArchiveError &m_error;
    const ArchiveDialect *m_dialect;
    QString m_displayName;
    std::optional<RetentionOutcome> m_lastRetention;
    QString m_lastRetentionError;
};
