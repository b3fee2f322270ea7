/*
 * Gives the exit codes their help texts and maps the end of a device operation onto one of them.
 * The two parts are independent: ArchiveFailed, AlertsOpen and LogAltered have a text but come
 * from no operation outcome.
 */
#include "ctl/exitcodes.h"

// Kept by hand beside the enum: a code without an entry still compiles and is just absent from the
// help, which prints the entries in this order.
const QList<CtlExitDescription> &ctlExitDescriptions()
{
    // Built on the first call and then shared, so callers may keep the reference.
    static const QList<CtlExitDescription> list = {
        { CtlExit::Success, QStringLiteral("success") },
        { CtlExit::Failure, QStringLiteral("any other failure") },
        { CtlExit::BadArguments,
            QStringLiteral("bad arguments: unknown command or option, a value out of range, "
                           "a name the archive cannot take, reset or an archive change "
                           "without --yes") },
        { CtlExit::PortError, QStringLiteral("the port cannot be opened, or the line failed") },
        { CtlExit::DeviceSilent, QStringLiteral("the device did not answer in time") },
        { CtlExit::DeviceRefused, QStringLiteral("the device answered but refused") },
        { CtlExit::FileError, QStringLiteral("a file cannot be read or written") },
        { CtlExit::BadRights,
            QStringLiteral("the rights would give a wrong device image (nothing was sent)") },
        { CtlExit::BadClock,
            QStringLiteral("the PC clock lies outside the years 1980 to 2235 (nothing was sent)") },
        { CtlExit::ArchiveFailed,
            QStringLiteral("the call archive cannot be opened, read or written (missing folder, "
                           "in use, read-only, damaged, disk full); it was left as it was") },
        { CtlExit::AlertsOpen,
            QStringLiteral("archive alerts: alerts of the period are not yet acknowledged") },
        { CtlExit::LogAltered,
            QStringLiteral("archive audit --verify: a line of the access log was changed, "
                           "removed or put in") },
    };
    return list;
}

CtlExit exitFor(OperationOutcome outcome)
{
    // There is no default label, so a compiler can warn about an outcome that has no case; at run
    // time it would end as Failure.
    switch (outcome) {
    case OperationOutcome::Success:
        return CtlExit::Success;
    // Nobody is there to answer a question, so a declined one means that --yes was not on the
    // command line.
    case OperationOutcome::Declined:
        return CtlExit::BadArguments;
    case OperationOutcome::PortError:
    case OperationOutcome::LineFailed:
        return CtlExit::PortError;
    case OperationOutcome::Silent:
        return CtlExit::DeviceSilent;
    case OperationOutcome::Refused:
        return CtlExit::DeviceRefused;
    case OperationOutcome::FileError:
        return CtlExit::FileError;
    case OperationOutcome::BadRights:
        return CtlExit::BadRights;
    case OperationOutcome::BadClock:
        return CtlExit::BadClock;
    // These two have no code of their own and end as 1.
    case OperationOutcome::Busy:
    case OperationOutcome::Superseded:
        break;
    }
    return CtlExit::Failure;
}
