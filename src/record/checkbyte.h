#pragma once

#include <QByteArray>

// The device's one-byte answers to a command block or a frame.
namespace DeviceReply {
constexpr quint8 Accept = 170; // accepted: go on
constexpr quint8 Repeat = 165; // not accepted: send it again
} // namespace DeviceReply

// The check byte of a frame: the exclusive or of its bytes. A frame with its
// check byte appended gives 0.
quint8 xorOf(const QByteArray &bytes);
