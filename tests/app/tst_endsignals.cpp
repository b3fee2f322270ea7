#include "app/endsignals.h"

#include <QSignalSpy>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

// The system's requests to end (SIGTERM, SIGHUP) reach the event loop as a
// signal, so the window closes as a close does; the handlers go with the object.
class TstEndSignals : public QObject {
    Q_OBJECT

private slots:
    void requestsReachTheEventLoop()
    {
#ifndef Q_OS_UNIX
        QSKIP("The system sends no such signals here.");
#else
        struct sigaction before = {};
        sigaction(SIGTERM, nullptr, &before);
        {
            EndSignals watching;
            QVERIFY(watching.isWatching());
            QSignalSpy spy(&watching, &EndSignals::endRequested);
            std::raise(SIGTERM);
            QTRY_COMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
            std::raise(SIGHUP);
            QTRY_COMPARE(spy.count(), 2);
            QCOMPARE(spy.at(1).at(0).toInt(), SIGHUP);
            // A second object cannot take the handlers from the first.
            EndSignals second;
            QVERIFY(!second.isWatching());
        }
        struct sigaction after = {};
        sigaction(SIGTERM, nullptr, &after);
        QVERIFY(after.sa_handler == before.sa_handler);
        // Watching again after the first is gone.
        EndSignals again;
        QVERIFY(again.isWatching());
#endif
    }
};

QTEST_GUILESS_MAIN(TstEndSignals)
#include "tst_endsignals.moc"
