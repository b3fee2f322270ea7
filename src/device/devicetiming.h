#pragma once

// The times of the exchanges with the device (ms). Each operation owns its
// timers and lets them be set shorter for tests; vocardctl's options change them.
namespace DeviceTiming {
constexpr int AnswerTimeout = 1500; // a command block, or a frame, unanswered
constexpr int Resend = 1000; // an unacknowledged upload frame goes again
constexpr int UploadGiveUp = 10000; // an upload that moves no further is given up
constexpr int ReplyRepeat = 1000; // a download frame is overdue: the reply goes again
constexpr int RecordDeadline = 10000; // a download that gets no record for this long stops
constexpr int StaleAfter = 150; // a part of a download frame with no byte for this long is cut
} // namespace DeviceTiming
