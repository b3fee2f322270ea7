// Rights files for 8, 16 and 32 users: a file is either refused with the tables
// untouched, or loaded (the file reader's own line split is the language file
// harness's concern); then every device image is 512 bytes, and when no image
// problem is reported each image decodes back to its two lists; saving, loading
// that and saving again writes the same bytes.

#include "base/textfile.h"
#include "fuzz/fuzzsupport.h"
#include "lang/stringhe.h"
#include "record/cifredtmf.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"

#include <array>

namespace {

using Rows = std::array<QString, RightsTables::NumRighe>;

// The rows of one list read back from the nibbles of an image: a length nibble,
// then that many symbols; an empty row is a single 0.
Rows decodeList(const QByteArray &image, bool highNibbles)
{
    Rows rows;
    int j = 0;
    auto nibble = [&](int at) {
        const auto b = quint8(image.at(at));
        return highNibbles ? b >> 4 : b & 15;
    };
    for (int r = 0; r < RightsTables::NumRighe && j < image.size(); ++r) {
        const int length = nibble(j++);
        for (int k = 0; k < length && j < image.size(); ++k)
            rows[size_t(r)] += cifraDTMF(nibble(j++));
    }
    return rows;
}

QByteArray saved(const RightsTables &t)
{
    QByteArray out;
    for (const QString &line : RightsFile::linee(t))
        out += Cp1252::encode(line) + "\r\n";
    return out;
}

QStringList decodedLines(const QByteArray &bytes)
{
    QStringList lines;
    for (const QByteArray &line : fuzz::crLfLines(bytes))
        lines.append(Cp1252::decode(line));
    return lines;
}

void checkFor(quint8 N, const QStringList &lines, const Stringhe &s)
{
    RightsTables t;
    t.ImpostaNumUtenti(N, s);
    if (!RightsFile::puoEssereFileDiritti(lines, N)) {
        const RightsTables before = t;
        FUZZ_CHECK(!RightsFile::CaricaNumeri(lines, t, s));
        FUZZ_CHECK(t.stessoContenuto(before));
        return;
    }
    FUZZ_CHECK(RightsFile::CaricaNumeri(lines, t, s));
    FUZZ_CHECK(t.NumUtenti() == N);

    t.CreaTabUte();
    const bool problem = t.findImageProblem().has_value();
    for (int e = 0; e <= N; ++e) {
        const QByteArray image = t.TabUte(e);
        FUZZ_CHECK(image.size() == RightsTables::DimImmagine);
        if (problem)
            continue;
        for (int l = 1; l <= 2; ++l) {
            const Rows rows = decodeList(image, l == 2);
            for (int r = 1; r <= RightsTables::NumRighe; ++r)
                FUZZ_CHECK(rows[size_t(r - 1)] == t.DirittiUtente(e, l, r));
            FUZZ_CHECK(t.spazioLibero(e, l) >= 0);
        }
    }

    const QByteArray first = saved(t);
    RightsTables again;
    again.ImpostaNumUtenti(N, s);
    FUZZ_CHECK(RightsFile::CaricaNumeri(decodedLines(first), again, s));
    FUZZ_CHECK(again.stessoContenuto(t));
    FUZZ_CHECK(saved(again) == first);
}

} // namespace

// The first byte picks 8, 16 or 32 users; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const quint8 users[3] = { 8, 16, 32 };
    static const Stringhe s;
    checkFor(users[data[0] % 3], decodedLines(fuzz::bytesOf(data + 1, size - 1)), s);
    return 0;
}
