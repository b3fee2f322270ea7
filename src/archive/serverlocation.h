#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A PostgreSQL server location as the operator writes it, read by the rules
// of the client library (libpq) itself, so it reaches the server meaning what
// it means to psql: a connection URI "postgresql://[user[:password]@][host]
// [:port][,host[:port]...][/dbname][?keyword=value&...]" with its percent
// escapes, or a keyword string such as "service=NAME".
struct ServerLocation {
    using Parameter = QPair<QString, QString>; // libpq keyword, value

    // What the location says, in order; a later keyword overrides an earlier
    // one, as in libpq.
    QList<Parameter> parameters;
    // Why the location cannot be used as it is written; empty when it can.
    QString error;
    // The location as messages show it: without its password or options.
    QString shown;

    static bool isServer(const QString &location);
    static ServerLocation parse(const QString &location);

    bool hasPassword() const;
    // The last value of a keyword; empty when not given.
    QString value(const QString &keyword) const;
    // The keywords the Qt driver takes one by one (host, dbname, user, password).
    static QStringList quotedByDriver();
    // The parameters but those named, as a libpq keyword string with every
    // value quoted ("keyword='value'", \ and ' escaped).
    QString keywordString(const QStringList &leaveOut = {}) const;
};
