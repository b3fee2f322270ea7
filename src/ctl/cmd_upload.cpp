#include "archive/uploadedrights.h"
#include "ctl/commands.h"
#include "ctl/ctlkeys.h"
#include "ctl/operationrunner.h"
#include "ctl/session.h"
#include "device/rightsupload.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"
#include "viewer/viewerkeys.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct UploadRequest {
    QString rightsFile;
    bool dryRun = false;
};

UploadRequest uploadRequest(const CtlRun &run)
{
    return { run.arguments.at(0), run.parser.isSet(QStringLiteral("dry-run")) };
}

// What the upload changes against the last set uploaded to the device, on
// standard output; nothing is sent and no port is opened.
CtlExit showChanges(CtlSession &s, const QString &text)
{
    const UploadedRights::Preview preview
        = UploadedRights::preview(s.archiveLocation(), s.deviceName(), text, s.texts());
    if (!preview.readable) {
        CtlConsole::error(preview.text(s.deviceName(), s.texts()));
        return CtlExit::ArchiveFailed;
    }
    CtlConsole::output(preview.text(s.deviceName(), s.texts()));
    return CtlExit::Success;
}

// The device cannot be read back: the archive keeps every set that reached it.
// An archive that fails does not undo the upload; the run ends with its code.
CtlExit archiveUpload(CtlSession &s, const QString &text)
{
    s.paths().makeDataDir();
    const ArchiveError error
        = UploadedRights::store(s.archiveLocation(), s.deviceName(), text, s.texts());
    if (error.isError()) {
        CtlConsole::error(CtlConsole::text(CtlKey::CtlDirittiNonArchiviati).arg(error.message));
        return CtlExit::ArchiveFailed;
    }
    CtlConsole::error(s.texts().text(ViewerKey::MessDirittiArchiviati).arg(s.deviceName()));
    return CtlExit::Success;
}

// The rights of the file, loaded as the window loads it for the number of users.
CtlExit uploadRights(CtlSession &s, const UploadRequest &request)
{
    RightsTables tables;
    tables.ImpostaNumUtenti(s.numUtenti(), s.stringhe());
    if (!RightsFile::caricaFile(request.rightsFile, tables, s.stringhe())) {
        CtlConsole::error(
            QStringLiteral("vocardctl: %1: %2")
                .arg(QDir::toNativeSeparators(request.rightsFile), s.stringhe().MessErrPriFile()));
        return CtlExit::FileError;
    }
    // What a save of the loaded tables writes: the window archives the same.
    const QString text = UploadedRights::fileText(tables);
    if (request.dryRun)
        return showChanges(s, text);
    RightsUpload upload(s.link(), tables, s.stringhe());
    s.setTimes(upload);
    const OperationOutcome outcome
        = runToEnd(upload, s.feedback(), [&] { upload.start(s.accessCode()); });
    if (outcome != OperationOutcome::Success)
        return exitFor(outcome);
    if (const DeviceEntry *entry = s.listEntry()) {
        // The list keeps the file the device was last given.
        DeviceList list = s.deviceList();
        DeviceEntry given = *entry;
        given.rightsFile = QFileInfo(request.rightsFile).absoluteFilePath();
        list.put(given);
        s.saveDeviceList(list);
    }
    return archiveUpload(s, text);
}

} // namespace

CtlCommand uploadCommand()
{
    CtlCommand c;
    c.name = QStringLiteral("upload");
    c.synopsis = QStringLiteral("RIGHTS.tel");
    c.minArguments = c.maxArguments = 1;
    c.description = QStringLiteral(
        "Loads the rights file for the number of users (--users) and uploads the rights of\n"
        "every entry to the device. Nothing is sent when a number would not fit the device's\n"
        "image (more than 15 symbols, a character that is not a dial symbol, a list too long).\n"
        "A set the device took is kept in the call archive (--archive, --device) with the\n"
        "time, as the only record of what the device holds, and its entry names are shown\n"
        "beside the user numbers from then on; when the archive cannot take it the upload\n"
        "stands and the exit code is 9.");
    c.options = { { QStringLiteral("dry-run"),
        QStringLiteral("Prints what the upload would change against the last set uploaded to\n"
                       "the device (numbers added and removed per entry), or that there is\n"
                       "none, and sends nothing: no port is opened.") } };
    // Before the device is asked: a set that reaches it must reach the archive too.
    c.check = [](CtlRun &run) { return run.session.checkArchiveSettings(); };
    c.run = [](CtlRun &run) { return uploadRights(run.session, uploadRequest(run)); };
    return c;
}
