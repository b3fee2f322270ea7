#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Two rights sets compared, as the text of their rights files: per entry and
// list, the numbers one set has and the other has not. Entries are matched by
// their role (everyone, user k, free numbers), so sets for different numbers of
// users compare too.
struct RightsSetDiff {
    struct Change {
        QString entry; // "Everyone", "User 3", "Free numbers"
        int role = 0; // 0 everyone, k user k, -1 free numbers
        QString name; // the entry's name in the newer set (or the older, if gone)
        int list = 1; // 1 prefixes, 2 preselection codes
        QStringList added;
        QStringList removed;
        bool emptied = false; // the list had numbers and has none now
        // A renamed entry: list 0, added its new name, removed its old.
    };

    QList<Change> changes;

    bool isEmpty() const { return changes.isEmpty(); }
    // Whether a list of an entry loses every number it had.
    bool emptiesAList() const;
    // What changes from older to newer.
    static RightsSetDiff between(const QString &olderText, const QString &newerText);
    // The words of text(), for a face that shows them in its own language.
    struct Labels {
        QString everyone;
        QString user; // "User %1"
        QString freeNumbers;
        QString prefixes;
        QString preselection;
        QString noChanges;
        QString name = QStringLiteral("name");
        static Labels english();
    };
    // One line per entry and list that changes ("User 3 (Rossi), prefixes: +0039 -00"),
    // or a line saying that nothing changes.
    QString text() const;
    QString text(const Labels &labels) const;
    // The same as rows of a table: the entry ("User 3 (Rossi)"), the list,
    // the numbers added and the numbers removed, each set of numbers
    // separated by blanks.
    QList<QStringList> rows(const Labels &labels) const;
};
