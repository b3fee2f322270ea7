#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <optional>

// The one way the archive runs a transaction, on a connection outside any
// transaction (as the archive leaves its connections between its own).
//
// Write: rolled back unless committed. On SQLite it takes the write lock at
// once, so two importers never both read a series and then collide.
// ReadSnapshot: several reads that must agree (a report's totals and its
// calls, a CSV and its count) see one state of the archive, whatever another
// program imports meanwhile; where it cannot begin, the reads go on one by one.
//
// The first statement that fails ends it: the rest do nothing and error()
// says why.
class ArchiveTransaction {
public:
    enum class Mode { Write, ReadSnapshot };

    explicit ArchiveTransaction(QSqlDatabase db, Mode mode = Mode::Write);
    ~ArchiveTransaction();
    ArchiveTransaction(const ArchiveTransaction &) = delete;
    ArchiveTransaction &operator=(const ArchiveTransaction &) = delete;

    bool ok() const { return m_open; }
    // Runs a statement with its bound values; false once anything failed.
    bool exec(const QString &sql, const QVariantList &binds = {});
    // The first column of the rows of a query.
    std::optional<QVariantList> column(const QString &sql, const QVariantList &binds = {});
    bool commit();
    // Ends it now, undoing what it wrote (a snapshot lets go of its state).
    void rollback();

    QString error() const { return m_error.text(); }
    const QSqlError &sqlError() const { return m_error; }
    // Puts error() in *error (when given) and returns false, to end a caller.
    bool failed(QString *error) const
    {
        if (error)
            *error = this->error();
        return false;
    }

private:
    void fail(const QSqlError &error);

    QSqlDatabase m_db;
    bool m_open = false;
    QSqlError m_error;
};

// A snapshot for the life of a scope, for readers that need nothing more.
class ReadSnapshot : public ArchiveTransaction {
public:
    explicit ReadSnapshot(QSqlDatabase db)
        : ArchiveTransaction(db, Mode::ReadSnapshot)
    {
    }
};
