#include "base/textfile.h"
#include "base/texthelpers.h"
#include "device/devicelink.h"
#include "device/deviceprofile.h"
#include "lang/stringhe.h"
#include "register/recorddecoder.h"
#include "register/registerdownload.h"
#include "registerfixtures.h"
#include "support/fakeserialport.h"
#include "support/scripteddialogs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRegisterDownload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordsFor_data();
    void recordsFor();
    void saveDialogRequest();

    void downloadWithFaults();
    void emptyRegister();
    void addressBelowRegister();
    void silentDevice();
    void portCannotOpen();
    void filesCannotBeCreated_data();
    void filesCannotBeCreated();
    void dumpWriteFails();
    void deviceStopsMidway();
    void lineFailsMidway();
    void refusedWhileAnotherOperationRuns();
    void restartDuringFetching();
    void restartDuringAnswerWait();
    void stopKeepsWhatCame();
    void secondDownloadContinuesTheYear();

private:
    RegisterDownload::Request request(const QString &name = QStringLiteral("reg.txt")) const
    {
        return { dir->filePath(name), QStringLiteral("1234"), 9 };
    }
    // Export lines and dump the records give, decoded from a year.
    static QByteArray expectedExport(
        const QList<QByteArray> &records, qint16 year, const Stringhe &s)
    {
        QByteArray out;
        for (const QString &l : CallExport::headerLines(CallExport::titles(s)))
            out += Cp1252::encode(l) + "\r\n";
        RecordDecoder d(year);
        for (const QByteArray &r : records)
            if (const auto line = d.decode(withCheck(r)))
                out += Cp1252::encode(*line) + "\r\n";
        return out;
    }
    static QByteArray expectedDump(const QList<QByteArray> &records)
    {
        QByteArray out;
        for (const QByteArray &r : records)
            out += withCheck(r);
        return out;
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<FakeSerialPort> comm1, comm2;
    std::unique_ptr<DeviceLink> link;
    std::unique_ptr<Stringhe> stringhe;
    std::unique_ptr<RecordingFeedback> feedback;
    qint16 anno = 2007;
    std::unique_ptr<RecordDecoder> decoder;
    std::unique_ptr<RegisterDownload> download;
    FakeDevice device;
};

void TestRegisterDownload::init()
{
    FakeSerialPort::resetWorld();
    dir = std::make_unique<QTemporaryDir>();
    dialogs = std::make_unique<ScriptedDialogs>();
    comm1 = std::make_unique<FakeSerialPort>();
    comm2 = std::make_unique<FakeSerialPort>();
    comm2->setCommPort(1);
    link = std::make_unique<DeviceLink>(*comm1, *comm2, DeviceProfile::builtIn().preamble, *dialogs,
        [] { return QStringLiteral("ErrCod"); });
    link->Timer1().setInterval(20);
    link->Timer3().setInterval(200);
    stringhe = std::make_unique<Stringhe>();
    feedback = std::make_unique<RecordingFeedback>();
    anno = 2007;
    decoder = std::make_unique<RecordDecoder>(anno);
    download = std::make_unique<RegisterDownload>(*link, *decoder, *stringhe, *feedback);
    download->setFrameTimeout(400);
    device = FakeDevice();
    device.block = GenChiave(0, QStringLiteral("1234"), DeviceProfile::builtIn().preamble);
    device.attach(*comm1);
}

void TestRegisterDownload::cleanup()
{
    download.reset();
    decoder.reset();
    link.reset();
    comm1.reset();
    comm2.reset();
}

void TestRegisterDownload::recordsFor_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("numVoci");
    QTest::addColumn<int>("expected");
    QTest::newRow("one record") << QByteArray("\x00\x22\x10\x00", 4) << 17 << 1;
    QTest::newRow("remainder dropped") << QByteArray("\x00\x22\x1F\xFF", 4) << 17 << 1;
    QTest::newRow("just the images") << QByteArray("\x00\x22\x00\x07", 4) << 17 << 0;
    QTest::newRow("one byte short: toward zero") << QByteArray("\x00\x21\xFF\x00", 4) << 17 << 0;
    QTest::newRow("a record below") << QByteArray("\x00\x21\xF0\x00", 4) << 17 << -1;
    QTest::newRow("largest address") << QByteArray("\xFF\xFF\xFF\x00", 4) << 33 << 1047519;
}

void TestRegisterDownload::recordsFor()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, numVoci);
    QFETCH(int, expected);
    QCOMPARE(RegisterDownload::recordsFor(answer, numVoci), expected);
}

void TestRegisterDownload::saveDialogRequest()
{
    Stringhe s;
    s.setDescrFileTesto(QStringLiteral("File di testo"));
    s.setDescrTuttiFi(QStringLiteral("Tutti i file"));
    s.setTitoloFinSalvaFi(QStringLiteral("Salva con nome"));
    const Dialogs::FileRequest r = RegisterDownload::exportFileRequest(s, QStringLiteral("/app"));
    QCOMPARE(r.filter, QStringLiteral("File di testo (*.txt)|*.txt|Tutti i file (*.*)|*.*"));
    QCOMPARE(r.title, QStringLiteral("Salva con nome"));
    QCOMPARE(r.initialName, QStringLiteral("*.txt"));
    QCOMPARE(r.folder, QStringLiteral("/app"));
}

// Bad check bytes, a cut-short first frame, stray bytes behind an accepted frame
// and an empty record: every record lands once, in order, and the last is answered.
void TestRegisterDownload::downloadWithFaults()
{
    device.records = { record(1, 11), record(2, 12), record(3, 1), QByteArray(16, '\xFF'),
        record(4, 2), record(5, 2) };
    device.partialOnce = { 0, 4 };
    device.badCheckOnce = { 1, 5 };
    device.junkAfter = { 2 };
    QSignalSpy finished(download.get(), &RegisterDownload::finished);

    download->start(request());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Success);

    // The command block, then the start byte; the last frame is answered 170.
    QVERIFY(comm1->written.startsWith(device.block));
    QCOMPARE(device.replies.at(0), char(170));
    QCOMPARE(quint8(device.replies.back()), quint8(170));
    // Two cut short, two bad check bytes, and the next frame out of step
    // behind the stray bytes.
    QCOMPARE(device.replies.count(char(165)), 5);
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());

    QCOMPARE(fileBytes(dir->filePath("reg.bin")), expectedDump(device.records));
    QCOMPARE(fileBytes(dir->filePath("reg.txt")), expectedExport(device.records, 2007, *stringhe));
    QCOMPARE(anno, qint16(2008)); // January after December moved the year
    QCOMPARE(download->RecordAttesi(), 6);
    QCOMPARE(download->RecordRicevuti(), 6);

    const QByteArray exported = fileBytes(dir->filePath("reg.txt"));
    QCOMPARE(download->TextTab(), QStringLiteral("Log:\t6\r\n") + Cp1252::decode(exported));
    QCOMPARE(feedback->log, QStringList { stringhe->Finito() });
    QCOMPARE(feedback->maximum, 6);
    QCOMPARE(feedback->progress, (QList<int> { -1, 1, 2, 3, 4, 5, 6, -2 }));
    QVERIFY(dialogs->shown.isEmpty());
}

void TestRegisterDownload::emptyRegister()
{
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Success);
    QCOMPARE(download->TextTab(), QStringLiteral("Log:\t0\r\n"));
    QCOMPARE(feedback->log, QStringList { stringhe->MessRegVuoto() });
    QVERIFY(device.replies.isEmpty()); // no start byte
    QCOMPARE(fileBytes(dir->filePath("reg.txt")), expectedExport({}, 2007, *stringhe));
    QVERIFY(QFileInfo::exists(dir->filePath("reg.bin")));
    QCOMPARE(QFileInfo(dir->filePath("reg.bin")).size(), 0);
    QVERIFY(!comm1->isOpen());
    QVERIFY(feedback->progress.isEmpty());
}

void TestRegisterDownload::addressBelowRegister()
{
    device.answer = QByteArray("\x00\x11\xF0\x00", 4); // 16 bytes below 9 images
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Refused);
    QVERIFY(device.replies.isEmpty());
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
    QCOMPARE(feedback->log.size(), 1);
    QVERIFY(feedback->log.at(0).contains(QStringLiteral("0011F0")));
    QCOMPARE(fileBytes(dir->filePath("reg.txt")), expectedExport({}, 2007, *stringhe));
}

// The answer timeout has shown its message; the download ends with the files
// closed (the export holds its header) and the link free for the next operation.
void TestRegisterDownload::silentDevice()
{
    device.silent = true;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Silent);
    QCOMPARE(dialogs->count(QStringLiteral("message")), 1);
    QCOMPARE(dialogs->shown.at(0).title, QStringLiteral("Errore"));
    QVERIFY(link->Timer3().Annullato());
    QVERIFY(!link->Timer3().isActive());
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
    QVERIFY(device.replies.isEmpty());
    QCOMPARE(fileBytes(dir->filePath("reg.txt")), expectedExport({}, 2007, *stringhe));
}

void TestRegisterDownload::portCannotOpen()
{
    comm1->failOpen = true;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::PortError);
    QCOMPARE(dialogs->shown.size(), 1);
    QCOMPARE(dialogs->shown.at(0).text, FormattaStringa(stringhe->MessErrSer(), 55));
    QVERIFY(!link->isBusy());
    QVERIFY(!link->Timer3().isActive());
}

void TestRegisterDownload::filesCannotBeCreated_data()
{
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("named");
    // A folder in the way of the dump, then of the export itself.
    QTest::newRow("dump") << QStringLiteral("a.txt") << QStringLiteral("a.bin");
    QTest::newRow("export") << QStringLiteral("b.txt") << QStringLiteral("b.txt");
}

void TestRegisterDownload::filesCannotBeCreated()
{
    QFETCH(QString, exportName);
    QFETCH(QString, named);
    QVERIFY(QDir(dir->path()).mkdir(named));
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request(exportName));
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::FileError);
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY2(dialogs->shown.at(0).text.contains(QDir::toNativeSeparators(dir->filePath(named))),
        qPrintable(dialogs->shown.at(0).text));
    QVERIFY(comm1->written.isEmpty());
    QCOMPARE(comm1->opens, 0);
    QVERIFY(!link->isBusy());
}

// A full medium under the dump: the frame is not acknowledged, the export keeps
// what it had, the message names the dump.
void TestRegisterDownload::dumpWriteFails()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), dir->filePath("reg.bin")));
    device.records = { record(1, 3), record(2, 3) };
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::FileError);
    QCOMPARE(device.replies, QByteArray(1, char(170))); // the start byte only
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY(dialogs->shown.at(0).text.contains(QDir::toNativeSeparators(dir->filePath("reg.bin"))));
    QVERIFY(dialogs->shown.at(0).text.contains(QStringLiteral("0 of 2")));
    QCOMPARE(fileBytes(dir->filePath("reg.txt")), expectedExport({}, 2007, *stringhe));
    QVERIFY(!comm1->isOpen());
}

// No record for the frame timeout: what came is kept and shown, the log and the
// message say how many of how many.
void TestRegisterDownload::deviceStopsMidway()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4), record(4, 4), record(5, 5) };
    device.silentFrom = 3;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Silent);
    // Timer1 kept repeating the 170 meanwhile.
    QVERIFY(device.replies.count(char(170)) > 4);
    const QList<QByteArray> got = device.records.mid(0, 3);
    QCOMPARE(fileBytes(dir->filePath("reg.bin")), expectedDump(got));
    QCOMPARE(fileBytes(dir->filePath("reg.txt")), expectedExport(got, 2007, *stringhe));
    QVERIFY(feedback->log.join('\n').contains(QStringLiteral("3 of 5")));
    QCOMPARE(dialogs->shown.size(), 1);
    QVERIFY(dialogs->shown.at(0).text.contains(QStringLiteral("3 of 5")));
    QVERIFY(download->TextTab().startsWith(QStringLiteral("Log:\t5\r\n")));
    QCOMPARE(download->TextTab().count(QStringLiteral("\r\n")), 1 + 2 + 3);
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
    QVERIFY(!link->Timer1().isActive());
    QCOMPARE(feedback->progress.back(), -2);
}

void TestRegisterDownload::lineFailsMidway()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4) };
    device.silentFrom = 2;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QTRY_COMPARE_WITH_TIMEOUT(download->RecordRicevuti(), 2, 5000);
    comm1->injectLineError(QStringLiteral("cable pulled"));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::PortError);
    QVERIFY(dialogs->shown.at(0).text.contains(QStringLiteral("cable pulled")));
    QVERIFY(dialogs->shown.at(0).text.contains(QStringLiteral("2 of 3")));
    QCOMPARE(fileBytes(dir->filePath("reg.bin")), expectedDump(device.records.mid(0, 2)));
    QVERIFY(!link->Timer1().isActive());
}

void TestRegisterDownload::refusedWhileAnotherOperationRuns()
{
    QVERIFY(link->begin(QStringLiteral("upload")));
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Busy);
    QCOMPARE(comm1->opens, 0);
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.txt")));
    QCOMPARE(link->current(), QStringLiteral("upload"));
    QCOMPARE(feedback->log.size(), 1);
}

// A click during a download starts again: the files are made anew and only the
// second run's records end in them.
void TestRegisterDownload::restartDuringFetching()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4) };
    device.silentFrom = 2;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request(QStringLiteral("first.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(download->RecordRicevuti(), 2, 5000);

    device.silentFrom = -1;
    device.sendings.clear();
    download->start(request(QStringLiteral("second.txt")));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Superseded);
    QCOMPARE(finished.at(1).at(0).value<OperationOutcome>(), OperationOutcome::Success);
    QCOMPARE(fileBytes(dir->filePath("first.bin")), expectedDump(device.records.mid(0, 2)));
    QCOMPARE(fileBytes(dir->filePath("second.bin")), expectedDump(device.records));
    QVERIFY(!link->isBusy());
}

// A second click while the first waits for the device's answer: the first wait
// gives way (its start() returns without touching anything) and the second runs
// to the end.
void TestRegisterDownload::restartDuringAnswerWait()
{
    device.records = { record(1, 3), record(2, 3) };
    device.silent = true;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    QTimer::singleShot(30, [this] {
        device.silent = false;
        download->start(request(QStringLiteral("second.txt")));
    });
    download->start(request(QStringLiteral("first.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Superseded);
    QCOMPARE(finished.at(1).at(0).value<OperationOutcome>(), OperationOutcome::Success);
    QVERIFY(dialogs->shown.isEmpty()); // the first run's Timer3 was stopped
    QCOMPARE(fileBytes(dir->filePath("second.bin")), expectedDump(device.records));
    QCOMPARE(QFileInfo(dir->filePath("first.bin")).size(), 0);
}

// The window closing: no message, the files keep what came, the link is free.
void TestRegisterDownload::stopKeepsWhatCame()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4) };
    device.silentFrom = 2;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QTRY_COMPARE_WITH_TIMEOUT(download->RecordRicevuti(), 2, 5000);
    download->stop();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<OperationOutcome>(), OperationOutcome::Superseded);
    QVERIFY(dialogs->shown.isEmpty());
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
    QVERIFY(!link->Timer1().isActive());
    QCOMPARE(fileBytes(dir->filePath("reg.bin")), expectedDump(device.records.mid(0, 2)));
    QCOMPARE(fileBytes(dir->filePath("reg.txt")),
        expectedExport(device.records.mid(0, 2), 2007, *stringhe));
}

void TestRegisterDownload::secondDownloadContinuesTheYear()
{
    device.records = { record(1, 11), record(2, 12) };
    QCOMPARE(download->run(request(QStringLiteral("one.txt"))), OperationOutcome::Success);
    QCOMPARE(anno, qint16(2007));
    device.records = { record(3, 1), record(4, 2) };
    QCOMPARE(download->run(request(QStringLiteral("two.txt"))), OperationOutcome::Success);
    QCOMPARE(anno, qint16(2008));
    QVERIFY(fileBytes(dir->filePath("two.txt")).contains("3\t2\t1\t1\t10\t30\t\"12\""));
}

QTEST_MAIN(TestRegisterDownload)
#include "tst_registerdownload.moc"
