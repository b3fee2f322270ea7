#include "record/recorddecoder.h"

#include "record/cifredtmf.h"
#include "record/devicedate.h"
#include "record/recordframe.h"
#include "record/registeryears.h"

DecodedCall::Dating DecodedCall::dating() const
{
    if (!isCall())
        return Dating::NoCall;
    if (!dated)
        return Dating::MonthOutOfRange;
    // A register that cycles through the months for long enough runs the year
    // far beyond any real call: such a call keeps no date rather than a false one.
    if (!RegisterYears::isStorable(year))
        return Dating::YearOutOfRange;
    if (day < 1 || day > int(GiorniMese(quint8(month), qint16(year))) || hour < 0 || hour > 23
        || minute < 0 || minute > 59)
        return Dating::NoRealTime;
    return Dating::Dated;
}

DecodedCall RecordDecoder::decodeCall(const QByteArray &frame)
{
    DecodedCall call;
    if (frame.size() < RecordFrame::RecordSize)
        return call;
    const auto b = [&frame](int i) { return int(quint8(frame.at(i))); };
    if (b(0) == RecordFrame::EmptyRecordMarker) {
        call.kind = DecodedCall::Kind::Empty;
        return call;
    }
    call.kind = DecodedCall::Kind::Call;
    call.user = b(0);

    // Two digits per byte from byte 6 on, earlier digit in the high nibble; the
    // device wraps round to byte 0 after the 20th digit.
    call.count = b(1);
    call.digits.reserve(call.count);
    for (int k = 0; k < call.count; ++k) {
        const int byte = b((6 + k / 2) % RecordFrame::RecordSize);
        call.digits.append(cifraDTMF(k % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }

    const int month = decodeMonth(quint8(b(3)));
    if (month < 1 || month > 12)
        return call;
    if (month < m_mesePrec)
        ++m_annoDati;
    m_mesePrec = quint8(month);
    call.dated = true;
    call.year = m_annoDati;
    call.month = month;
    call.day = decodeDay(quint8(b(2)), quint8(month), m_annoDati);
    call.hour = decodeHour(quint8(b(4)));
    call.minute = decodeMinute(quint8(b(5)));
    return call;
}

QString RecordDecoder::exportLine(const DecodedCall &call)
{
    const QChar tab = QLatin1Char('\t');
    const QString dateFields = call.dated
        ? QString::number(call.day) + tab + QString::number(call.month) + tab
            + QString::number(call.hour) + tab + QString::number(call.minute)
        : QStringLiteral("---\t---\t---\t---");
    return QString::number(call.user) + tab + QString::number(call.count) + tab + dateFields + tab
        + QLatin1Char('"') + call.digits + QLatin1Char('"');
}

std::optional<QString> RecordDecoder::decode(const QByteArray &frame)
{
    const DecodedCall call = decodeCall(frame);
    if (!call.isCall())
        return std::nullopt;
    return exportLine(call);
}
