#include "viewer/archivepreparation.h"

#include "archive/archivedialect.h"
#include "archive/archiveschema.h"
#include "archive/callkeys.h"
#include "archive/callsummary.h"
#include "viewer/callview.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <mutex>

namespace {

bool stopped(const std::atomic_bool *stop)
{
    return stop && stop->load();
}

// Whether a usable index of this name exists; none on an error.
std::optional<bool> hasIndex(QSqlQuery &q, const ArchiveDialect &dialect, const QString &name)
{
    q.prepare(dialect.indexExists);
    q.addBindValue(name);
    if (!q.exec())
        return std::nullopt;
    return q.next();
}

// Makes an index unless it is there, outside any transaction.
bool makeIndex(QSqlQuery &q, const ArchiveDialect &dialect, const ArchiveIndex &index)
{
    const std::optional<bool> there = hasIndex(q, dialect, index.name);
    if (!there)
        return false;
    if (*there)
        return true;
    const QString dropBroken = index.dropBrokenStatement(dialect);
    if (!dropBroken.isEmpty() && !q.exec(dropBroken))
        return false;
    return q.exec(index.createOnlineStatement(dialect));
}

} // namespace

// What one pass takes in and gives back; the worker touches nothing else.
struct ArchivePreparation::Pass {
    QString location;
    CallArchive::Options options;
    CallCategories categories;
    std::optional<CategoryStore> store;
    std::optional<QList<CategoryRule>> stored; // the archive's rules after the store
    std::atomic_bool stop { false };
    bool ok = false;
    QString error;
    // The worker's connection on a server, while it is open (0: none).
    std::mutex sessionMutex;
    qint64 session = 0;
};

ArchivePreparation::ArchivePreparation(
    const QString &location, const CallArchive::Options &options, QObject *parent)
    : QObject(parent)
    , m_location(location)
    , m_options(options)
{
}

ArchivePreparation::~ArchivePreparation()
{
    m_next.reset();
    if (m_thread) {
        m_pass->stop = true;
        cancelStatement();
        m_thread->wait();
        delete m_thread;
    }
}

bool ArchivePreparation::isPrepared(
    QSqlDatabase db, const ArchiveDialect &dialect, const CallCategories &categories)
{
    if (!CallSummary::keptBy(db, categoryPrefixes(categories))
        || !CallKeys::current(db, categories))
        return false;
    QSqlQuery q(db);
    const QList<ArchiveIndex> indexes
        = ArchiveSchema::viewIndexes() + ArchiveSchema::optionalViewIndexes(dialect);
    for (const ArchiveIndex &index : indexes)
        if (hasIndex(q, dialect, index.name) != true)
            return false;
    return true;
}

bool ArchivePreparation::run(QSqlDatabase db, const ArchiveDialect &dialect,
    const CallCategories &categories, const std::atomic_bool *stop, QString *error)
{
    if (!CallSummary::keepBy(db, dialect, categoryPrefixes(categories), error))
        return false;
    if (stopped(stop))
        return true;
    // The calls keyed before the indexes are made: an index over the keys
    // would be rewritten row by row as they are filled.
    if (!CallKeys::keep(db, dialect, categories, error))
        return false;
    return makeIndexes(db, dialect, stop, error);
}

bool ArchivePreparation::makeIndexes(
    QSqlDatabase db, const ArchiveDialect &dialect, const std::atomic_bool *stop, QString *error)
{
    QSqlQuery q(db);
    // One at a time, so a pass asked to stop ends after the index it makes.
    for (const ArchiveIndex &index : ArchiveSchema::viewIndexes()) {
        if (stopped(stop))
            return true;
        if (!makeIndex(q, dialect, index)) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    // The server may lack what these need: the viewer does without.
    for (const QString &statement : ArchiveSchema::optionalViewSetup(dialect))
        if (stopped(stop) || !q.exec(statement))
            return true;
    for (const ArchiveIndex &index : ArchiveSchema::optionalViewIndexes(dialect))
        if (stopped(stop) || !makeIndex(q, dialect, index))
            return true;
    return true;
}

void ArchivePreparation::prepare(
    const CallCategories &categories, std::optional<CategoryStore> store)
{
    const Request request { categories, std::move(store) };
    if (m_thread) {
        m_next = request;
        m_pass->stop = true; // its work is done again by the next pass
        return;
    }
    start(request);
}

void ArchivePreparation::start(const Request &request)
{
    auto pass = std::make_shared<Pass>();
    pass->location = m_location;
    pass->options = m_options;
    pass->categories = request.categories;
    pass->store = request.store;
    m_pass = pass;
    // The connection is opened, used and closed on the worker thread alone.
    m_thread = QThread::create([pass] {
        CallArchive archive(pass->options);
        if (!archive.open(pass->location)) {
            pass->error = archive.lastError().message;
            return;
        }
        if (!archive.dialect().sessionId.isEmpty()) {
            QSqlQuery q(archive.database());
            if (q.exec(archive.dialect().sessionId) && q.next()) {
                const std::lock_guard<std::mutex> hold(pass->sessionMutex);
                pass->session = q.value(0).toLongLong();
            }
        }
        // Stored here rather than on the window's connection, which would
        // wait for another program's write lock.
        if (pass->store) {
            if (pass->store->replace) {
                if (archive.setCategoryRules(pass->store->rules))
                    pass->stored = pass->store->rules;
            } else {
                pass->stored = archive.giveCategoryRules(pass->store->rules);
            }
            if (!pass->stored) {
                pass->error = archive.lastError().message;
                return;
            }
            if (!pass->store->replace && *pass->stored != pass->store->rules)
                pass->categories
                    = CallCategories(*pass->stored, pass->categories.names().constLast());
        }
        pass->ok = run(
            archive.database(), archive.dialect(), pass->categories, &pass->stop, &pass->error);
        // Held while a cancel is on its way: the number is never reused by
        // another program's connection before it arrives.
        const std::lock_guard<std::mutex> hold(pass->sessionMutex);
        pass->session = 0;
    });
    // Queued: the thread's finished comes from the worker thread.
    connect(
        m_thread, &QThread::finished, this, &ArchivePreparation::passEnded, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

void ArchivePreparation::cancelStatement()
{
    const std::lock_guard<std::mutex> hold(m_pass->sessionMutex);
    if (m_pass->session == 0)
        return;
    CallArchive other(m_options);
    if (!other.open(m_location))
        return;
    QSqlQuery q(other.database());
    q.prepare(other.dialect().cancelSession);
    q.addBindValue(m_pass->session);
    q.exec();
}

void ArchivePreparation::passEnded()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<Pass> pass = std::move(m_pass);
    if (m_next) {
        const Request next = *m_next;
        m_next.reset();
        start(next);
        return;
    }
    if (pass->store) {
        if (pass->stored)
            emit categoriesStored(*pass->stored);
        else
            emit categoriesRefused(pass->error);
    }
    emit finished(pass->ok, pass->error);
}
