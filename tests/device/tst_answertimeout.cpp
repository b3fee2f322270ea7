#include "base/texthelpers.h"
#include "device/answertimeout.h"
#include "support/scripteddialogs.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// A message box that stays open for a while, running its own event loop as a real
// modal box does, so timer ticks can arrive while it is shown.
class SlowDialogs : public ScriptedDialogs {
public:
    int openMs = 0;
    void message(const QString &text, const QString &title, Icon icon) override
    {
        ScriptedDialogs::message(text, title, icon);
        QEventLoop loop;
        QTimer::singleShot(openMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

class TestAnswerTimeout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void expiryShowsErrCodOnce();
    void stoppedInTimeStaysQuiet();
    void tickWhileBoxOpenShowsNoSecondBox();
};

static const QString kErrCod = QStringLiteral(
    "Il dispositivo non risponde. Verificare il collegamento e il codice di accesso.");

void TestAnswerTimeout::defaults()
{
    ScriptedDialogs dialogs;
    AnswerTimeout timeout(dialogs, [] { return kErrCod; });
    QCOMPARE(timeout.interval(), 1500);
    QVERIFY(!timeout.isActive());
    QVERIFY(!timeout.Annullato());
}

void TestAnswerTimeout::expiryShowsErrCodOnce()
{
    ScriptedDialogs dialogs;
    AnswerTimeout timeout(dialogs, [] { return kErrCod; });
    timeout.setInterval(20);
    QSignalSpy expired(&timeout, &AnswerTimeout::expired);
    timeout.start();
    QVERIFY(expired.wait(2000));
    QVERIFY(timeout.Annullato());
    QVERIFY(!timeout.isActive());
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.at(0).text, FormattaStringa(kErrCod, 55));
    QCOMPARE(dialogs.shown.at(0).title, QStringLiteral("Errore"));
    QCOMPARE(dialogs.shown.at(0).icon, Dialogs::Icon::Critical);
    // Stopped by its own first tick: nothing more.
    QVERIFY(!expired.wait(100));
    QCOMPARE(dialogs.shown.size(), 1);

    // The flag stays until an operation clears it.
    QVERIFY(timeout.Annullato());
    timeout.clearAnnullato();
    QVERIFY(!timeout.Annullato());
}

void TestAnswerTimeout::stoppedInTimeStaysQuiet()
{
    ScriptedDialogs dialogs;
    AnswerTimeout timeout(dialogs, [] { return kErrCod; });
    timeout.setInterval(50);
    QSignalSpy expired(&timeout, &AnswerTimeout::expired);
    timeout.start();
    QTimer::singleShot(5, &timeout, &AnswerTimeout::stop); // the device answered
    QVERIFY(!expired.wait(200));
    QVERIFY(!timeout.Annullato());
    QCOMPARE(dialogs.shown.size(), 0);
}

void TestAnswerTimeout::tickWhileBoxOpenShowsNoSecondBox()
{
    SlowDialogs dialogs;
    dialogs.openMs = 200; // ten intervals
    AnswerTimeout timeout(dialogs, [] { return kErrCod; });
    timeout.setInterval(20);
    QSignalSpy expired(&timeout, &AnswerTimeout::expired);
    // A command that restarts the timeout from inside the box's event loop.
    QTimer::singleShot(60, &timeout, &AnswerTimeout::start);
    timeout.start();
    QVERIFY(expired.wait(3000));
    QCOMPARE(expired.count(), 1);
    QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
    QVERIFY(!timeout.isActive());
}

QTEST_GUILESS_MAIN(TestAnswerTimeout)
#include "tst_answertimeout.moc"
