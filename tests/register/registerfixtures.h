#pragma once

// A fake device behind the fake MSComm1 for the download tests, and the
// records and frames they send.

#include "device/operationfeedback.h"
#include "record/devicedate.h"
#include "record/recorddecoder.h"
#include "register/registerdownload.h"
#include "support/fakeserialport.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <optional>

inline QByteArray withCheck(QByteArray record)
{
    char x = 0;
    for (char c : record)
        x ^= c;
    record.append(x);
    return record;
}

// A record of user u in calendar month m (day 1, 10:30) dialling "12".
inline QByteArray record(int user, int month)
{
    QByteArray r(16, '\0');
    r[0] = char(user);
    r[1] = 2;
    r[2] = char(TabGiorni[month]); // day 1 (a leap February is not used here)
    r[3] = char(13 - month);
    r[4] = 14;
    r[5] = 30;
    r[6] = 0x12;
    return r;
}

inline QByteArray answerFor(int records, int numVoci)
{
    const int end = 512 * numVoci + 16 * records;
    QByteArray a(4, '\x5A');
    a[0] = char(end >> 16);
    a[1] = char(end >> 8);
    a[2] = char(end);
    return a;
}

struct RecordingFeedback : OperationFeedback {
    // Follows an operation's log lines and progress.
    void follow(DeviceOperation &op)
    {
        QObject::connect(&op, &DeviceOperation::logLine, [this](const QString &t) { logLine(t); });
        QObject::connect(
            &op, &DeviceOperation::progressStarted, [this](int m) { progressStarted(m); });
        QObject::connect(
            &op, &DeviceOperation::progressChanged, [this](int v) { progressChanged(v); });
        QObject::connect(&op, &DeviceOperation::progressEnded, [this] { progressEnded(); });
    }
    QStringList log;
    QList<int> progress; // -1 started, -2 ended, else the value
    int maximum = -1;
    void logLine(const QString &text) override { log.append(text); }
    void progressStarted(int max) override
    {
        maximum = max;
        progress.append(-1);
    }
    void progressChanged(int value) override { progress.append(value); }
    void progressEnded() override { progress.append(-2); }
};

// A port that finds a stray byte waiting as soon as it opens.
struct NoisyPort : FakeSerialPort {
    bool strayByte = false;
    bool open() override
    {
        const bool ok = FakeSerialPort::open();
        if (ok && strayByte)
            feed(QByteArray(1, '\x07'));
        return ok;
    }
};

// The device on the fake MSComm1: answers the download block with the end
// address of its register, then sends a frame after each 170 (the next one) or
// 165 (the same one), with faults chosen per record.
struct FakeDevice {
    QByteArray block;
    QList<QByteArray> records;
    int numVoci = 9;
    std::optional<QByteArray> answer; // instead of the one the records give
    bool silent = false;
    QSet<int> badCheckOnce; // record index: first sending has a wrong check byte
    QSet<int> partialOnce; // record index: first sending stops after 8 bytes
    QSet<int> junkAfter; // record index: 3 stray bytes follow the frame
    int silentFrom = -1; // record index from which nothing more is sent
    QSet<int> lostOnce; // record index: first sending lost whole on the way to the PC
    QSet<int> deafOnce; // record index: the first 170 accepting it never reaches the device

    int next = 0;
    bool started = false;
    QMap<int, int> sendings;
    QSet<int> deafened;
    QByteArray replies; // every byte after the block

    void attach(FakeSerialPort &port)
    {
        port.onWrite = [this](FakeSerialPort &p, const QByteArray &bytes) { onWrite(p, bytes); };
    }
    void onWrite(FakeSerialPort &p, const QByteArray &bytes)
    {
        if (bytes == block) {
            next = 0;
            started = false;
            if (!silent)
                p.feedLater(answer.value_or(answerFor(int(records.size()), numVoci)));
            return;
        }
        for (char c : bytes) {
            const quint8 b = quint8(c);
            replies.append(c);
            if (!started) {
                started = b == RegisterDownload::Accept;
                if (started)
                    sendFrame(p);
                continue;
            }
            if (b == RegisterDownload::Accept && deafOnce.contains(next)
                && !deafened.contains(next)) {
                deafened.insert(next);
                continue;
            }
            if (b == RegisterDownload::Accept)
                ++next;
            if (next < records.size())
                sendFrame(p);
        }
    }
    void sendFrame(FakeSerialPort &p)
    {
        if (silentFrom >= 0 && next >= silentFrom)
            return;
        const int n = sendings[next]++;
        QByteArray f = withCheck(records.at(next));
        if (n == 0 && lostOnce.contains(next))
            return;
        if (n == 0 && partialOnce.contains(next))
            f.truncate(8);
        else if (n == 0 && badCheckOnce.contains(next))
            f[16] = char(f.at(16) ^ 0x40);
        else if (n == 0 && junkAfter.contains(next))
            f.append("\x01\x02\x04", 3); // xor 7: never a valid frame with what follows
        p.feedLater(f);
    }
};
