#include "base/endsignals.h"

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

    // The window itself, sent SIGTERM as at a system shutdown, ends normally
    // and writes its settings, as a close does.
    void windowClosesOnTerminate()
    {
#ifndef Q_OS_UNIX
        QSKIP("The system sends no such signals here.");
#else
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("vocard"));
        QVERIFY(QFile::copy(QStringLiteral(VOCARD_WINDOW_PROGRAM), program));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Languages"))));
        for (const QString &name :
            { QStringLiteral("English.lan"), QStringLiteral("Italiano.lan") })
            QVERIFY(QFile::copy(QStringLiteral(VOCARD_LANGUAGES_DIR "/") + name,
                dir.filePath(QStringLiteral("Languages/") + name)));
        const QString settings = dir.filePath(QStringLiteral("Vocard.ini"));
        QProcess window;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(env);
        window.start(program, {});
        QVERIFY(window.waitForStarted());
        // Up and showing its first lines; what it wrote so far is put aside.
        QTest::qWait(1500);
        QFile::remove(settings);
        window.terminate();
        QVERIFY(window.waitForFinished(10000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(QFile::exists(settings));
#endif
    }
};

QTEST_GUILESS_MAIN(TstEndSignals)
#include "tst_endsignals.moc"
