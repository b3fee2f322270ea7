#include "base/outputfile.h"
#include "base/textfile.h"
#include "support/files.h"
#include "support/nodes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Only regular files are replaced: a device or a pipe is written in place, a
// folder, a socket or a disk is refused, and a regular file is still put in
// place whole or not at all.
class TestOutputFile : public QObject {
    Q_OBJECT

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;

    static bool writeAll(OutputFile &f, const QByteArray &bytes)
    {
        return f.open() && f.write(bytes) && f.commit();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void pipeIsWrittenInPlace()
    {
        QVERIFY(makeFifo(path("pipe")));
        FifoReader reader(path("pipe"));
        OutputFile f(path("pipe"));
        QVERIFY2(writeAll(f, "calls\r\n"), qPrintable(f.errorString()));
        QVERIFY(f.isStream());
        QCOMPARE(reader.finish(), QByteArray("calls\r\n"));
        QCOMPARE(nodeType(path("pipe")), QStringLiteral("fifo"));
        // Nothing was left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
            QStringList { "pipe" });
    }

    // Through every way in: a file's own writer, one with a working file (a
    // download's), and the text writer of the settings and rights files.
    void deviceIsWrittenInPlace_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("temporary file") << 0;
        QTest::newRow("working file") << 1;
        QTest::newRow("text lines") << 2;
    }
    void deviceIsWrittenInPlace()
    {
        QFETCH(int, way);
        QString null = path("null");
        if (!makeNullDevice(null))
            null = QStringLiteral("/dev/null"); // safe now: it is never renamed over
        const quint64 inode = inodeOf(null);
        bool written = false;
        if (way == 2) {
            written = TextFile::writeLinesAtomic(null, { "a", "b" });
        } else {
            auto f = way == 0 ? std::make_unique<OutputFile>(null)
                              : std::make_unique<OutputFile>(null, path("null.partial"));
            written = writeAll(*f, QByteArray(100000, 'x'));
        }
        QVERIFY(written);
        QCOMPARE(nodeType(null), QStringLiteral("char"));
        QCOMPARE(inodeOf(null), inode);
        QVERIFY(!QFileInfo::exists(path("null.partial")));
    }

    void fullDeviceSaysNoRoom()
    {
        if (nodeType(QStringLiteral("/dev/full")) != QLatin1String("char"))
            QSKIP("needs /dev/full");
        OutputFile f(QStringLiteral("/dev/full"));
        QVERIFY(f.open());
        f.write(QByteArray(70000, 'x')); // more than a buffer: may fail here or at commit
        QVERIFY(!f.commit());
        QVERIFY(f.noRoom());
        QCOMPARE(f.errorString(), QStringLiteral("no room left on /dev/full"));
        QCOMPARE(nodeType(QStringLiteral("/dev/full")), QStringLiteral("char"));
    }

    void refusedTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("folder") << "folder"
                                << "is a folder";
        QTest::newRow("socket") << "socket"
                                << "is a socket";
    }
    void refusedTargets()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QString target = path("target");
        std::unique_ptr<SocketNode> socket;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(target));
        } else {
            socket = std::make_unique<SocketNode>(target);
            QVERIFY(socket->isBound());
        }
        for (bool working : { false, true }) {
            auto f = working ? std::make_unique<OutputFile>(target, path("target.partial"))
                             : std::make_unique<OutputFile>(target);
            QVERIFY(!f->open());
            QCOMPARE(f->errorString(), QDir::toNativeSeparators(target) + ' ' + why);
            QCOMPARE(nodeType(target), kind);
        }
        QString error;
        QVERIFY(!TextFile::writeLinesAtomic(target, { "x" }, &error));
        QVERIFY(error.endsWith(why));
        QCOMPARE(nodeType(target), kind);
        // Nothing was made beside or inside it.
        QCOMPARE(
            QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "target" });
    }

    void regularFileIsReplacedWhole()
    {
        const QString target = path("calls.csv");
        QVERIFY(writeBytes(target, "old"));
        const quint64 before = inodeOf(target);
        {
            OutputFile f(target);
            QVERIFY(f.open());
            QVERIFY(f.write("new"));
            QCOMPARE(readBytes(target), QByteArray("old")); // nothing in place until commit
            QVERIFY(f.commit());
        }
        QCOMPARE(readBytes(target), QByteArray("new"));
        QVERIFY(inodeOf(target) != before); // put in place, not written over
        {
            OutputFile f(target);
            QVERIFY(f.open());
            QVERIFY(f.write("lost"));
            f.abandon();
        }
        QCOMPARE(readBytes(target), QByteArray("new"));
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList { "calls.csv" });
    }

    void workingFileIsRenamedOrKept()
    {
        const QString target = path("reg.txt");
        QVERIFY(writeBytes(target, "last month"));
        {
            OutputFile f(target, path("reg.partial.txt"));
            QVERIFY(f.open() && f.write("half") && f.flush());
            QCOMPARE(readBytes(path("reg.partial.txt")), QByteArray("half"));
            f.abandon(true);
        }
        QCOMPARE(readBytes(target), QByteArray("last month"));
        QCOMPARE(readBytes(path("reg.partial.txt")), QByteArray("half"));
        // What was written can be written again whole (a download's years
        // changed), and the writing goes on after it.
        OutputFile f(target, path("reg.partial.txt"));
        QVERIFY(f.open() && f.write("first years "));
        QVERIFY(f.rewrite("fitted years "));
        QVERIFY(f.write("and more") && f.commit());
        QCOMPARE(readBytes(target), QByteArray("fitted years and more"));
        QVERIFY(!QFileInfo::exists(path("reg.partial.txt")));
    }

    // A link is followed: the file it points to is replaced, the link stays.
    void linkIsFollowed()
    {
        QVERIFY(writeBytes(path("real.txt"), "old"));
        QVERIFY(QFile::link(path("real.txt"), path("link.txt")));
        OutputFile f(path("link.txt"), path("link.partial.txt"));
        QVERIFY(writeAll(f, "new"));
        QCOMPARE(nodeType(path("link.txt")), QStringLiteral("link"));
        QCOMPARE(readBytes(path("real.txt")), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
