#pragma once

#include "archive/callarchive.h"
#include "archive/callcategories.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

class QThread;
struct ArchiveDialect;

// What the viewer keeps in an archive to be fast: the counts per day by the
// category prefixes (CallSummary), every call keyed by its category (CallKeys)
// and the indexes its sorts read. On a large archive this takes seconds, so it
// runs on a thread of its own with a connection of its own, while the viewer
// shows what the archive offers meanwhile (the same rows and totals, slower).
//
// One pass at a time: a request while one runs is run once after it, with the
// newest categories, and the running pass stops at its next step. finished
// comes on the owner's thread when the last pass has ended. The destructor
// stops the work at its next step and waits for it; on a server it stops the
// running statement too. Each step is one transaction, or an index made anew
// next time, so the archive is left whole.
class ArchivePreparation : public QObject {
    Q_OBJECT
public:
    explicit ArchivePreparation(const QString &location, const CallArchive::Options &options = {},
        QObject *parent = nullptr);
    ~ArchivePreparation() override;

    // Whether the archive on db holds what the viewer of these categories keeps.
    static bool isPrepared(
        QSqlDatabase db, const ArchiveDialect &dialect, const CallCategories &categories);
    // The whole preparation on db's connection, on the calling thread; it ends
    // early (true) once *stop is set. False (and *error) when the database refuses.
    static bool run(QSqlDatabase db, const ArchiveDialect &dialect,
        const CallCategories &categories, const std::atomic_bool *stop = nullptr,
        QString *error = nullptr);

    // The indexes alone, each unless it is there; those the server refuses
    // from optionalViewIndexes are done without.
    static bool makeIndexes(QSqlDatabase db, const ArchiveDialect &dialect,
        const std::atomic_bool *stop = nullptr, QString *error = nullptr);

    // Rules the archive is to keep before its calls are keyed by them: the
    // window's edit (replace), or the file of a PC whose archive has none yet.
    struct CategoryStore {
        QList<CategoryRule> rules;
        bool replace = true;
    };

    // Prepares the archive for these categories (copied), storing store first;
    // a refused store leaves the archive unprepared.
    void prepare(const CallCategories &categories, std::optional<CategoryStore> store = {});
    bool isRunning() const { return m_thread != nullptr; }

signals:
    // ok false: the archive could not be prepared (read only, locked, refused);
    // the viewer works without, only slower.
    void finished(bool ok, const QString &error);
    // The outcome of the last pass's store, before finished: the rules the
    // archive keeps (another PC's where it had some), or why it refused.
    void categoriesStored(const QList<CategoryRule> &archiveRules);
    void categoriesRefused(const QString &error);

private:
    struct Pass;
    struct Request {
        CallCategories categories;
        std::optional<CategoryStore> store;
    };
    void start(const Request &request);
    void passEnded();
    void cancelStatement();

    QString m_location;
    CallArchive::Options m_options;
    QThread *m_thread = nullptr;
    std::shared_ptr<Pass> m_pass;
    std::optional<Request> m_next;
};
