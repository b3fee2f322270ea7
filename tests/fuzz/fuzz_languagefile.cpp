// Language files: every key gets its line (or the last line of a short file)
// with its Windows-1252 bytes intact, and writing the texts back as a language
// file and loading it again gives the same texts.

#include "base/activitylog.h"
#include "base/textfile.h"
#include "fuzz/fuzzsupport.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "support/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    static const QString file = fuzz::scratchPath("lang.lan");
    static const QString again = fuzz::scratchPath("lang2.lan");
    FUZZ_CHECK(writeBytes(file, bytes));

    ActivityLog log;
    Stringhe strings;
    FUZZ_CHECK(CaricaLingua(strings, file, log));
    const QByteArrayList lines = fuzz::crLfLines(bytes);
    QStringList texts;
    for (int i = 0; i < Stringhe::KeyCount; ++i) {
        const QByteArray expected
            = lines.isEmpty() ? QByteArray() : lines.at(std::min<qsizetype>(i, lines.size() - 1));
        const QString text = strings.text(Stringhe::Key(i));
        FUZZ_CHECK(Cp1252::encode(text) == expected);
        texts.append(text);
    }

    FUZZ_CHECK(TextFile::writeLinesAtomic(again, texts));
    Stringhe reloaded;
    FUZZ_CHECK(CaricaLingua(reloaded, again, log));
    for (int i = 0; i < Stringhe::KeyCount; ++i)
        FUZZ_CHECK(reloaded.text(Stringhe::Key(i)) == texts.at(i));
    FUZZ_CHECK(log.text().isEmpty());
    return 0;
}
