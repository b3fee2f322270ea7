#include "recorddecoder.h"

#include "device/devicedate.h"
#include "register/recordframe.h"
#include "rights/cifredtmf.h"

std::optional<QString> RecordDecoder::decode(const QByteArray &frame)
{
    if (frame.size() < RecordFrame::RecordSize)
        return std::nullopt;
    const auto b = [&frame](int i) { return int(quint8(frame.at(i))); };
    if (b(0) == RecordFrame::EmptyRecordMarker)
        return std::nullopt;

    // Two digits per byte from byte 6 on, earlier digit in the high nibble; the
    // device wraps round to byte 0 after the 20th digit.
    const int count = b(1);
    QString digits;
    digits.reserve(count);
    for (int k = 0; k < count; ++k) {
        const int byte = b((6 + k / 2) % RecordFrame::RecordSize);
        digits.append(cifraDTMF(k % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }

    const QChar tab = QLatin1Char('\t');
    QString dateFields;
    const int month = decodeMonth(quint8(b(3)));
    if (month >= 1 && month <= 12) {
        if (month < m_mesePrec)
            ++m_annoDati;
        m_mesePrec = quint8(month);
        // Only the month is range-checked.
        const int day = decodeDay(quint8(b(2)), quint8(month), m_annoDati);
        const int hour = decodeHour(quint8(b(4)));
        const int minute = decodeMinute(quint8(b(5)));
        dateFields = QString::number(day) + tab + QString::number(month) + tab
            + QString::number(hour) + tab + QString::number(minute);
    } else {
        dateFields = QStringLiteral("---\t---\t---\t---");
    }

    return QString::number(b(0)) + tab + QString::number(count) + tab + dateFields + tab
        + QLatin1Char('"') + digits + QLatin1Char('"');
}
