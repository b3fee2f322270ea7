#pragma once

#include <QByteArray>
#include <QtGlobal>

// The device's call register on the line: the 4-byte register answer to the
// download block, then one 17-byte frame per call record (the record and its
// check byte). The download and the simulated device both work with these rules.
namespace RecordFrame {

inline constexpr int RecordSize = 16; // one RecordChiamata
inline constexpr int FrameSize = 17; // the record and its check byte
inline constexpr int AnswerSize = 4;
inline constexpr int ImageSize = 512; // the rights image of one entry, ahead of the register
inline constexpr quint8 EmptyRecordMarker = 255;

// RecordAttesi for a register answer: the 24-bit end address (bytes 0..2, most
// significant first) less the rights images, in 16-byte records, rounded toward
// zero. Byte 3 is not used. Negative when the address lies below the register.
qint32 recordsForAnswer(const QByteArray &answer, int numVoci);

// The register answer of a device holding numVoci images and records calls
// (byte 3 is 0).
QByteArray encodeAnswer(qint64 records, int numVoci);

// The frame that carries a record: its 16 bytes (padded with 0 or cut) and the
// check byte that makes the exclusive or of all 17 zero.
QByteArray frameFor(const QByteArray &record);

// True when frame is 17 bytes whose exclusive or is zero.
bool isSound(const QByteArray &frame);

} // namespace RecordFrame
