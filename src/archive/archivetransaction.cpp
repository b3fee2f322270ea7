/*
 * Begins a transaction on construction and holds it until a commit, a rollback, the first failed
 * statement or the destructor ends it. m_open carries that state: once it is false, exec and
 * column no longer touch the database, and m_error keeps the failure that ended it.
 */
#include "archive/archivetransaction.h"

#include "archive/archivedialect.h"
#include "archive/sqlpart.h"

#include <QSqlQuery>

ArchiveTransaction::ArchiveTransaction(QSqlDatabase db, Mode mode)
    : m_db(db)
{
    if (!m_db.isOpen()) {
        m_error = QSqlError(
            QStringLiteral("the connection is not open"), {}, QSqlError::ConnectionError);
        return;
    }
    const ArchiveDialect &dialect = ArchiveDialect::of(m_db);
    QSqlQuery q(m_db);
    m_open = q.exec(mode == Mode::Write ? dialect.beginWrite : dialect.beginRead);
    if (!m_open)
        m_error = q.lastError();
}

ArchiveTransaction::~ArchiveTransaction()
{
    rollback();
}

void ArchiveTransaction::rollback()
{
    if (!m_open)
        return;
    // Once this is cleared, a later call, the destructor's included, sends no second ROLLBACK.
    m_open = false;
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

void ArchiveTransaction::fail(const QSqlError &error)
{
    m_error = error;
    // PostgreSQL refuses every statement of a failed transaction, even the
    // freeing of the prepared ones still in scope.
    rollback();
}

bool ArchiveTransaction::exec(const QString &sql, const QVariantList &binds)
{
    if (!m_open)
        return false;
    QSqlQuery q(m_db);
    if (!SqlPart { sql, binds }.run(q)) {
        fail(q.lastError());
        return false;
    }
    return true;
}

std::optional<QVariantList> ArchiveTransaction::column(
    const QString &sql, const QVariantList &binds)
{
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const bool done = SqlPart { sql, binds }.run(q);
    QVariantList out;
    while (done && q.next())
        out << q.value(0);
    // next() returns false at the end of the rows and on a read error alike, so the error is
    // checked before a list that may be cut short is returned.
    if (!done || q.lastError().isValid()) {
        fail(q.lastError());
        return std::nullopt;
    }
    return out;
}

bool ArchiveTransaction::commit()
{
    // Goes through exec, so a COMMIT that fails is rolled back and its error kept.
    if (!exec(QStringLiteral("COMMIT")))
        return false;
    m_open = false;
    return true;
}
