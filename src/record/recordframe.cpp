#include "record/recordframe.h"

#include "record/checkbyte.h"

namespace RecordFrame {

qint32 recordsForAnswer(const QByteArray &answer, int numVoci)
{
    if (answer.size() < 3)
        return 0;
    const qint64 end = (qint64(quint8(answer.at(0))) << 16) | (qint64(quint8(answer.at(1))) << 8)
        | qint64(quint8(answer.at(2)));
    // C++ division rounds toward zero, as the count is defined.
    return qint32((end - ImageSize * qint64(numVoci)) / RecordSize);
}

QByteArray encodeAnswer(qint64 records, int numVoci)
{
    const qint64 end = qint64(ImageSize) * numVoci + qint64(RecordSize) * records;
    QByteArray answer(AnswerSize, '\0');
    answer[0] = char((end >> 16) & 0xFF);
    answer[1] = char((end >> 8) & 0xFF);
    answer[2] = char(end & 0xFF);
    return answer;
}

QByteArray frameFor(const QByteArray &record)
{
    QByteArray frame = record.leftJustified(RecordSize, '\0', true);
    frame.append(char(xorOf(frame)));
    return frame;
}

bool isSound(const QByteArray &frame)
{
    return frame.size() == FrameSize && xorOf(frame) == 0;
}

} // namespace RecordFrame
