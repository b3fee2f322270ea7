#pragma once

#include <QString>

// Why the archive could not do what was asked. The message always names the
// archive (its file, or the server's database) so the operator knows which one.
//
// The connection and the schema upgrader fill in only what went wrong (kind,
// cause, detail); the archive's stores put it into the operator's words
// (ArchiveMessages) before anyone shows it.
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
    // What was being done when it went wrong.
    enum class Cause {
        None,
        Statement, // a statement of a store (it says what it was doing)
        MissingFolder, // the folder of a SQLite file
        MissingFile, // a file to be read that is not there
        Unwritable, // a file or folder that cannot be written here
        NoDriver, // detail: the Qt driver missing
        BadLocation, // detail: what is wrong with the server's address
        Opening, // the connection or its session settings
        ReadingVersion,
        Upgrading, // version: the one being reached (0: the upgrade's own steps)
        NewerVersion, // version: the one found (0: not said)
        NotYetReadable, // a reader finds no archive it may read as it is
        Beginning, // a transaction could not start
        Saving, // a transaction could not commit
    };

    ArchiveError() = default;
    ArchiveError(Kind kind, QString message)
        : kind(kind)
        , message(std::move(message))
    {
    }

    Kind kind = Kind::None;
    QString message;
    Cause cause = Cause::None;
    QString detail; // the database's own words, or what the cause names
    int version = 0;

    bool isError() const { return kind != Kind::None; }
};
