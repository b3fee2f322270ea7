#pragma once

#include "device/devicedate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Stringhe;

namespace CallExport {

// One call record of the device register, and the frame that carries it on the
// line (the record and a check byte).
inline constexpr int RecordChiamataSize = 16;
inline constexpr int FrameSize = 17;
inline constexpr quint8 EmptyRecordMarker = 255;

// The column titles, in export order, from the keys UtenteTab .. NumChiamTab.
QStringList titles(const Stringhe &stringhe);

// The two lines that open an export: the column titles joined by TAB, then an
// empty line. Each is written with its CR LF by the caller.
QStringList headerLines(const QStringList &titles);

// The raw dump beside the export: the export path with its ".xxx" extension
// replaced by ".bin" (C:\Dati\chiamate.txt gives C:\Dati\chiamate.bin).
QString dumpPathFor(const QString &exportPath);

} // namespace CallExport

// Turns accepted record frames into export lines. The records carry no year: it
// comes from AnnoDati, which the parameters panel owns and which the decoder
// moves on to the next year whenever a record's month is below the previous
// record's. Keep one decoder for the whole run, so that a second download goes
// on from the year and month the first one reached.
class RecordDecoder
{
public:
    explicit RecordDecoder(qint16 &AnnoDati)
        : m_annoDati(AnnoDati)
    {
    }

    // Month of the last record decoded with a valid month; 0 before the first.
    quint8 MesePrec() const { return m_mesePrec; }
    void setMesePrec(quint8 mese) { m_mesePrec = mese; }

    // The export line of one frame (without CR LF), or nothing for an empty
    // record. The check byte is not looked at: only accepted frames come here.
    // A frame shorter than a record decodes to nothing as well.
    std::optional<QString> decode(const QByteArray &frame);

private:
    qint16 &m_annoDati;
    quint8 m_mesePrec = 0;
};
