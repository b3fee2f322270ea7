// The settings file and the numeric value of a text: whatever a file holds,
// what is read passes the rules, and writing it and reading it back gives the
// same values.

#include "base/numericvalue.h"
#include "base/textfile.h"
#include "fuzz/fuzzsupport.h"
#include "settings/settings.h"
#include "support/files.h"

#include <cmath>
#include <limits>

namespace {

// The value must be what NumericValue::parse gives for the same text: it serves as the reference
// for whether T can hold the number. An infinite value must be refused by every integer type.
template<typename T> void checkRounding(const QString &text, double value)
{
    const std::optional<T> r = NumericValue::to<T>(text);
    if (!std::isfinite(value)) {
        FUZZ_CHECK(!r);
        return;
    }
    const double nearest = std::nearbyint(value);
    const bool fits = nearest >= double(std::numeric_limits<T>::min())
        && nearest <= double(std::numeric_limits<T>::max());
    // For quint8, 255.4 rounds to 255 and must be accepted, while 255.5 rounds to 256 and must be
    // refused.
    FUZZ_CHECK(bool(r) == fits);
    if (!r)
        return;
    // Half a unit either way leaves a tie open: 2.5 may become 2 or 3.
    FUZZ_CHECK(std::fabs(double(*r) - value) <= 0.5);
    // The number written in decimal reads back as itself.
    FUZZ_CHECK(NumericValue::to<T>(QString::number(*r)) == r);
}

void checkNumericValue(const QString &text)
{
    const double v = NumericValue::parse(text);
    FUZZ_CHECK(!std::isnan(v));
    // Seventeen significant digits identify any double, so the comparison can be exact. Infinity
    // is a permitted result and has no such round trip.
    if (std::isfinite(v))
        FUZZ_CHECK(NumericValue::parse(QString::number(v, 'g', 17)) == v);
    checkRounding<quint8>(text, v);
    checkRounding<qint16>(text, v);
    checkRounding<qint32>(text, v);
}

// A field added to VocardSettings has to be added here too, or its round trip goes unchecked.
bool sameValues(const VocardSettings &a, const VocardSettings &b)
{
    return a.fileLingua == b.fileLingua && a.previousPort == b.previousPort
        && a.numUtenti == b.numUtenti && a.byteConfig == b.byteConfig && a.modello14 == b.modello14;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkNumericValue(Cp1252::decode(bytes));

    // The paths are made once, so each input overwrites the files of the one before.
    static const QString file = fuzz::scratchPath("Vocard.ini");
    static const QString again = fuzz::scratchPath("Vocard2.ini");
    FUZZ_CHECK(writeBytes(file, bytes));
    const SettingsLoad first = readSettings(file);
    FUZZ_CHECK(first.found);
    const VocardSettings &v = first.values;
    FUZZ_CHECK(v.previousPort >= 1 && v.previousPort <= 32);
    FUZZ_CHECK(v.numUtenti == 8 || v.numUtenti == 16 || v.numUtenti == 24 || v.numUtenti == 32);

    FUZZ_CHECK(writeSettings(again, v));
    const SettingsLoad second = readSettings(again);
    FUZZ_CHECK(second.found);
    FUZZ_CHECK(sameValues(second.values, v));
    return 0;
}
