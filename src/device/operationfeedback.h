#pragma once

#include <QString>

// How a device operation's face (the window, or the command-line tool) takes the
// log lines and the progress; the messages for the operator come with the
// operation's alert() and finished().
class OperationFeedback {
public:
    virtual ~OperationFeedback() = default;

    // A line of the activity log (the window) or of standard error (the tool).
    virtual void logLine(const QString &text) = 0;
    // A progress bar appears with the given maximum, moves, and goes away.
    virtual void progressStarted(int maximum) = 0;
    virtual void progressChanged(int value) = 0;
    virtual void progressEnded() = 0;
};

// How a device operation ended; the command-line tool turns it into its exit code.
enum class OperationOutcome {
    Success,
    Declined, // the operator answered No; nothing was sent
    PortError, // the port could not be opened
    Silent, // the device did not answer in time
    Refused, // the device answered, but not with the acceptance expected
    FileError, // a file could not be read or written
    BadRights, // the rights would give a wrong device image; nothing was sent
    BadClock, // the PC clock lies outside what the device can hold
    Busy, // another device operation is under way
    Superseded, // a new operation of the same kind took its place
    LineFailed, // the line failed while the port was open
};
