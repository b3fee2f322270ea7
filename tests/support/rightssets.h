#pragma once

// Two rights sets as the text of their files, for the tests that store or
// compare them: two users (entries 0, 1, 2 with the free numbers; blocks in
// the order 0, 2, 1); the user renamed from Rossi to Bianchi, one prefix
// changed and a preselection code added.

#include <QString>
#include <QStringList>

namespace RightsSets {

inline QString setOf(const QStringList &names, const QStringList &body)
{
    return (names + body).join("\r\n") + "\r\n";
}

inline QString older()
{
    const QString sep = QStringLiteral("******-------\t");
    return setOf({ "Tutti", "Rossi", "Liberi" },
        { sep + "Prefissi per:\tTutti", "00", sep + "Codici di Preselezione per:\tTutti",
            sep + "Prefissi per:\tLiberi", "112", sep + "Codici di Preselezione per:\tLiberi",
            sep + "Prefissi per:\tRossi", "0039", "0044",
            sep + "Codici di Preselezione per:\tRossi" });
}

inline QString newer()
{
    const QString sep = QStringLiteral("******-------\t");
    return setOf({ "Tutti", "Bianchi", "Liberi" },
        { sep + "Prefissi per:\tTutti", "00", sep + "Codici di Preselezione per:\tTutti",
            sep + "Prefissi per:\tLiberi", "112", sep + "Codici di Preselezione per:\tLiberi",
            sep + "Prefissi per:\tBianchi", "0039", "0049",
            sep + "Codici di Preselezione per:\tBianchi", "1055" });
}

} // namespace RightsSets
