#include "base/apppaths.h"

#include <QtTest>

class TestAppPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filesBesideTheApplication();
};

void TestAppPaths::filesBesideTheApplication()
{
    const AppPaths paths{QStringLiteral("/opt/vocard")};
    QCOMPARE(paths.settingsFile(), QStringLiteral("/opt/vocard/Vocard.ini"));
    QCOMPARE(paths.languagesDir(), QStringLiteral("/opt/vocard/Languages"));
    // A folder that ends in a separator (a drive root) gets no second one.
    QCOMPARE(AppPaths{QStringLiteral("/")}.settingsFile(), QStringLiteral("/Vocard.ini"));
    QCOMPARE(AppPaths{QStringLiteral("/opt/vocard/")}.file(QStringLiteral("x.lan")),
             QStringLiteral("/opt/vocard/x.lan"));
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
