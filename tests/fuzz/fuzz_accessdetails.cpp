// The details of an access-log line as the archive hands them back, whoever
// wrote them: whatever the text, a reader is shown something in every
// language, data it knows is stored again as itself, and text it does not know
// is shown as stored.

#include "archive/accessdetails.h"
#include "archive/accesslog.h"
#include "fuzz/fuzzsupport.h"
#include "lang/extratexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static const ExtraTexts english;
    static const ExtraTexts italian = [] {
        ExtraTexts t;
        t.load({ QStringLiteral("CodiceLingua=it"), QStringLiteral("LogPeriodo=periodo da %1 a %2"),
            QStringLiteral("LogUtente=utente %1") });
        return t;
    }();
    AccessEntry e;
    e.details = QString::fromUtf8(fuzz::bytesOf(data, size));
    const std::optional<AccessDetails> d = AccessDetails::read(e.details);
    for (const ExtraTexts *texts : { &english, &italian }) {
        const QString shown = AccessText::details(e, *texts);
        FUZZ_CHECK(d.has_value() || shown == e.details);
    }
    if (d) {
        const std::optional<AccessDetails> again = AccessDetails::read(d->stored());
        FUZZ_CHECK(again && again->kind() == d->kind() && again->values() == d->values());
        FUZZ_CHECK(again->stored() == d->stored());
    }
    return 0;
}
