// Register exports: whatever the bytes, every line after the titles is a call
// or refused with its number, never both; and every call becomes a record
// that holds that very call again, in a leap year and in another.

#include "archive/exportfile.h"
#include "fuzz/fuzzsupport.h"
#include "record/recorddecoder.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static const QList<QStringList> titles { ExportFile::builtInTitles(),
        { "Utente", "Cifre", "Giorno", "Mese", "Ora", "Minuto", "Numero chiamato" } };
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const ExportFile::Contents c = ExportFile::parse(bytes, titles);
    if (!c.notAnExport.isEmpty()) {
        FUZZ_CHECK(c.calls.isEmpty() && c.refused.isEmpty());
        FUZZ_CHECK(!ExportFile::hasTitles(bytes, titles));
        return 0;
    }
    FUZZ_CHECK(c.lines >= 1 && c.lines <= bytes.count('\n') + 1);
    QSet<qint64> numbers;
    for (const ExportFile::Refused &r : c.refused) {
        FUZZ_CHECK(r.number > 1 && r.number <= c.lines && !r.why.isEmpty());
        numbers.insert(r.number);
    }
    for (const ExportFile::Line &l : c.calls) {
        FUZZ_CHECK(!numbers.contains(l.number) && l.number > 1 && l.number <= c.lines);
        numbers.insert(l.number);
        FUZZ_CHECK(l.user >= 0 && l.user <= 32 && l.digits.size() == l.count);
        for (const int year : { 2000, 2001 }) {
            const QByteArray record = ExportFile::records({ l }, year);
            FUZZ_CHECK(record.size() == 16);
            FUZZ_CHECK(ExportFile::sameCall(l, record));
            qint16 anno = qint16(year);
            RecordDecoder decoder(anno);
            const DecodedCall d = decoder.decodeCall(record);
            FUZZ_CHECK(d.isCall() && d.dated == l.dated && d.digits.toLatin1() == l.digits);
            // Only February's length depends on the year.
            if (l.dated && l.month != 2)
                FUZZ_CHECK(d.day == l.day && d.hour == l.hour && d.minute == l.minute);
        }
    }
    FUZZ_CHECK(ExportFile::records(c.calls, 2001).size() == c.calls.size() * 16);
    return 0;
}
