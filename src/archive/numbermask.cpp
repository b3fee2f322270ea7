/*
 * Hides the end of a dialled number, once on C++ strings and once as SQL text for SQLite or
 * PostgreSQL. Both sides count the digits already deleted towards the depth, so a change to one
 * has to be made to the other. The results of writtenSql and endingSql are meant as the inputs of
 * maskedSql, and xs spells a run of x for each engine.
 */
#include "archive/numbermask.h"

#include <algorithm>

namespace {

// n times "x".
QString xs(ArchiveDialect::Engine engine, const QString &n)
{
    // SQLite has no repeat(): n zero bytes as hexadecimal, each "00" an x.
    return engine == ArchiveDialect::Engine::Postgres
        ? QStringLiteral("repeat('x', %1)").arg(n)
        : QStringLiteral("replace(hex(zeroblob(%1)), '00', 'x')").arg(n);
}

} // namespace

QString NumberMask::shownDigits(const QString &digits, int depth, int hidden)
{
    const int more = depth - hidden;
    // With depth 3 and 1 digit deleted, 2 more go: 061234 gives 0612. A number of 2 digits or
    // fewer then gives an empty string.
    if (more <= 0)
        return digits;
    return digits.size() > more ? digits.left(digits.size() - more) : QString();
}

QString NumberMask::shownDigitsSql(const QString &digits, const QString &hidden, int depth)
{
    // What is left to hide of a number retention already shortened.
    const QString more = QStringLiteral("(%1 - %2)").arg(depth).arg(hidden);
    return QStringLiteral("(CASE WHEN %1 <= 0 THEN %2 WHEN length(%2) > %1 THEN substr(%2, 1, "
                          "length(%2) - %1) ELSE '' END)")
        .arg(more, digits);
}

QString NumberMask::writtenSql(
    ArchiveDialect::Engine engine, const QString &digits, const QString &hidden)
{
    return QStringLiteral("%1 || %2").arg(digits, xs(engine, hidden));
}

QString NumberMask::endingSql(
    ArchiveDialect::Engine engine, const QString &depth, const QString &hidden)
{
    return QStringLiteral("%1(%2, %3)")
        .arg(engine == ArchiveDialect::Engine::Postgres ? QStringLiteral("GREATEST")
                                                        : QStringLiteral("max"),
            depth, hidden);
}

QString NumberMask::maskedSql(
    ArchiveDialect::Engine engine, const QString &written, const QString &ending)
{
    // For 061234 with 1 digit deleted and depth 3, written is 061234x and ending 3, which gives
    // 0612xxx. A number no longer than its ending becomes x throughout, at its own length.
    return QStringLiteral("CASE WHEN length(%1) > %2 THEN substr(%1, 1, length(%1) - %2) || %3 "
                          "ELSE %4 END")
        .arg(written, ending, xs(engine, ending),
            xs(engine, QStringLiteral("length(%1)").arg(written)));
}

QString maskedNumber(const QString &digits, bool full, int depth, int hidden)
{
    hidden = std::max(0, hidden);
    const qsizetype more = full ? 0 : std::clamp<qsizetype>(depth - hidden, 0, digits.size());
    return digits.left(digits.size() - more) + QString(more + hidden, QLatin1Char('x'));
}
