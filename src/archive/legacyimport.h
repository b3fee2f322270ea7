#pragma once

#include "archive/exportfile.h"
#include "archive/registerbatch.h"
#include "lang/extratexts.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CallArchive;

// Years of downloads from an older program into the archive: a folder of
// exports and, beside each, its raw dump, often from a register that was never
// cleared. Files are taken in the order of their modification time, each as
// one batch (stored whole or not at all); a dump and the export of the same
// download count once, the export only checked against the dump. No file is
// moved, renamed or written.
class LegacyImport {
public:
    enum class Kind { Dump, Export, Unknown };

    struct Options {
        QString device; // empty: the archive's default
        // Forces the first call's year of every file; else each file's calls
        // get the latest year that puts none after the file was written.
        std::optional<int> year;
        QDate today;
        QList<QStringList> titles; // the column titles an export may open with
        ExtraTexts texts;
        // Each line of Row::said as it comes (what is read, before it is stored).
        std::function<void(const QString &)> say;
    };

    // One line of the summary: a file and what became of it.
    struct Row {
        QString file; // as shown
        Kind kind = Kind::Unknown;
        bool checkedOnly = false; // an export checked against its dump, not stored
        qint64 callsNew = 0;
        qint64 callsKnown = 0; // in the archive before
        qint64 linesRefused = 0;
        int firstYear = 0; // of the calls added; 0 when none
        int lastYear = 0;
        bool stored = false; // the archive holds the file's batch
        bool whole = false; // every record and line taken, nothing to say against it
        bool archiveFailed = false;
        qint64 downloadId = 0; // the batch it became
        qint64 alertsRaised = 0;
        QStringList notes; // what went wrong, each with the file (and line) it is about
        QStringList said; // what was read and archived, as for one download
    };

    explicit LegacyImport(Options options);

    // The files of paths: a folder's files (and its folders' ones, hidden ones
    // left out) by name;
    // a path that is neither a file nor a folder goes to *missing.
    static QStringList filesOf(const QStringList &paths, QStringList *missing = nullptr);

    // Looks at the first line of each file and pairs each export with its
    // dump; the order is that of the files' modification times.
    void plan(const QStringList &files);
    // Files that are taken one after the other (a dump and its export are one).
    int steps() const { return int(m_steps.size()); }
    int done() const { return m_next; }
    bool atEnd() const { return m_next >= steps(); }
    // The file the next step takes.
    QString nextName() const;
    // The archive to store in, opened the first time a file has something to
    // store (a folder of wrong files leaves no archive behind); nothing, and
    // why, when it cannot be opened.
    using ArchiveFor = std::function<CallArchive *(QString &why)>;
    // Takes the next file (and its export) into the archive, one batch.
    void step(const ArchiveFor &archive);
    // The files not taken (a stop before the end): said as such in the rows.
    void stop();

    const QList<Row> &rows() const { return m_rows; }
    // Every file was taken whole.
    bool allWhole() const;
    bool anyArchiveFailure() const;

    // The summary as text, a line of titles then one per file, columns
    // separated by two spaces and aligned.
    static QString table(const QList<Row> &rows, const ExtraTexts &texts);
    static QStringList columnTitles(const ExtraTexts &texts);
    static QStringList cells(const Row &row, const ExtraTexts &texts);

    // The records of cur, with those of prev in their place where cur holds
    // all of prev's calls first (a register not cleared in between) or where
    // prev begins with all of cur's: so a dump following an export, or the
    // other way round, continues it. cur as it is otherwise.
    static QByteArray continuing(const QByteArray &prev, const QByteArray &cur);

private:
    struct Step {
        QString path;
        Kind kind = Kind::Unknown;
        QString partner; // the export beside a dump
        QDateTime modified;
    };
    struct Taken {
        RegisterBatch batch;
        Row row;
        QString read; // what the file held, said before it is stored
    };

    std::optional<Taken> takeDump(const Step &s, QString *why);
    // Nothing, and a row in rows saying why, for a file that is no export.
    std::optional<Taken> takeExport(
        const QString &path, const QDateTime &modified, QList<Row> &rows);
    void noteRefused(Row &row, const ExportFile::Contents &c) const;
    void checkExport(const QString &path, const QByteArray &dump, QList<Row> &rows);
    int startYear(const QByteArray &records, const QDateTime &modified) const;
    bool store(const ArchiveFor &archive, Taken &t, const QDateTime &modified);
    void say(Row &row, const QString &line) const;

    Options m_options;
    QList<Step> m_steps;
    QList<Row> m_rows;
    int m_next = 0;
    QByteArray m_previous; // the records of the last batch stored
};
