#pragma once

#include "archive/accesslog.h"
#include "archive/archivedcall.h"
#include "archive/archivedialect.h"
#include "archive/archiveerror.h"
#include "archive/archivetransaction.h"
#include "archive/callcategories.h"
#include "archive/registerbatch.h"
#include "archive/retention.h"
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
// one connection; use it from the thread that opened it.
//
// Writes are one transaction each: a batch is in the archive whole or not at
// all, whatever happens to the program or the disk meanwhile.
class CallArchive {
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
    bool isReadOnly() const { return m_readOnly; }

    // The archive as messages name it (the file's full path).
    QString displayName() const { return m_displayName; }
    const ArchiveError &lastError() const { return m_error; }
    const ArchiveDialect &dialect() const { return *m_dialect; }
    // The connection, for a view's query model; read through it, write through
    // the methods below.
    QSqlDatabase database() const;

    // ---- the register -----------------------------------------------------
    // Adds the records of a download or a dump. The leading records that repeat
    // what the device sent before (the same raw records, in order, from the same
    // device) are recognised and skipped; only the new tail is added. Records
    // that start a new series take their years from batch.year; a tail takes
    // them from the last archived call it follows.
    RegisterArchiveResult addRegister(const RegisterBatch &batch);

    // ---- batches ------------------------------------------------------------
    // Every download and import the archive took, as the operator may list and
    // take out again a mistaken one.
    struct Batch {
        qint64 id = 0;
        QString device;
        bool import = false; // an import of a dump (else a download)
        QString source; // the dump file of an import
        QDateTime archivedAt; // UTC
        qint64 recordsReceived = 0;
        qint64 recordsAdded = 0;
        qint64 callsAdded = 0;
        qint64 framesSkipped = 0; // a dump's frames refused (check byte, impossible user)
    };
    // Oldest first; nothing on a database error.
    std::optional<QList<Batch>> batches();
    std::optional<Batch> batch(qint64 id);
    // Takes a batch out again: its records, their calls and the counts of
    // those, in one transaction. Refused (Kind::Refused) while a later batch
    // continues the same records of the device: that one goes first.
    bool removeBatch(qint64 id);

    // ---- rights -------------------------------------------------------------
    struct RightsSetRecord {
        qint64 id = 0;
        QString device;
        QDateTime storedAt; // UTC
        QString content; // the rights file text, lines ended by CR LF
    };
    // Keeps an uploaded set (the text of its rights file) and its entry names.
    bool storeRightsSet(const QString &device, const QString &content,
        const QDateTime &at = QDateTime::currentDateTimeUtc());
    bool storeRightsSet(const QString &device, const RightsTables &tables,
        const QDateTime &at = QDateTime::currentDateTimeUtc());
    std::optional<RightsSetRecord> lastRightsSet(const QString &device);
    // The entry names of the set last uploaded or loaded for a device (entry 0
    // first), for showing names beside user numbers.
    bool setEntryNames(const QString &device, const QStringList &names);
    QStringList entryNames(const QString &device);

    // ---- devices ----------------------------------------------------------------
    // Notes that the device's clock was set (the device taken in if new).
    bool noteClockSet(const QString &device, const QDateTime &at = QDateTime::currentDateTimeUtc());
    // What the archive knows of a device's last actions, for the list of
    // devices. Times are UTC and invalid where there was none.
    struct DeviceActivity {
        bool known = false; // the archive holds the device
        QDateTime lastDownload; // of the register (imports of dumps are not downloads)
        qint64 lastDownloadRecords = 0;
        qint64 lastDownloadCalls = 0; // the calls it added
        QDateTime lastUpload; // of rights
        QDateTime lastClock;
        qint64 recentCalls = 0; // calls made in the 30 days up to today
    };
    static constexpr int RecentDays = 30;
    // Nothing on a database error; an archive of a version that did not yet
    // note clock settings gives no clock time.
    std::optional<DeviceActivity> deviceActivity(const QString &device, const QDate &today);

    // ---- categories -----------------------------------------------------------
    // The category rules every PC reads and the window edits, in the
    // operator's order; kept is false while the archive has never been given
    // any. Nothing on a database error (an archive of a version without them).
    struct CategoryTable {
        bool kept = false;
        QList<CategoryRule> rules;
        // By stored name; none in an archive of an earlier version read as it is.
        CallCategories::Colours colours;
    };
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

    // ---- the access log (see AccessLog) -----------------------------------------
    // Adds a line in a write of its own; refused by an archive open for
    // reading only.
    bool appendAccess(const AccessEntry &entry);
    // The lines logged within the period (UTC, both ends inclusive), oldest first.
    std::optional<QList<AccessEntry>> accessLines(
        const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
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
    static ArchivedCall callOf(const QSqlQuery &row);

private:
    QString phrase(ExtraTexts::Key key) const { return m_options.texts.text(key); }
    bool fail(const QSqlError &error, const QString &doing);
    bool fail(ArchiveError::Kind kind, const QString &text);
    bool exec(QSqlQuery &q, const QString &doing);
    bool run(const QString &sql, const QString &doing);
    bool upgradeSchema();
    bool begin();
    void rollback();
    bool commit();
    std::optional<qint64> deviceId(const QString &device, bool create);
    bool replaceEntryNames(qint64 device, const QStringList &names);
    bool storeCategoryRules(const QList<CategoryRule> &rules);
    // The colours the archive gave its categories, added to colours.
    bool storedColours(CallCategories::Colours &colours);
    std::optional<bool> categoriesKept();
    struct RegisterSteps;
    RegisterArchiveResult addRegisterLocked(const RegisterBatch &batch, int lockWaitMs);
    bool lockDevice(qint64 device, int lockWaitMs);
    bool removeBatchLocked(qint64 id);
    // Adds a line within the write that is open (the change it tells of).
    bool logAccess(const AccessEntry &entry);
    bool logAccess(AccessEntry::Action action, const AccessDetails &details);
    // Before anything is written: true (and lastError) when the archive
    // cannot take the name, or the path of a dump.
    bool refuse(const std::optional<QString> &why, const QString &what);
    bool refuseDevice(const QString &device);
    bool refuseSource(const QString &path);
    QDate today() const;
    // Retention as the options ask for it, after an opening (every device) or
    // an import (device's alone).
    void applyRetentionQuietly(const QString &device = QString());
    void raiseDueAlertsQuietly();
    // Where the access log takes note of a retention run that changed the
    // archive, and of a change of policy (nothing yet).

    Options m_options;
    const ArchiveDialect *m_dialect;
    QString m_connection;
    QString m_displayName;
    ArchiveError m_error;
    std::optional<ArchiveTransaction> m_write; // the write of ours that is open
    bool m_readOnly = false; // this opening reads only
    std::optional<RetentionOutcome> m_lastRetention;
    QString m_lastRetentionError;
};
