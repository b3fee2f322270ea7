#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Turns accepted record frames into export lines. The records carry no year: it
// comes from AnnoDati, which the parameters panel owns and which the decoder
// moves on to the next year whenever a record's month is below the previous
// record's. Keep one decoder for the whole run, so that a second download goes
// on from the year and month the first one reached.
class RecordDecoder {
public:
    explicit RecordDecoder(qint16 &AnnoDati)
        : m_annoDati(AnnoDati)
    {
    }

    // Month of the last record decoded with a valid month; 0 before the first.
    quint8 MesePrec() const { return m_mesePrec; }
    void setMesePrec(quint8 mese) { m_mesePrec = mese; }
    qint16 AnnoDati() const { return m_annoDati; }
    void setAnnoDati(qint16 anno) { m_annoDati = anno; }

    // The export line of one frame (without CR LF), or nothing for an empty
    // record. The check byte is not looked at: only accepted frames come here.
    // A frame shorter than a record decodes to nothing as well.
    std::optional<QString> decode(const QByteArray &frame);

private:
    qint16 &m_annoDati;
    quint8 m_mesePrec = 0;
};
