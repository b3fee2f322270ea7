#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One record decoded: what the export line shows and the archive keeps.
struct DecodedCall {
    // Why a frame holds no call.
    enum class Kind {
        Call,
        Empty, // user byte 255: a cleared slot of the register
        Short, // fewer bytes than a record
    };
    Kind kind = Kind::Short;
    int user = 0;
    int count = 0; // digits dialled, as the record says
    QString digits;
    // False where the month byte is out of range: then the record has no date,
    // and the fields below are 0.
    bool dated = false;
    int year = 0; // the year the decoder gave it
    int month = 0;
    // As the device wrote them, unchecked: only the month is range-checked.
    int day = 0;
    int hour = 0;
    int minute = 0;

    bool isCall() const { return kind == Kind::Call; }

    // Why a call has no date that can be kept, or Dated.
    enum class Dating {
        Dated,
        NoCall,
        MonthOutOfRange, // the record's month byte names no month
        YearOutOfRange, // its years ran beyond FirstYear..LastYear (registeryears.h)
        NoRealTime, // a day, hour or minute no clock shows: the year alone is kept
    };
    Dating dating() const;
};

// Turns accepted record frames into calls and export lines. The records carry
// no year: it comes from AnnoDati, which the parameters panel owns and which
// the decoder moves on to the next year whenever a record's month is below the
// previous record's. Keep one decoder for the whole run, so that a second
// download goes on from the year and month the first one reached.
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

    // The call of one frame; moves the year on as described above. The check
    // byte is not looked at: only accepted frames come here.
    DecodedCall decodeCall(const QByteArray &frame);

    // The export line of one frame (without CR LF), or nothing where the frame
    // holds no call.
    std::optional<QString> decode(const QByteArray &frame);
    static QString exportLine(const DecodedCall &call);

private:
    qint16 &m_annoDati;
    quint8 m_mesePrec = 0;
};
