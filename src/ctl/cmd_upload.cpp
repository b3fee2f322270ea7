#include "ctl/commands.h"
#include "ctl/session.h"
#include "device/devicelink.h"
#include "device/rightsupload.h"
#include "rights/rightsfile.h"
#include "rights/rightstables.h"

#include <QDir>
#include <QEventLoop>

// The rights of a .tel file, loaded as the window loads it for the number of
// users, sent to the device.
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
    c.run = [](CtlRun &run) {
        CtlSession &s = run.session;
        const QString path = run.arguments.at(0);
        RightsTables tables;
        tables.ImpostaNumUtenti(s.numUtenti(), s.stringhe());
        if (!RightsFile::caricaFile(path, tables, s.stringhe())) {
            CtlConsole::error(
                QStringLiteral("vocardctl: %1: %2")
                    .arg(QDir::toNativeSeparators(path), s.stringhe().MessErrPriFile()));
            return CtlExit::FileError;
        }
        RightsUpload upload(s.link(), tables, s.stringhe(), s.feedback());
        upload.setGiveUpAfter(s.giveUpMs());
        OperationOutcome outcome = OperationOutcome::Success;
        QEventLoop loop;
        QObject::connect(&upload, &RightsUpload::finished, &loop, [&](OperationOutcome o) {
            outcome = o;
            loop.quit();
        });
        if (upload.InvNum(s.accessCode()))
            loop.exec();
        return exitFor(outcome);
    };
    return c;
}
