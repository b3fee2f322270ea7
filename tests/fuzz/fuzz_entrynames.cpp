// The names file of "vocardctl archive names --set": whatever the bytes, it
// is either names or the line that is wrong (one of the file's), and names
// written out read back as themselves.

#include "archive/entrynames.h"
#include "fuzz/fuzzsupport.h"
#include "lang/extratexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    static const ExtraTexts texts;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    EntryNames::ReadError error;
    const std::optional<QList<EntryName>> names = EntryNames::read(bytes, texts, &error);
    if (!names) {
        FUZZ_CHECK(error.line >= 1 && !error.why.isEmpty());
        FUZZ_CHECK(error.line <= bytes.count('\n') + bytes.count('\r') + 1);
        return 0;
    }
    for (const EntryName &n : *names)
        FUZZ_CHECK(n.entry >= 0 && n.entry <= EntryNames::MaxEntry && n.from >= 0
            && !n.device.trimmed().isEmpty());
    const std::optional<QList<EntryName>> again
        = EntryNames::read(EntryNames::write(*names), texts, &error);
    FUZZ_CHECK(again && *again == *names);
    return 0;
}
