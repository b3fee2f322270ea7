#pragma once

#include <QObject>

class QSocketNotifier;

// The requests to end the program that the system sends (SIGTERM at a
// shutdown, SIGHUP when the session goes), turned into a Qt signal so the
// window closes as the operator would close it, its settings saved. While
// one object exists the handlers are in place; on Windows it never fires.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // Whether the handlers could be put in place.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void endRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
