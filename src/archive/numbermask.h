#pragma once

#include "archive/archivedialect.h"

#include <QString>

// How a dialled number is shown: its last `depth` digits (3 or 4, as the
// retention policy says) hidden ("0612xxx") unless the full number is asked
// for. A number the archive keeps `hidden` digits short (retention deleted
// them) shows them as x, and hides only what is left of the depth. The rule
// is here once, in C++ and as the SQL of both databases, so what a masked
// view shows, what its search matches and what the server lets a viewer read
// agree.
namespace NumberMask {

// The depth where no policy says otherwise.
inline constexpr int defaultDepth = 3;

// The digits a masked number still shows: what a search of a masked view
// may match.
QString shownDigits(const QString &digits, int depth, int hidden);

// The SQL forms. Every argument is SQL of our own (columns, numbers, a
// subquery), never outside input.
// shownDigits of the columns, for a depth known beforehand.
QString shownDigitsSql(const QString &digits, const QString &hidden, int depth);
// The masked text in two steps, as a view works it out once per row:
// written, the number with the digits retention deleted as x; its ending,
// the x it ends with (the depth, or the deleted digits where more).
QString writtenSql(ArchiveDialect::Engine engine, const QString &digits, const QString &hidden);
QString endingSql(ArchiveDialect::Engine engine, const QString &depth, const QString &hidden);
QString maskedSql(ArchiveDialect::Engine engine, const QString &written, const QString &ending);

} // namespace NumberMask

// The rule in C++.
QString maskedNumber(
    const QString &digits, bool full, int depth = NumberMask::defaultDepth, int hidden = 0);
