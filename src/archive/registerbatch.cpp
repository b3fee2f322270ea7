/*
 * Cuts frames down to the records a batch keeps and words an archive result as one log line.
 */
#include "archive/registerbatch.h"
#include "archive/archivekeys.h"

#include "lang/extratexts.h"

bool RegisterBatch::addFrame(const QByteArray &frame)
{
    // Refused before anything is appended: addRegister turns away a batch whose records are not a
    // multiple of 16 bytes.
    if (frame.size() < RecordSize)
        return false;
    records.append(frame.constData(), RecordSize);
    return true;
}

QString RegisterArchiveResult::summary(const ExtraTexts &texts) const
{
    using K = ArchiveKey;
    if (!complete)
        return texts.text(K::MessArchNulla).arg(error.message);
    QString text = texts.text(K::MessArchiviato).arg(received).arg(alreadyArchived).arg(callsAdded);
    // A device's first batch starts a series too, so the note needs a device already known.
    if (newSeries && deviceKnown && received > 0)
        text += QStringLiteral(" (") + texts.text(K::MessArchNuovaSerie) + QLatin1Char(')');
    text += QLatin1Char('.');
    if (alertsRaised > 0)
        text += QLatin1Char(' ')
            + texts.counted(K::MessNuovoAvviso, K::MessNuoviAvvisi, alertsRaised).arg(alertsRaised);
    // The calls are already committed by now, so this failure only extends the success line.
    if (!alertsError.isEmpty())
        text += QLatin1Char(' ') + texts.text(K::MessAvvisiNonValutati).arg(alertsError);
    return text;
}

QString RegisterArchiveResult::summary() const
{
    return summary(ExtraTexts());
}
