#include "ctl/commands.h"
#include "ctl/operationrunner.h"
#include "ctl/session.h"
#include "device/rightsupload.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"

#include <QDir>

namespace {

struct UploadRequest {
    QString rightsFile;
};

UploadRequest uploadRequest(const CtlRun &run)
{
    return { run.arguments.at(0) };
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
    RightsUpload upload(s.link(), tables, s.stringhe());
    s.setTimes(upload);
    return exitFor(runToEnd(upload, s.feedback(), [&] { upload.start(s.accessCode()); }));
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
        "image (more than 15 symbols, a character that is not a dial symbol, a list too long).");
    c.run = [](CtlRun &run) { return uploadRights(run.session, uploadRequest(run)); };
    return c;
}
