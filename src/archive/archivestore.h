#pragma once

#include "archive/accesslog.h"
#include "archive/archiveconnection.h"
#include "lang/extratexts.h"

#include <QSqlQuery>
#include <QString>
#include <optional>

// What every store of the archive does the same way: statements on its
// connection, the write it takes, and failures put into the operator's words
// (the connection's error, which the archive's lastError() shows). A store
// keeps nothing of its own: one may be made for a single call.
class ArchiveStore {
public:
    ArchiveStore(ArchiveConnection &connection, const ExtraTexts &texts)
        : m_c(connection)
        , m_texts(&texts)
    {
    }

    const ArchiveError &lastError() const { return m_c.lastError(); }

protected:
    QString phrase(ExtraTexts::Key key) const { return m_texts->text(key); }
    const ExtraTexts &texts() const { return *m_texts; }
    QSqlDatabase database() const { return m_c.database(); }
    ArchiveError &error() { return m_c.error(); }
    QString name() const { return m_c.displayName(); }

    // The connection's failure, in words: what it was doing.
    bool said(const QString &doing);
    bool exec(QSqlQuery &q, const QString &doing);
    bool exec(const SqlPart &statement, const QString &doing);
    std::optional<QSqlQuery> query(const SqlPart &statement, const QString &doing);
    bool run(const QString &sql, const QString &doing);
    bool begin();
    void rollback() { m_c.rollback(); }
    bool commit();
    bool fail(const QSqlError &error, const QString &doing);
    bool fail(ArchiveError::Kind kind, const QString &text);
    // Not open: said so, false.
    bool needOpen();

    // Before anything is written: true (and lastError) when the archive
    // cannot take the value (a name, the path of a dump).
    bool refuse(const std::optional<QString> &why, const QString &what);
    bool refuseDevice(const QString &device);
    bool refuseSource(const QString &path);

    // The device's row (taken in when create and new; 0 when unknown).
    std::optional<qint64> deviceId(const QString &device, bool create);
    bool lockDevice(qint64 device, int lockWaitMs);
    // Adds a line to the access log within the write that is open (the
    // change it tells of).
    bool logAccess(const AccessEntry &entry);
    bool logAccess(AccessEntry::Action action, const AccessDetails &details);

    ArchiveConnection &m_c;

private:
    const ExtraTexts *m_texts;
};
