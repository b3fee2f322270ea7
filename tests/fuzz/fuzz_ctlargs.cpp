// The vocardctl command line, through the checks and no further, with fake port
// objects in place of the real ones: any argument list ends with Success, bad
// arguments (2) or a language file that cannot be read (6), never a crash.
// Input: arguments separated by zero bytes; an argument of one byte below 32
// stands for a known word (a command, an option, a value seen in use).

#include "ctl/commands.h"
#include "fuzz/fuzzsupport.h"
#include "support/fakeserialport.h"

#include <cstdio>

namespace {

const char *const kWords[] = { "ports", "upload", "clock", "reset", "download", "archive", "import",
    "export", "report", "copy", "--port", "--code", "--users", "--model14", "--older", "--config",
    "--lang", "--app-dir", "--archive", "--device", "--answer-timeout", "--resend-interval",
    "--give-up", "--year", "--repeat-interval", "--record-timeout", "--yes", "--help", "-", "--",
    "COM3", "0x1F", "--then-clear", "--from", "--to", "--user", "--calls", "--full-numbers",
    "2024-02-29", "2023-02-29T10:00", "7", "--dry-run", "devices", "collect", "add", "set",
    "remove", "--devices", "--parallel", "--json", "--site", "--into", "A,B", "--source",
    "--target", "pending", "batches", "remove-batch", "categories", "rules", "alerts", "audit",
    "roles", "policy", "retention", "--verify", "--apply", "--full-months", "--clear", "--retry",
    "--drop" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    // "--code -" reads standard input: it finds nothing there.
    static FILE *const noInput = std::freopen("/dev/null", "r", stdin);
    (void)noInput;
    FakeSerialPort::resetWorld();

    QStringList arguments { QStringLiteral("vocardctl") };
    for (const QByteArray &piece : fuzz::bytesOf(data, size).split('\0')) {
        if (piece.size() == 1 && quint8(piece[0]) < 32)
            arguments << QString::fromLatin1(kWords[quint8(piece[0]) % std::size(kWords)]);
        else
            arguments << QString::fromUtf8(piece);
    }

    CtlEnvironment environment;
    environment.checkOnly = true;
    int portsMade = 0;
    environment.makePort = [&portsMade]() -> std::unique_ptr<SerialPort> {
        ++portsMade;
        return std::make_unique<FakeSerialPort>();
    };
    const int code = vocardCtlMain(arguments, environment);
    FUZZ_CHECK(code == int(CtlExit::Success) || code == int(CtlExit::BadArguments)
        || code == int(CtlExit::FileError));
    // The checks open nothing.
    FUZZ_CHECK(portsMade == 0);
    return 0;
}
