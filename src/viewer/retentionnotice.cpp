/*
 * Puts an archive's retention policies into the sentence shown to the user. An empty list gives
 * the notice that no policy is set and marks it missing; otherwise describe words the policy of
 * the whole archive, and the devices with their own are only named. The pieces are joined with
 * semicolons and set into one enclosing text.
 */
#include "viewer/retentionnotice.h"
#include "viewer/viewerkeys.h"

#include <QStringList>

// Builds two halves, each with a wording for a month limit that is set and one for a limit that is
// not. With fullMonths 6, maskDigits 3 and maskedMonths 12 the English texts give "calls whole for
// 6 months, then without their last 3 digits; only their counts after 12 months".
QString RetentionNotice::describe(const RetentionPolicy &p, const ExtraTexts &texts)
{
    using K = ViewerKey;
    // The order of the arg calls matters: each fills the lowest marker still left, so the months
    // go to %1 and the digits to %2. Without a month limit the digits are still named, there as
    // %1.
    const QString whole = p.fullMonths
        ? texts.text(K::MessPolIntere).arg(*p.fullMonths).arg(p.maskDigits)
        : texts.text(K::MessPolMaiMascherate).arg(p.maskDigits);
    const QString counts = p.maskedMonths ? texts.text(K::MessPolConteggi).arg(*p.maskedMonths)
                                          : texts.text(K::MessPolMaiCancellate);
    return whole + QStringLiteral("; ") + counts;
}

RetentionNotice RetentionNotice::of(const QList<RetentionPolicy> &policies, const ExtraTexts &texts)
{
    using K = ViewerKey;
    RetentionNotice n;
    if (policies.isEmpty()) {
        n.missing = true;
        n.text = texts.text(K::MessPolNessuna);
        return n;
    }
    // An empty device name means the policy of the whole archive, which is the only kind described
    // in full. If only devices have policies, the sentence consists of their names alone.
    QStringList parts;
    QStringList ownPolicies;
    for (const RetentionPolicy &p : policies) {
        if (p.device.isEmpty())
            parts.prepend(describe(p, texts));
        else
            ownPolicies << p.device;
    }
    // Added after the loop, so the device names follow the archive's own policy whatever the order
    // of the list.
    if (!ownPolicies.isEmpty())
        parts << texts.text(K::MessPolDispositivi).arg(ownPolicies.join(QStringLiteral(", ")));
    n.text = texts.text(K::MessPolAttiva).arg(parts.join(QStringLiteral("; ")));
    return n;
}
