#include "base/activitylog.h"
#include "base/textfile.h"
#include "base/texthelpers.h"
#include "device/devicelink.h"
#include "device/deviceprofile.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "record/recorddecoder.h"
#include "record/recordframe.h"
#include "register/exportwriter.h"
#include "register/registerdownload.h"
#include "register/registerkeys.h"
#include "registerfixtures.h"
#include "support/fakeserialport.h"
#include "support/files.h"
#include "support/nodes.h"
#include "support/scripteddialogs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestRegisterDownload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordsForAnswer_data();
    void recordsForAnswer();

    void downloadWithFaults();
    void emptyRegister();
    void addressBelowRegister();
    void silentDevice();
    void portCannotOpen();
    void filesCannotBeCreated_data();
    void filesCannotBeCreated();
    void dumpWriteFails();
    void pipeAndDeviceTargets();
    void deviceStopsMidway();
    void lineFailsMidway();
    void failureSaysItOnceInTheLanguage();
    void refusedWhileAnotherOperationRuns();
    void restartDuringFetching();
    void restartDuringAnswerWait();
    void stopKeepsWhatCame();
    void secondDownloadContinuesTheYear();
    void noCallAfterToday();
    void strayByteBeforeTheBlock();
    void failedDownloadKeepsLastExport_data();
    void failedDownloadKeepsLastExport();
    void silentThenSuccessful();
    void lostFrameIsAskedForAgain();
    void lostAcceptanceDoesNotDouble();
    void identicalConsecutiveRecords();
    void lostIdenticalRecordIsNamed();

private:
    OperationOutcome outcomeOf(const QSignalSpy &finished, int i = 0) const
    {
        return finished.at(i).at(0).value<OperationOutcome>();
    }
    QString detailOf(const QSignalSpy &finished, int i = 0) const
    {
        return finished.at(i).at(1).toString();
    }
    // Runs a download to its end.
    OperationOutcome runDownload(const RegisterDownload::Request &r)
    {
        QSignalSpy finished(download.get(), &RegisterDownload::finished);
        download->start(r);
        if (finished.isEmpty() && !finished.wait(5000))
            return OperationOutcome::Superseded;
        return outcomeOf(finished);
    }
    RegisterDownload::Request request(const QString &name = QStringLiteral("reg.txt")) const
    {
        return { dir->filePath(name), QStringLiteral("1234"), 9, QDate(), {} };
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
    std::unique_ptr<NoisyPort> comm1;
    std::unique_ptr<FakeSerialPort> comm2;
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
    comm1 = std::make_unique<NoisyPort>();
    comm2 = std::make_unique<FakeSerialPort>();
    comm2->setCommPort(1);
    link = std::make_unique<DeviceLink>(*comm1, *comm2, DeviceProfile::builtIn().preamble);
    stringhe = std::make_unique<Stringhe>();
    feedback = std::make_unique<RecordingFeedback>();
    anno = 2007;
    decoder = std::make_unique<RecordDecoder>(anno);
    download = std::make_unique<RegisterDownload>(*link, *decoder, *stringhe);
    feedback->follow(*download);
    download->setReplyRepeat(60);
    download->setStaleAfter(20);
    download->setAnswerTimeout(200);
    download->setRecordDeadline(600);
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

void TestRegisterDownload::recordsForAnswer_data()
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

void TestRegisterDownload::recordsForAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, numVoci);
    QFETCH(int, expected);
    QCOMPARE(RecordFrame::recordsForAnswer(answer, numVoci), expected);
    // The device's side of the same rule gives back the count.
    if (expected >= 0)
        QCOMPARE(
            RecordFrame::recordsForAnswer(RecordFrame::encodeAnswer(expected, numVoci), numVoci),
            expected);
}

// Bad check bytes, cut-short frames, stray bytes behind an accepted frame and an
// empty record: every record lands once, in order, and the last is answered.
void TestRegisterDownload::downloadWithFaults()
{
    device.records = { record(1, 11), record(2, 12), record(3, 1), QByteArray(16, '\xFF'),
        record(4, 2), record(5, 2) };
    device.partialOnce = { 0, 4 };
    device.badCheckOnce = { 1, 5 };
    device.junkAfter = { 2 };
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    QSignalSpy answered(download.get(), &RegisterDownload::answerReceived);

    download->start(request());
    QVERIFY(finished.wait(5000));
    QCOMPARE(outcomeOf(finished), OperationOutcome::Success);
    QCOMPARE(detailOf(finished), QString());
    QCOMPARE(download->ending(), RegisterDownload::Ending::Completed);

    // The command block, then the start byte; the last frame is answered 170.
    QVERIFY(comm1->written.startsWith(device.block));
    QCOMPARE(device.replies.at(0), char(170));
    QCOMPARE(quint8(device.replies.back()), quint8(170));
    // Two cut short, two bad check bytes; the stray bytes went with the reply.
    QCOMPARE(device.replies.count(char(165)), 4);
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());

    QCOMPARE(readBytes(dir->filePath("reg.bin")), expectedDump(device.records));
    QCOMPARE(readBytes(dir->filePath("reg.txt")), expectedExport(device.records, 2007, *stringhe));
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.partial.txt")));
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.partial.bin")));
    QCOMPARE(anno, qint16(2008)); // January after December moved the year
    QCOMPARE(download->RecordAttesi(), 6);
    QCOMPARE(download->RecordRicevuti(), 6);
    QCOMPARE(download->acceptedRecords(), device.records.join());
    QCOMPARE(download->shownExportPath(), dir->filePath("reg.txt"));
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.at(0).at(0).toInt(), 6);

    QCOMPARE(feedback->log, QStringList { stringhe->Finito() });
    QCOMPARE(feedback->maximum, 6);
    QCOMPARE(feedback->progress, (QList<int> { -1, 1, 2, 3, 4, 5, 6, -2 }));
}

// The export holds its header and the dump nothing; both replace older files.
void TestRegisterDownload::emptyRegister()
{
    QVERIFY(writeBytes(dir->filePath("reg.bin"), "last month"));
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    QSignalSpy answered(download.get(), &RegisterDownload::answerReceived);
    download->start(request());
    QVERIFY(finished.wait(2000));
    QCOMPARE(outcomeOf(finished), OperationOutcome::Success);
    QCOMPARE(answered.at(0).at(0).toInt(), 0);
    QCOMPARE(feedback->log, QStringList { stringhe->MessRegVuoto() });
    QVERIFY(device.replies.isEmpty()); // no start byte
    QCOMPARE(readBytes(dir->filePath("reg.txt")), expectedExport({}, 2007, *stringhe));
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
    QVERIFY(finished.wait(2000));
    QCOMPARE(outcomeOf(finished), OperationOutcome::Refused);
    QVERIFY(detailOf(finished).contains(QStringLiteral("0011F0")));
    QVERIFY(device.replies.isEmpty());
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
    QCOMPARE(feedback->log.size(), 1);
    QVERIFY(feedback->log.at(0).contains(QStringLiteral("0011F0")));
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
}

// The answer timeout fires once: the face shows ErrCod; the link is free.
void TestRegisterDownload::silentDevice()
{
    device.silent = true;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QVERIFY(finished.isEmpty());
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(outcomeOf(finished), OperationOutcome::Silent);
    QCOMPARE(detailOf(finished), FormattaStringa(stringhe->ErrCod(), 55));
    QCOMPARE(download->ending(), RegisterDownload::Ending::AnswerTimeout);
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
    QVERIFY(device.replies.isEmpty());
    QVERIFY(feedback->log.isEmpty());
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
    QVERIFY(!finished.wait(300)); // one end only
}

void TestRegisterDownload::portCannotOpen()
{
    comm1->failOpen = true;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(outcomeOf(finished), OperationOutcome::PortError);
    // MessErrSer, and the port's reason naming it.
    QCOMPARE(detailOf(finished),
        FormattaStringa(stringhe->MessErrSer(), 55) + "\r\n" + comm1->errorString());
    QVERIFY(comm1->errorString().startsWith("COM"));
    QCOMPARE(download->ending(), RegisterDownload::Ending::PortUnavailable);
    QVERIFY(!link->isBusy());
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
}

void TestRegisterDownload::filesCannotBeCreated_data()
{
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("named");
    // A folder in the way of the dump, of the export, of a partial file.
    QTest::newRow("dump") << QStringLiteral("a.txt") << QStringLiteral("a.bin");
    QTest::newRow("export") << QStringLiteral("b.txt") << QStringLiteral("b.txt");
    QTest::newRow("partial export") << QStringLiteral("c.txt") << QStringLiteral("c.partial.txt");
}

void TestRegisterDownload::filesCannotBeCreated()
{
    QFETCH(QString, exportName);
    QFETCH(QString, named);
    QVERIFY(QDir(dir->path()).mkdir(named));
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request(exportName));
    QCOMPARE(outcomeOf(finished), OperationOutcome::FileError);
    QVERIFY2(detailOf(finished).contains(QDir::toNativeSeparators(dir->filePath(named))),
        qPrintable(detailOf(finished)));
    // A chosen name that is a folder is refused as such.
    if (!named.contains(QLatin1String("partial")))
        QVERIFY2(detailOf(finished).contains(QStringLiteral(" is a folder)")),
            qPrintable(detailOf(finished)));
    QCOMPARE(download->ending(), RegisterDownload::Ending::Failed);
    QVERIFY(comm1->written.isEmpty());
    QCOMPARE(comm1->opens, 0);
    QVERIFY(!link->isBusy());
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty()); // no partial left
}

// A full medium under the dump: the frame is not acknowledged, the message
// names the file, and the chosen names are not touched.
void TestRegisterDownload::dumpWriteFails()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), dir->filePath("reg.partial.bin")));
    device.records = { record(1, 3), record(2, 3) };
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QVERIFY(finished.wait(5000));
    QCOMPARE(outcomeOf(finished), OperationOutcome::FileError);
    QCOMPARE(device.replies, QByteArray(1, char(170))); // the start byte only
    const QString detail = detailOf(finished);
    QVERIFY(detail.contains(QDir::toNativeSeparators(dir->filePath("reg.partial.bin"))));
    QVERIFY(detail.contains(QStringLiteral("0 of 2")));
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.txt")));
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.bin")));
    QVERIFY(!comm1->isOpen());
}

// A pipe chosen as the export and a device in place of the dump get the
// records as they come; neither is renamed over.
void TestRegisterDownload::pipeAndDeviceTargets()
{
    QVERIFY(makeFifo(dir->filePath("reg.txt")));
    if (!makeNullDevice(dir->filePath("reg.bin")))
        QSKIP("device nodes cannot be made here");
    FifoReader reader(dir->filePath("reg.txt"));
    device.records = { record(1, 3), record(2, 3), record(3, 4) };
    QCOMPARE(runDownload(request()), OperationOutcome::Success);
    QCOMPARE(reader.finish(), expectedExport(device.records, 2007, *stringhe));
    QCOMPARE(nodeType(dir->filePath("reg.txt")), QStringLiteral("fifo"));
    QCOMPARE(nodeType(dir->filePath("reg.bin")), QStringLiteral("char"));
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.partial.txt")));
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.partial.bin")));
}

// No record for the deadline: what came is kept under the partial names and
// shown; the log and the message say how many of how many, and where.
void TestRegisterDownload::deviceStopsMidway()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4), record(4, 4), record(5, 5) };
    device.silentFrom = 3;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QVERIFY(finished.wait(5000));
    QCOMPARE(outcomeOf(finished), OperationOutcome::Silent);
    // The overdue frame was asked for again meanwhile.
    QVERIFY(device.replies.count(char(165)) >= 3);
    const QList<QByteArray> got = device.records.mid(0, 3);
    QCOMPARE(readBytes(dir->filePath("reg.partial.bin")), expectedDump(got));
    QCOMPARE(readBytes(dir->filePath("reg.partial.txt")), expectedExport(got, 2007, *stringhe));
    QVERIFY(!QFileInfo::exists(dir->filePath("reg.txt")));
    QCOMPARE(download->shownExportPath(), dir->filePath("reg.partial.txt"));
    const QString partialTxt = QDir::toNativeSeparators(dir->filePath("reg.partial.txt"));
    QVERIFY(feedback->log.join('\n').contains(QStringLiteral("3 of 5")));
    QVERIFY(feedback->log.join('\n').contains(partialTxt));
    QVERIFY(detailOf(finished).contains(QStringLiteral("3 of 5")));
    QVERIFY(detailOf(finished).contains(partialTxt));
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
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
    QCOMPARE(outcomeOf(finished), OperationOutcome::PortError);
    QVERIFY(detailOf(finished).contains(QStringLiteral("cable pulled")));
    QVERIFY(detailOf(finished).contains(QStringLiteral("2 of 3")));
    QCOMPARE(readBytes(dir->filePath("reg.partial.bin")), expectedDump(device.records.mid(0, 2)));
}

// A failed download in Italian: every line once, in Italian only.
void TestRegisterDownload::failureSaysItOnceInTheLanguage()
{
    ActivityLog log;
    QVERIFY(CaricaLingua(*stringhe, QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan"), log));
    const ExtraTexts &italian = stringhe->extra();
    using K = RegisterKey;
    device.records = { record(1, 3), record(2, 3), record(3, 4), record(4, 4), record(5, 5) };
    device.silentFrom = 3;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QVERIFY(finished.wait(5000));
    const QString partial = QDir::toNativeSeparators(dir->filePath("reg.partial.txt"));
    const QString dump = QDir::toNativeSeparators(dir->filePath("reg.partial.bin"));
    const QStringList expected { italian.text(K::MessNessunRecord).arg(1),
        italian.text(K::MessRecordRicevuti).arg(3).arg(5),
        italian.text(K::MessRicevutoResta).arg(partial, dump) };
    QCOMPARE(detailOf(finished), expected.join(QStringLiteral("\r\n")));
    for (const QString &line : expected)
        QCOMPARE(feedback->log.count(line), 1);
    for (const K key : { K::MessNessunRecord, K::MessRecordRicevuti, K::MessRicevutoResta }) {
        const QString english = ExtraTexts::builtInText(key).section(QLatin1Char('%'), 0, 0);
        QVERIFY2(!feedback->log.join('\n').contains(english), qPrintable(english));
    }
}

void TestRegisterDownload::refusedWhileAnotherOperationRuns()
{
    QVERIFY(link->begin(QStringLiteral("upload")));
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QCOMPARE(outcomeOf(finished), OperationOutcome::Busy);
    QCOMPARE(comm1->opens, 0);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(link->current(), QStringLiteral("upload"));
    QCOMPARE(feedback->log.size(), 1);
}

// A click during a download starts again: the first keeps what it had under
// its partial names, and only the second run's records reach the chosen files.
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
    QCOMPARE(outcomeOf(finished, 0), OperationOutcome::Superseded);
    QCOMPARE(outcomeOf(finished, 1), OperationOutcome::Success);
    QCOMPARE(readBytes(dir->filePath("first.partial.bin")), expectedDump(device.records.mid(0, 2)));
    QVERIFY(!QFileInfo::exists(dir->filePath("first.bin")));
    QCOMPARE(readBytes(dir->filePath("second.bin")), expectedDump(device.records));
    QVERIFY(!link->isBusy());
}

// A second click while the first waits for the device's answer: the first
// gives way without a message, the second runs to the end.
void TestRegisterDownload::restartDuringAnswerWait()
{
    device.records = { record(1, 3), record(2, 3) };
    device.silent = true;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request(QStringLiteral("first.txt")));
    QTimer::singleShot(30, this, [this] {
        device.silent = false;
        download->start(request(QStringLiteral("second.txt")));
    });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    QCOMPARE(outcomeOf(finished, 0), OperationOutcome::Superseded);
    QCOMPARE(outcomeOf(finished, 1), OperationOutcome::Success);
    QCOMPARE(readBytes(dir->filePath("second.bin")), expectedDump(device.records));
    QVERIFY(!QFileInfo::exists(dir->filePath("first.bin")));
    QVERIFY(!QFileInfo::exists(dir->filePath("first.partial.bin")));
    QVERIFY(!finished.wait(400)); // the first run's answer timeout is gone
}

// The window closing: no message, the partial files keep what came, the link is free.
void TestRegisterDownload::stopKeepsWhatCame()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4) };
    device.silentFrom = 2;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    QTRY_COMPARE_WITH_TIMEOUT(download->RecordRicevuti(), 2, 5000);
    download->stop();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(outcomeOf(finished), OperationOutcome::Superseded);
    QCOMPARE(detailOf(finished), QString());
    QVERIFY(!comm1->isOpen());
    QVERIFY(!link->isBusy());
    QCOMPARE(readBytes(dir->filePath("reg.partial.bin")), expectedDump(device.records.mid(0, 2)));
    QCOMPARE(readBytes(dir->filePath("reg.partial.txt")),
        expectedExport(device.records.mid(0, 2), 2007, *stringhe));
    QVERIFY(!finished.wait(200));
}

void TestRegisterDownload::secondDownloadContinuesTheYear()
{
    device.records = { record(1, 11), record(2, 12) };
    QCOMPARE(runDownload(request(QStringLiteral("one.txt"))), OperationOutcome::Success);
    QCOMPARE(anno, qint16(2007));
    device.records = { record(3, 1), record(4, 2) };
    QCOMPARE(runDownload(request(QStringLiteral("two.txt"))), OperationOutcome::Success);
    QCOMPARE(anno, qint16(2008));
    QVERIFY(readBytes(dir->filePath("two.txt")).contains("3\t2\t1\t1\t10\t30\t\"12\""));
}

// Downloaded on 20 December 2007 with the year 2007, a register from November
// into February would end in 2008: the first call is put in 2006 instead, in
// the export and for the archive, and the run goes on from there.
void TestRegisterDownload::noCallAfterToday()
{
    device.records = { record(1, 11), record(2, 12), record(3, 1), record(4, 2) };
    QSignalSpy moved(download.get(), &RegisterDownload::startYearMoved);
    RegisterDownload::Request r = request();
    r.today = QDate(2007, 12, 20);
    QCOMPARE(runDownload(r), OperationOutcome::Success);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 2006);
    QCOMPARE(download->firstYear(), qint16(2006));
    QCOMPARE(anno, qint16(2007));
    QCOMPARE(readBytes(dir->filePath("reg.txt")), expectedExport(device.records, 2006, *stringhe));
    QCOMPARE(readBytes(dir->filePath("reg.bin")), expectedDump(device.records));

    // A register that fits keeps the year given.
    anno = 2006;
    decoder->setMesePrec(0);
    device.records = { record(1, 3), record(2, 4) };
    r.today = QDate(2006, 4, 1);
    QCOMPARE(runDownload(r), OperationOutcome::Success);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(download->firstYear(), qint16(2006));
    QCOMPARE(readBytes(dir->filePath("reg.txt")), expectedExport(device.records, 2006, *stringhe));
}

// A byte already waiting when the block goes out is not part of the answer.
void TestRegisterDownload::strayByteBeforeTheBlock()
{
    comm1->strayByte = true;
    device.records = { record(1, 3), record(2, 4) };
    QCOMPARE(runDownload(request()), OperationOutcome::Success);
    QCOMPARE(download->RecordAttesi(), 2);
    QCOMPARE(readBytes(dir->filePath("reg.bin")), expectedDump(device.records));
}

// Whatever stops a download, last month's export and dump stay as they were.
void TestRegisterDownload::failedDownloadKeepsLastExport_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("partial"); // records came: kept under the partial names
    QTest::newRow("wrong code") << QStringLiteral("silent") << false;
    QTest::newRow("port busy") << QStringLiteral("busy") << false;
    QTest::newRow("device stops") << QStringLiteral("stops") << true;
    QTest::newRow("cable pulled") << QStringLiteral("cable") << true;
}

void TestRegisterDownload::failedDownloadKeepsLastExport()
{
    QFETCH(QString, fault);
    QFETCH(bool, partial);
    QVERIFY(writeBytes(dir->filePath("reg.txt"), "last month\r\n"));
    QVERIFY(writeBytes(dir->filePath("reg.bin"), "last month's dump"));
    device.records = { record(1, 3), record(2, 3), record(3, 4) };
    if (fault == QLatin1String("silent"))
        device.silent = true;
    if (fault == QLatin1String("busy"))
        FakeSerialPort::world().inUse.insert(1);
    if (fault == QLatin1String("stops") || fault == QLatin1String("cable"))
        device.silentFrom = 2;
    QSignalSpy finished(download.get(), &RegisterDownload::finished);
    download->start(request());
    if (fault == QLatin1String("cable")) {
        QTRY_COMPARE_WITH_TIMEOUT(download->RecordRicevuti(), 2, 5000);
        comm1->injectLineError();
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
    QVERIFY(outcomeOf(finished) != OperationOutcome::Success);
    QCOMPARE(readBytes(dir->filePath("reg.txt")), QByteArray("last month\r\n"));
    QCOMPARE(readBytes(dir->filePath("reg.bin")), QByteArray("last month's dump"));
    QCOMPARE(QFileInfo::exists(dir->filePath("reg.partial.txt")), partial);
    QCOMPARE(QFileInfo::exists(dir->filePath("reg.partial.bin")), partial);
    if (partial)
        QCOMPARE(
            readBytes(dir->filePath("reg.partial.bin")), expectedDump(device.records.mid(0, 2)));
}

// A silent device, then one that answers: the same download object and link
// run the second to its end.
void TestRegisterDownload::silentThenSuccessful()
{
    device.silent = true;
    device.records = { record(1, 3), record(2, 3) };
    QCOMPARE(runDownload(request()), OperationOutcome::Silent);
    device.silent = false;
    QCOMPARE(runDownload(request()), OperationOutcome::Success);
    QCOMPARE(readBytes(dir->filePath("reg.bin")), expectedDump(device.records));
    QVERIFY(!link->isBusy());
}

// A frame lost whole is asked for again with 165: a repeated 170 would have
// made the device drop it.
void TestRegisterDownload::lostFrameIsAskedForAgain()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4), record(4, 4) };
    device.lostOnce = { 0, 2 };
    QCOMPARE(runDownload(request()), OperationOutcome::Success);
    QCOMPARE(device.replies.count(char(165)), 2);
    QCOMPARE(device.replies.count(char(170)), 1 + 4);
    QCOMPARE(readBytes(dir->filePath("reg.bin")), expectedDump(device.records));
    QCOMPARE(readBytes(dir->filePath("reg.txt")), expectedExport(device.records, 2007, *stringhe));
}

// Our 170 does not reach the device: asked again, it sends the same record,
// which is recognised and not stored twice.
void TestRegisterDownload::lostAcceptanceDoesNotDouble()
{
    device.records = { record(1, 3), record(2, 3), record(3, 4) };
    device.deafOnce = { 1 };
    QCOMPARE(runDownload(request()), OperationOutcome::Success);
    QCOMPARE(device.sendings.value(1), 2);
    QCOMPARE(readBytes(dir->filePath("reg.bin")), expectedDump(device.records));
    QCOMPARE(download->acceptedRecords(), device.records.join());
}

// Two identical calls in a row are both kept, and the log says so.
void TestRegisterDownload::identicalConsecutiveRecords()
{
    device.records = { record(1, 3), record(2, 3), record(2, 3), record(3, 4) };
    device.badCheckOnce = { 2 };
    QCOMPARE(runDownload(request()), OperationOutcome::Success);
    QCOMPARE(readBytes(dir->filePath("reg.bin")), expectedDump(device.records));
    QVERIFY2(feedback->log.join('\n').contains(QStringLiteral("Records 2 and 3 are identical")),
        qPrintable(feedback->log.join('\n')));
}

// The second of two identical calls lost whole: the line cannot tell it from
// a lost 170. It is taken as sent again, the log names the record that may be
// missing, and the download ends short with what came kept.
void TestRegisterDownload::lostIdenticalRecordIsNamed()
{
    device.records = { record(1, 3), record(2, 3), record(2, 3), record(3, 4) };
    device.lostOnce = { 2 };
    QCOMPARE(runDownload(request()), OperationOutcome::Silent);
    const QString log = feedback->log.join('\n');
    QVERIFY2(log.contains(QStringLiteral("record 3 is missing")), qPrintable(log));
    QVERIFY(QFileInfo::exists(dir->filePath("reg.partial.bin")));
}

QTEST_MAIN(TestRegisterDownload)
#include "tst_registerdownload.moc"
