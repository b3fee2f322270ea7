// The call record decoder over a run of frames: every record but an empty one
// gives seven tab-separated fields that match its bytes, and the year moves on
// by exactly one when, and only when, a valid month is below the previous one.
// Input: the starting year (two bytes, 1980 to 2235), the previous month, then
// 17-byte frames.

#include "fuzz/fuzzsupport.h"
#include "record/cifredtmf.h"
#include "record/devicedate.h"
#include "record/recorddecoder.h"
#include "record/recordframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    qint16 AnnoDati = qint16(1980 + data[0]);
    RecordDecoder decoder(AnnoDati);
    decoder.setMesePrec(quint8(data[1] % 13));

    for (size_t at = 2; at < size; at += RecordFrame::FrameSize) {
        const QByteArray frame
            = fuzz::bytesOf(data + at, std::min<size_t>(RecordFrame::FrameSize, size - at));
        const qint16 annoPrima = AnnoDati;
        const quint8 mesePrima = decoder.MesePrec();
        const std::optional<QString> line = decoder.decode(frame);
        if (frame.size() < RecordFrame::RecordSize || quint8(frame[0]) == 255) {
            FUZZ_CHECK(!line);
            FUZZ_CHECK(AnnoDati == annoPrima && decoder.MesePrec() == mesePrima);
            continue;
        }
        FUZZ_CHECK(line.has_value());
        const auto b = [&frame](int i) { return int(quint8(frame.at(i))); };
        const QStringList fields = line->split(QLatin1Char('\t'));
        FUZZ_CHECK(fields.size() == 7);
        FUZZ_CHECK(fields[0] == QString::number(b(0)));
        FUZZ_CHECK(fields[1] == QString::number(b(1)));

        QString digits;
        for (int k = 0; k < b(1); ++k) {
            const int byte = b((6 + k / 2) % 16);
            digits += cifraDTMF(k % 2 == 0 ? byte >> 4 : byte & 15);
        }
        FUZZ_CHECK(fields[6] == QLatin1Char('"') + digits + QLatin1Char('"'));

        const int month = 13 - b(3);
        if (month < 1 || month > 12) {
            for (int f = 2; f <= 5; ++f)
                FUZZ_CHECK(fields[f] == QStringLiteral("---"));
            FUZZ_CHECK(AnnoDati == annoPrima && decoder.MesePrec() == mesePrima);
            continue;
        }
        FUZZ_CHECK(AnnoDati == annoPrima + (month < mesePrima ? 1 : 0));
        FUZZ_CHECK(decoder.MesePrec() == month);
        FUZZ_CHECK(fields[2] == QString::number(GiorniMese(quint8(month), AnnoDati) - b(2) + 1));
        FUZZ_CHECK(fields[3] == QString::number(month));
        FUZZ_CHECK(fields[4] == QString::number(24 - b(4)));
        FUZZ_CHECK(fields[5] == QString::number(60 - b(5)));
    }
    return 0;
}
