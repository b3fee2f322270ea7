#pragma once

#include <QByteArray>

// The check byte of a frame: the exclusive or of its bytes. A frame with its
// check byte appended gives 0.
quint8 xorOf(const QByteArray &bytes);
