#pragma once

#include "device/operationfeedback.h"

#include <QObject>
#include <QString>

// What every device operation (register download, rights upload, clock setting,
// register reset) looks like from outside. Each is a state machine that owns its
// timers, its receive buffer and its state; it reacts to the port's receive
// events and its own timer ticks, never waits, never runs a nested event loop and
// never opens a window. Its face (the window, or vocardctl through runToEnd)
// shows the log lines and the progress, and turns the outcome and its detail into
// the message the operator sees.
class DeviceOperation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The name the operation holds the device link under (OperationName).
    virtual QString name() const = 0;
    virtual bool isRunning() const = 0;
    // Ends a running operation at once and without a word (the window is
    // closing, or a new operation of the same kind takes its place): files and
    // port are closed, and finished() reports Superseded. Does nothing when idle.
    virtual void stop() = 0;

Q_SIGNALS:
    // A line for the activity log (the window) or standard error (vocardctl).
    void logLine(const QString &text);
    // A progress bar appears with the given maximum, moves, and goes away.
    void progressStarted(int maximum);
    void progressChanged(int value);
    void progressEnded();
    // A message to show now while the operation goes on (the answer timeout of an
    // upload, which a later reply may still carry on): shown as a failure of the
    // device to answer.
    void alert(const QString &detail);
    // Exactly once per start: how the operation ended, and the text the face
    // shows the operator for it (a message box in the window, standard error in
    // vocardctl); empty when there is nothing to show.
    void finished(OperationOutcome outcome, const QString &detail);
};
