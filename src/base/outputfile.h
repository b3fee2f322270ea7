#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

// Where every writer of the program puts what it writes. A regular file (or a
// new one) is written under another name beside it and put in its place only
// when complete, so a failure leaves what was there. A character device or a
// pipe named as the target is written in place, as a stream: renaming over it
// would destroy the node (run as root, "export /dev/null" would replace
// /dev/null). A folder, a socket or a disk (block device) is refused before
// anything is written. Symbolic links are followed: the file they point to is
// the one replaced.
class OutputFile {
public:
    enum class Target { New, Regular, Stream, Refused };

    // Writes under a hidden temporary name, removed unless committed.
    explicit OutputFile(const QString &path);
    // Writes a regular target under workingPath (a name the operator can see,
    // such as a download's "calls.partial.txt"), which commit() renames into
    // place and abandon() may keep.
    OutputFile(const QString &path, const QString &workingPath);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // What the path names now, links followed; *why says why a Refused one is.
    static Target targetOf(const QString &path, QString *why = nullptr);

    // Opens for writing (a pipe: waits for its reader). False with errorString().
    bool open();
    // The open device, for writers that take a QIODevice (the PDF writer).
    QIODevice &device();
    // Writes all bytes; false (and errorString()) when they could not be.
    bool write(const QByteArray &bytes);
    // Hands what was written so far to the system (a download's every record).
    bool flush();
    // Replaces what was written so far by bytes, whole or not at all, and goes
    // on writing after them (a working file only). A stream keeps what it
    // took: what went out cannot be taken back.
    bool rewrite(const QByteArray &bytes);
    // Puts the file in place (a stream: flushes and closes it). False with
    // errorString() when this or anything written before failed, also through
    // device(); a temporary file is then removed, a working file kept.
    bool commit();
    // Drops what was written: a temporary file is removed, a working file too
    // unless keepWorking. A stream keeps what it took.
    void abandon(bool keepWorking = false);

    QString path() const { return m_path; }
    bool isOpen() const;
    bool isStream() const { return m_target == Target::Stream; }
    // The last failure was the disk (or the device) being full.
    bool noRoom() const { return m_noRoom; }
    // Why the last step failed, for "The file X cannot be written (...)": the
    // system's reason, "no room left on FOLDER" for a full disk, or why the
    // target was refused.
    QString errorString() const { return m_error; }

private:
    // Renames from over to, unless to is not a regular file (then nothing is
    // done and *error says why).
    static bool replace(const QString &from, const QString &to, QString *error);

    bool fail(const QFileDevice &file);
    bool failWrite(QFileDevice &file);
    bool fail(const QString &why);
    QFileDevice *active();
    // The folder a full disk is named by: where the file is written.
    QString roomPlace() const;

    QString m_path;
    QString m_workingPath;
    QString m_finalPath; // m_path with its links followed
    Target m_target = Target::New;
    QSaveFile m_save;
    QFile m_file; // a stream, or the working file
    bool m_failed = false;
    bool m_noRoom = false;
    QString m_error;
};
