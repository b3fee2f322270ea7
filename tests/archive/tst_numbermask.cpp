// The masking of numbers: the C++ rule and the SQL built from it agree.
#include "archive/numbermask.h"
#include "sqlagreement.h"

#include <QtTest>

class TestNumberMask : public QObject {
    Q_OBJECT

private slots:
    void sqliteAgreesWithCpp()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "mask");
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        const QStringList wrong = SqlAgreement::maskMismatches(db, ArchiveDialect::Engine::Sqlite);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestNumberMask)
#include "tst_numbermask.moc"
