#include "archive/serverlocation.h"

#include <QtTest>

// A server location is read by libpq's rules and reaches it as written.
class TestServerLocation : public QObject {
    Q_OBJECT

private slots:
    void readAsLibpqReadsIt_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("driver"); // host, dbname, user, password
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("shown");
        QTest::newRow("everything")
            << "postgresql://clerk:s3cr%40t@db.example.com:5433/"
               "calls?options=-c%20statement_timeout"
               "%3D1&sslmode=require"
            << QStringList { "db.example.com", "calls", "clerk", "s3cr@t" }
            << "port='5433' options='-c statement_timeout=1' sslmode='require'"
            << "postgresql://clerk@db.example.com:5433/calls";
        QTest::newRow("hosts and ports")
            << "postgres://h1:5432,h2,[::1]:5434/db" << QStringList { "h1,h2,::1", "db", "", "" }
            << "port='5432,,5434'"
            << "postgres://h1:5432,h2,[::1]:5434/db";
        QTest::newRow("socket folder") << "postgresql://%2Fvar%2Frun%2Fpostgresql/db"
                                       << QStringList { "/var/run/postgresql", "db", "", "" } << ""
                                       << "postgresql://%2Fvar%2Frun%2Fpostgresql/db";
        QTest::newRow("options only")
            << "postgresql:///calls?host=/tmp/pg&port=5499&application_name=it's%20a\\b&ssl=true"
            << QStringList { "/tmp/pg", "calls", "", "" }
            << "port='5499' application_name='it\\'s a\\\\b' sslmode='require'"
            << "postgresql:///calls";
        QTest::newRow("password in the options")
            << "postgresql://h/db?password=x%3By" << QStringList { "h", "db", "", "x;y" } << ""
            << "postgresql://h/db";
    }
    void readAsLibpqReadsIt()
    {
        QFETCH(QString, location);
        QFETCH(QStringList, driver);
        QFETCH(QString, options);
        QFETCH(QString, shown);
        const ServerLocation s = ServerLocation::parse(location);
        QCOMPARE(s.error, QString());
        QCOMPARE((QStringList {
                     s.value("host"), s.value("dbname"), s.value("user"), s.value("password") }),
            driver);
        QCOMPARE(s.keywordString(ServerLocation::quotedByDriver()), options);
        QCOMPARE(s.shown, shown);
        QCOMPARE(s.hasPassword(), !driver.at(3).isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("why");
        QTest::newRow("port too high") << "postgresql://h:99999/db"
                                       << "port 99999";
        QTest::newRow("port zero") << "postgresql://[::1]:0/db"
                                   << "port 0";
        QTest::newRow("port not a number") << "postgresql://h:54x/db"
                                           << "port 54x";
        QTest::newRow("port option") << "postgresql:///db?port=70000"
                                     << "port 70000";
        QTest::newRow("bad escape") << "postgresql://h/d%zzb"
                                    << "database name";
        QTest::newRow("escaped nul") << "postgresql://us%00er@h/db"
                                     << "user name";
        QTest::newRow("no value") << "postgresql://h/db?sslmode"
                                  << "\"sslmode\"";
        QTest::newRow("semicolon") << "postgresql://h/db?options=-c%20a%3Db%3Bc"
                                   << "options";
        QTest::newRow("open bracket") << "postgresql://[::1/db"
                                      << "]";
    }
    void refused()
    {
        QFETCH(QString, location);
        QFETCH(QString, why);
        const QString error = ServerLocation::parse(location).error;
        QVERIFY2(error.contains(why), qPrintable(error));
    }

    // However the password is written, no part of it shows.
    void shownWithoutPassword()
    {
        for (const char *location : { "postgresql://u:p@ss@host/db?x=1",
                 "postgresql://u:p/ss@host/db", "postgresql://u:pss@host:5432/db?password=pss" }) {
            const QString shown = ServerLocation::parse(location).shown;
            QVERIFY2(!shown.contains("ss") && shown.startsWith("postgresql://u@host"),
                qPrintable(shown));
        }
    }

    void keywordStrings()
    {
        QVERIFY(ServerLocation::isServer(" service=vocard"));
        QVERIFY(ServerLocation::isServer("POSTGRESQL://h/db"));
        QVERIFY(!ServerLocation::isServer("/home/x/postgresql.sqlite"));
        const ServerLocation s = ServerLocation::parse("service=vocard password=secret");
        QCOMPARE(s.error, QString());
        QVERIFY(s.hasPassword());
        QCOMPARE(s.shown, QStringLiteral("service=vocard"));
        QVERIFY(!ServerLocation::parse("service=vocard").hasPassword());
    }
};

QTEST_GUILESS_MAIN(TestServerLocation)
#include "tst_serverlocation.moc"
