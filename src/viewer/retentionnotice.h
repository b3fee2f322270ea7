#pragma once

#include "archive/retention.h"
#include "lang/extratexts.h"

#include <QList>
#include <QString>

// What the archive window says of the retention policy, above the calls:
// plainly that there is none (every call kept whole for ever), or what the
// whole archive's does and which devices have their own.
struct RetentionNotice {
    QString text;
    bool missing = false; // no policy at all: said so prominently

    static RetentionNotice of(const QList<RetentionPolicy> &policies, const ExtraTexts &texts);
    // One policy in words: "calls whole for 6 months, then ...; only their
    // counts after 12 months".
    static QString describe(const RetentionPolicy &policy, const ExtraTexts &texts);
};
