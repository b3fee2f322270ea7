#pragma once

#include <QString>
#include <QtGlobal>

// An alert's number says which call, rule and level it is: the table needs no
// second key for "once per call, rule and level", and a call's alerts lie
// together in the calls' order, found by a range of numbers. Rule numbers
// below 2^20, levels below 4.
struct AlertKey {
    static constexpr int LevelBits = 2;
    static constexpr int RuleBits = 20;
    static constexpr qint64 PerCall = qint64(1) << (RuleBits + LevelBits);
    static constexpr qint64 RuleLimit = qint64(1) << RuleBits;

    static constexpr qint64 of(qint64 recordId, qint64 ruleId, int level)
    {
        return recordId * PerCall + (ruleId << LevelBits) + level;
    }
    static constexpr qint64 firstOf(qint64 recordId) { return recordId * PerCall; }
    static constexpr qint64 lastOf(qint64 recordId) { return recordId * PerCall + PerCall - 1; }
    static constexpr qint64 recordOf(qint64 id) { return id / PerCall; }

    // The same in SQL, from the expressions of a call's id, a rule's number and
    // a level (integers on both databases).
    static QString sql(const QString &recordId, const QString &ruleId, const QString &level)
    {
        return QStringLiteral("(%1 * %2 + %3 * %4 + %5)")
            .arg(recordId)
            .arg(PerCall)
            .arg(qint64(1) << LevelBits)
            .arg(ruleId, level);
    }
    // "a.id BETWEEN" the first and last numbers of the call records.id.
    static QString ofCall(const QString &alertId, const QString &recordId)
    {
        return QStringLiteral("%1 BETWEEN %2 * %3 AND %2 * %3 + %4")
            .arg(alertId, recordId)
            .arg(PerCall)
            .arg(PerCall - 1);
    }
};
