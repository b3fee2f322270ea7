/*
 * Lets code that works by signals or callbacks be called as if it were blocking. Both functions
 * start the work, then run a local event loop until the answer is in, and skip the loop when the
 * answer came during the start. The first waits without a time limit, the second for a minute at
 * most.
 */
#include "ctl/operationrunner.h"

#include "ctl/console.h"
#include "device/deviceoperation.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

OperationOutcome runToEnd(
    DeviceOperation &operation, OperationFeedback &feedback, const std::function<void()> &start)
{
    QEventLoop loop;
    std::optional<OperationOutcome> outcome;
    const QList<QMetaObject::Connection> connections = {
        QObject::connect(&operation, &DeviceOperation::logLine, &loop,
            [&](const QString &text) { feedback.logLine(text); }),
        QObject::connect(&operation, &DeviceOperation::progressStarted, &loop,
            [&](int maximum) { feedback.progressStarted(maximum); }),
        QObject::connect(&operation, &DeviceOperation::progressChanged, &loop,
            [&](int value) { feedback.progressChanged(value); }),
        QObject::connect(
            &operation, &DeviceOperation::progressEnded, &loop, [&] { feedback.progressEnded(); }),
        QObject::connect(&operation, &DeviceOperation::alert, &loop,
            [&](const QString &detail) { CtlConsole::error(detail); }),
        QObject::connect(&operation, &DeviceOperation::finished, &loop,
            [&](OperationOutcome o, const QString &detail) {
                if (!detail.isEmpty())
                    CtlConsole::error(detail);
                // Stored before quit, so the value is there when the loop returns. It also tells
                // the code after start() that the end has already come.
                outcome = o;
                loop.quit();
            }),
    };
    start();
    // A quit() sent before exec() has no effect, so entering the loop after an early end would
    // wait for a signal that is already past.
    if (!outcome)
        loop.exec();
    // The operation may outlive this call, while the lambdas refer to locals of it.
    for (const auto &c : connections)
        QObject::disconnect(c);
    return *outcome;
}

SecretStore::Result waitForSecret(const std::function<void(SecretStore::Done)> &call)
{
    QEventLoop loop;
    std::optional<SecretStore::Result> result;
    // The answer may come after the loop gave up: it finds nothing to fill.
    auto box = std::make_shared<std::optional<SecretStore::Result> *>(&result);
    // The callback shares ownership of the two boxes, not of the locals they point to. Emptying
    // both before the return is what makes a late answer do nothing.
    auto quit = std::make_shared<QEventLoop *>(&loop);
    call([box, quit](const SecretStore::Result &r) {
        if (!*box)
            return;
        **box = r;
        if (*quit)
            (*quit)->quit();
    });
    if (!result) {
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    *box = nullptr;
    *quit = nullptr;
    // Only silence is turned into Unavailable here; an answer that reports a failure is returned
    // as it came.
    if (!result)
        return { SecretStore::Status::Unavailable, QString(), QStringLiteral("no answer") };
    return *result;
}
