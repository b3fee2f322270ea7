#include "recorddecoder.h"

#include "lang/stringhe.h"
#include "rights/cifredtmf.h"

namespace CallExport {

QStringList titles(const Stringhe &s)
{
    return {s.UtenteTab(), s.CifreTab(), s.GiornoTab(), s.MeseTab(),
            s.OraTab(),    s.MinutiTab(), s.NumChiamTab()};
}

QStringList headerLines(const QStringList &titles)
{
    return {titles.join(QLatin1Char('\t')), QString()};
}

QString dumpPathFor(const QString &exportPath)
{
    const int nameStart = qMax(exportPath.lastIndexOf(QLatin1Char('\\')),
                               exportPath.lastIndexOf(QLatin1Char('/'))) + 1;
    const int dot = exportPath.size() - 4;
    // Only a ".xxx" extension of the file name itself is replaced: cutting four
    // characters off a name without one would put the dump in another folder or
    // over another file.
    QString dump = dot >= nameStart && exportPath.at(dot) == QLatin1Char('.')
                       ? exportPath.left(dot) + QStringLiteral(".bin")
                       : exportPath + QStringLiteral(".bin");
    // An export named ".bin" must not be opened a second time as its own dump.
    if (dump.compare(exportPath, Qt::CaseInsensitive) == 0)
        dump = exportPath + QStringLiteral(".bin");
    return dump;
}

} // namespace CallExport

std::optional<QString> RecordDecoder::decode(const QByteArray &frame)
{
    if (frame.size() < CallExport::RecordChiamataSize)
        return std::nullopt;
    const auto b = [&frame](int i) { return int(quint8(frame.at(i))); };
    if (b(0) == CallExport::EmptyRecordMarker)
        return std::nullopt;

    // Two digits per byte from byte 6 on, earlier digit in the high nibble; the
    // device wraps round to byte 0 after the 20th digit.
    const int count = b(1);
    QString digits;
    digits.reserve(count);
    for (int k = 0; k < count; ++k) {
        const int byte = b((6 + k / 2) % CallExport::RecordChiamataSize);
        digits.append(cifraDTMF(k % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }

    const QChar tab = QLatin1Char('\t');
    QString dateFields;
    const int month = 13 - b(3);
    if (month >= 1 && month <= 12) {
        if (month < m_mesePrec)
            ++m_annoDati;
        m_mesePrec = quint8(month);
        // The device counts every field down; only the month is range-checked.
        const int day = GiorniMese(quint8(month), m_annoDati) - b(2) + 1;
        const int hour = 24 - b(4);
        const int minute = 60 - b(5);
        dateFields = QString::number(day) + tab + QString::number(month) + tab
                     + QString::number(hour) + tab + QString::number(minute);
    } else {
        dateFields = QStringLiteral("---\t---\t---\t---");
    }

    return QString::number(b(0)) + tab + QString::number(count) + tab + dateFields + tab
           + QLatin1Char('"') + digits + QLatin1Char('"');
}
