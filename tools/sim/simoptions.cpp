/*
 * Turns the command line into the settings of one simulator run, or into a help or error text for
 * the caller to print. parseSimOptions() checks the options in a fixed order and stops at the
 * first bad one. Whole numbers pass through wholeNumber(), and the register is filled here as
 * well, from generated records or from a file. The order matters in places: the number of users
 * sets the record limit, and the application folder decides where the profile is looked for.
 */
#include "simoptions.h"

#include "callrecords.h"

#include "base/apppaths.h"
#include "base/numericvalue.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <optional>

QString SimOptions::linkPath() const
{
    return AppPaths { appDir }.file(QStringLiteral("ports/COM%1").arg(com));
}

namespace {

// A whole decimal number within [low, high]; anything else is refused rather
// than read as 0, so a typing error does not silently change the test.
std::optional<qint64> wholeNumber(const QString &text, qint64 low, qint64 high)
{
    // Signs, decimals and hexadecimal are refused here ("-5", "1.5", "0x10"), as is an empty
    // value; blanks around the digits pass this test.
    static const QRegularExpression digits(QStringLiteral("^\\s*\\d+\\s*$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const auto value = NumericValue::to<qint64>(text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

} // namespace

// Reports only through the result: action tells which other field counts, text for Help and Error,
// options for Run. After an error the options may be half filled.
SimOptionsResult parseSimOptions(
    const QStringList &arguments, const QString &programDir, const QDate &today)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Behaves as a Vocard device on a pseudo-terminal, for trying every device operation "
        "(register download, rights upload, register reset, clock setting) without hardware."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Show this help and exit."));
    const QCommandLineOption appDir(QStringLiteral("app-dir"),
        QStringLiteral(
            "The application folder: the terminal is linked there as ports/COMn "
            "(an old link is replaced; the link is removed on exit), and the profile "
            "Vocard.dev is read from there. Without it, the terminal's name is printed."),
        QStringLiteral("DIR"));
    // The default given here shows up only in value(); isSet() stays false for it, so the number
    // used when the option is missing is the v = 1 set further down. The two must be changed
    // together, and likewise for --users.
    const QCommandLineOption com(QStringLiteral("com"),
        QStringLiteral("The port number n of the link ports/COMn (default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption profile(QStringLiteral("profile"),
        QStringLiteral("The device profile (preamble and default access code) to use instead of "
                       "Vocard.dev in the application folder."),
        QStringLiteral("FILE"));
    const QCommandLineOption code(QStringLiteral("code"),
        QStringLiteral("The device's access code, 0 to 7 digits (default: the profile's)."),
        QStringLiteral("DIGITS"));
    const QCommandLineOption users(QStringLiteral("users"),
        QStringLiteral("Number of users: 8, 16 or 32 (default 8); the device holds users + 1 "
                       "rights images."),
        QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption model14(QStringLiteral("model14"),
        QStringLiteral("A model 1.4 or later: the clock frame carries the configuration byte."));
    // Sets nothing by itself: it names the default and lets a clash with --model14 be reported.
    const QCommandLineOption older(QStringLiteral("older"),
        QStringLiteral("An older model: the clock frame has no configuration byte (the default, "
                       "as the application starts without a settings file)."));
    const QCommandLineOption records(QStringLiteral("records"),
        QStringLiteral("Fill the register with N plausible calls, from 1 November of last year "
                       "on (default 0)."),
        QStringLiteral("N"));
    const QCommandLineOption recordsFile(QStringLiteral("records-file"),
        QStringLiteral("Serve the records of FILE: one record a line as 32 hexadecimal digits; "
                       "empty lines and lines starting with # are skipped."),
        QStringLiteral("FILE"));
    const QCommandLineOption refuseEvery(QStringLiteral("refuse-every"),
        QStringLiteral("Answer 165 to the first sending of every K-th upload frame, and corrupt "
                       "the check byte of the first sending of every K-th download frame "
                       "(with K = 1 the clock frame is refused once as well)."),
        QStringLiteral("K"));
    const QCommandLineOption partialEvery(QStringLiteral("partial-every"),
        QStringLiteral("Send only the first 8 bytes of every K-th download frame, and the whole "
                       "frame when the PC asks again with 165."),
        QStringLiteral("K"));
    const QCommandLineOption silentAfter(QStringLiteral("silent-after"),
        QStringLiteral("Answer nothing more after N frames (download frames sent, upload and "
                       "clock frames answered); command blocks before that are answered."),
        QStringLiteral("N"));
    const QCommandLineOption frameDelay(QStringLiteral("frame-delay"),
        QStringLiteral("Wait MS before sending each download frame (above 1000: a device slower "
                       "than the PC's repeat). Replies that come meanwhile are acted on in turn "
                       "once the frame is out."),
        QStringLiteral("MS"));
    const QCommandLineOption splitGap(QStringLiteral("split-gap"),
        QStringLiteral("Send every download frame in two pieces, 8 and 9 bytes, MS apart."),
        QStringLiteral("MS"));
    const QCommandLineOption loseEvery(QStringLiteral("lose-every"),
        QStringLiteral("Lose the first sending of every K-th download frame on its way to the PC."),
        QStringLiteral("K"));
    const QCommandLineOption dropByteEvery(QStringLiteral("drop-byte-every"),
        QStringLiteral("Lose one byte of the first sending of every K-th download frame on its "
                       "way to the PC."),
        QStringLiteral("K"));
    const QCommandLineOption loseReplyEvery(QStringLiteral("lose-reply-every"),
        QStringLiteral("Lose every K-th reply to a download frame on its way to the device."),
        QStringLiteral("K"));
    const QCommandLineOption giveUpAfter(QStringLiteral("give-up-after"),
        QStringLiteral("Give a download up after MS without a byte from the PC (off by default)."),
        QStringLiteral("MS"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption pace(QStringLiteral("pace"),
        QStringLiteral("Move bytes no faster than BAUD bit/s at 10 bits a byte, both ways "
                       "(off by default: every byte is answered at once)."),
        QStringLiteral("BAUD"));
    const QCommandLineOption stateFile(QStringLiteral("state-file"),
        QStringLiteral("After every completed command, write FILE: the images received per "
                       "entry as hexadecimal lines, the last clock frame, the resets and the "
                       "records left."),
        QStringLiteral("FILE"));
    const QCommandLineOption exitWithPid(QStringLiteral("exit-with-pid"),
        QStringLiteral("Exit when process PID ends (e.g. the window)."), QStringLiteral("PID"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Log every exchange on the standard error."));
    // An option missing from this list would be rejected as unknown, so a new one must be added
    // here as well as read below.
    parser.addOptions({ help, appDir, com, profile, code, users, model14, older, records,
        recordsFile, refuseEvery, partialEvery, frameDelay, splitGap, loseEvery, dropByteEvery,
        loseReplyEvery, giveUpAfter, silentAfter, silent, pace, stateFile, exitWithPid, verbose });

    SimOptionsResult result;
    const auto fail = [&](const QString &text) {
        result.action = SimOptionsResult::Error;
        result.text = text;
        return result;
    };
    // parse() only reports a failure, where process() would print and end the program itself, so
    // the exit code stays with main().
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Tested before the values are, so --help --com 999 still shows the help; an unknown option
    // beside it has already failed in parse().
    if (parser.isSet(help)) {
        result.action = SimOptionsResult::Help;
        result.text = parser.helpText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

    // References into result, so what is stored through them is part of what is returned.
    SimOptions &o = result.options;
    SimulatorConfig &c = o.config;
    o.appDir = parser.value(appDir);
    o.verbose = parser.isSet(verbose);

    // False means given but bad. A missing option counts as success and leaves *out alone, so the
    // caller must put the default into v first.
    const auto number
        = [&](const QCommandLineOption &option, qint64 low, qint64 high, qint64 *out) -> bool {
        if (!parser.isSet(option))
            return true;
        const auto v = wholeNumber(parser.value(option), low, high);
        if (!v)
            return false;
        *out = *v;
        return true;
    };
    const auto range = [](const QCommandLineOption &option, qint64 low, qint64 high) {
        return QStringLiteral("--%1 needs a whole number from %2 to %3")
            .arg(option.names().constLast())
            .arg(low)
            .arg(high);
    };

    qint64 v = 1;
    if (!number(com, 1, 255, &v))
        return fail(range(com, 1, 255));
    o.com = int(v);
    v = 8;
    // The range alone would let 24 through, hence the three explicit values.
    if (!number(users, 8, 32, &v) || (v != 8 && v != 16 && v != 32))
        return fail(QStringLiteral("--users needs 8, 16 or 32"));
    c.users = int(v);

    if (parser.isSet(model14) && parser.isSet(older))
        return fail(QStringLiteral("--model14 and --older exclude each other"));
    c.model14 = parser.isSet(model14);

    // An explicit --profile wins, then the application folder, then the folder of the program.
    if (parser.isSet(profile))
        o.profilePath = parser.value(profile);
    else
        o.profilePath = AppPaths { o.appDir.isEmpty() ? programDir : o.appDir }.file(
            DeviceProfile::fileName());
    c.profile = DeviceProfile::load(o.profilePath);
    c.accessCode = c.profile.defaultCode;
    // isSet() rather than a test for empty text, because --code with an empty value is valid: it
    // replaces the profile's code with an empty one.
    if (parser.isSet(code)) {
        static const QRegularExpression codeDigits(QStringLiteral("^[0-9]{0,7}$"));
        if (!codeDigits.match(parser.value(code)).hasMatch())
            return fail(QStringLiteral("--code needs 0 to 7 decimal digits"));
        c.accessCode = parser.value(code);
    }

    if (parser.isSet(records) && parser.isSet(recordsFile))
        return fail(QStringLiteral("--records and --records-file exclude each other"));
    // Depends on c.users, so it must come after --users: 8 users allow 1048287 records, 32 users
    // 1047519. Generated and read records share this limit.
    const int maxRecords = CallRecords::maxRecords(c.users);
    v = 0;
    if (!number(records, 0, maxRecords, &v))
        return fail(range(records, 0, maxRecords));
    // The seed keeps its default, so within one calendar year the same count and users give the
    // same calls again. A count of 0 leaves the register empty.
    if (v > 0)
        c.records = CallRecords::generate(int(v), c.users, QDate(today.year() - 1, 11, 1));
    // A file with a bad line is refused as a whole rather than served in part; one holding only
    // comments is valid and leaves the register empty.
    if (parser.isSet(recordsFile)) {
        QString error;
        const auto read = CallRecords::readFile(parser.value(recordsFile), &error);
        if (!read)
            return fail(QStringLiteral("--records-file: %1").arg(error));
        if (read->size() > maxRecords)
            return fail(QStringLiteral("--records-file: more than %1 records").arg(maxRecords));
        c.records = *read;
    }

    // The faults of the device: each option a whole number in its range, 0 when not given.
    const struct {
        const QCommandLineOption &option;
        // Where low is 1, an explicit 0 is refused, since 0 stands for not given. The two waits,
        // frameDelay and splitGap, accept 0, which equals leaving them out.
        qint64 low;
        qint64 high;
        int *value;
    } faults[] = {
        { refuseEvery, 1, 1'000'000, &c.refuseEvery },
        { partialEvery, 1, 1'000'000, &c.partialEvery },
        { frameDelay, 0, 60'000, &c.frameDelayMs },
        { splitGap, 0, 10'000, &c.splitGapMs },
        { loseEvery, 1, 1'000'000, &c.loseEvery },
        { dropByteEvery, 1, 1'000'000, &c.dropByteEvery },
        { loseReplyEvery, 1, 1'000'000, &c.loseReplyEvery },
        { giveUpAfter, 1, 3'600'000, &c.giveUpAfterMs },
    };
    for (const auto &f : faults) {
        // Reset on each turn: with --refuse-every 3 alone, the 3 would otherwise carry over to
        // partialEvery and the faults after it. The high bounds all fit an int, so the cast below
        // loses nothing.
        v = 0;
        if (!number(f.option, f.low, f.high, &v))
            return fail(range(f.option, f.low, f.high));
        *f.value = int(v);
    }
    // 0 is a valid count here, so -1 stands for not given.
    v = -1;
    if (!number(silentAfter, 0, 1'000'000'000, &v))
        return fail(range(silentAfter, 0, 1'000'000'000));
    c.silentAfter = int(v);
    c.silent = parser.isSet(silent);
    // 0 stands for no pacing. At 10 bits a byte the lowest rate, 50, moves 5 bytes a second, so a
    // 17-byte download frame takes 3.4 seconds.
    v = 0;
    if (!number(pace, 50, 4'000'000, &v))
        return fail(range(pace, 50, 4'000'000));
    c.paceBaud = int(v);
    c.stateFile = parser.value(stateFile);
    v = 0;
    // The upper bound is that of an int because SimHost::processAlive() narrows the number to a
    // pid_t; 0 means that no process is watched.
    if (!number(exitWithPid, 1, std::numeric_limits<int>::max(), &v))
        return fail(range(exitWithPid, 1, std::numeric_limits<int>::max()));
    o.exitWithPid = v;

    // Reached only when the checks above have passed.
    result.action = SimOptionsResult::Run;
    return result;
}
