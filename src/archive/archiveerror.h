#pragma once

#include <QString>

// Why the archive could not do what was asked. The message always names the
// archive (its file, or the server's database) so the operator knows which one.
struct ArchiveError {
    enum class Kind {
        None,
        CannotOpen, // missing folder, bad server address, refused login
        Locked, // another program holds the archive longer than the wait allows
        ReadOnly, // the file or the server refuses writes
        Corrupt, // not a database, or a damaged one
        Full, // no room left on the disk or the server
        TooNew, // written by a newer Vocard
        // The archive will never take these values as they are (a name too
        // long, a constraint): trying again later does not help.
        Refused,
        Failed, // anything else the database reports
    };

    Kind kind = Kind::None;
    QString message;

    bool isError() const { return kind != Kind::None; }
};
