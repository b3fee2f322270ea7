// The statements of every released version of the archive stay as they were
// (an archive upgraded today must get what one upgraded then got), and a new
// archive gets the schema it always got.
#include "archive/archivedialect.h"
#include "archive/archiveschema.h"
#include "archive/callarchive.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The versions released so far. A new version adds its statements at the end
// of the files and raises this; the lines above it never change.
constexpr int kReleased = 14;

QString frozenText(const ArchiveDialect &dialect)
{
    QString out;
    const QList<QStringList> upgrades = ArchiveSchema::upgrades(dialect);
    for (int v = 0; v < upgrades.size(); ++v) {
        out += QStringLiteral("-- version %1\n").arg(v + 1);
        for (const QString &statement : upgrades.at(v))
            out += statement + QStringLiteral(";\n");
    }
    return out;
}

} // namespace

class TestArchiveSchema : public QObject {
    Q_OBJECT

    // Compares with the file of data; where they differ, the text made now is
    // left beside the build for a look (and to replace the file when a
    // change of it is meant, which a released version never is).
    void compareWithFile(const QString &text, const QString &name)
    {
        QFile file(QStringLiteral(VOCARD_SCHEMA_DATA "/") + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QString expected = QString::fromUtf8(file.readAll());
        if (text != expected) {
            QFile now(QDir::current().filePath(name));
            if (now.open(QIODevice::WriteOnly | QIODevice::Truncate))
                now.write(text.toUtf8());
            QFAIL(qPrintable(
                QStringLiteral("%1 differs from %2").arg(now.fileName(), file.fileName())));
        }
    }

private slots:
    void releasedVersionsUnchanged_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void releasedVersionsUnchanged()
    {
        QFETCH(bool, server);
        QCOMPARE(ArchiveSchema::version(), kReleased);
        compareWithFile(frozenText(server ? ArchiveDialect::postgres() : ArchiveDialect::sqlite()),
            server ? QStringLiteral("upgrades-postgres.sql")
                   : QStringLiteral("upgrades-sqlite.sql"));
    }

    void newArchiveSchema()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString text;
        {
            CallArchive archive;
            QVERIFY(archive.open(dir.filePath("new.db")));
            QSqlQuery q(archive.database());
            QVERIFY(q.exec("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, "
                           "name"));
            while (q.next())
                text += QStringLiteral("%1 %2 %3\n%4\n")
                            .arg(q.value(0).toString(), q.value(1).toString(),
                                q.value(2).toString(), q.value(3).toString());
        }
        compareWithFile(text, QStringLiteral("new-archive-sqlite.txt"));
    }
};

QTEST_GUILESS_MAIN(TestArchiveSchema)
#include "tst_archiveschema.moc"
