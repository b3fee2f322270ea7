#include "base/exportpaths.h"

namespace {

// Index of the "." of a ".xxx" extension of the file name itself, or -1.
qsizetype extensionDot(const QString &path)
{
    const qsizetype nameStart
        = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1;
    const qsizetype dot = path.size() - 4;
    return dot >= nameStart && path.at(dot) == QLatin1Char('.') ? dot : -1;
}

} // namespace

namespace CallExport {

QString dumpPathFor(const QString &exportPath)
{
    // Only a ".xxx" extension of the file name itself is replaced: cutting four
    // characters off a name without one would put the dump in another folder or
    // over another file.
    const qsizetype dot = extensionDot(exportPath);
    QString dump = dot >= 0 ? exportPath.left(dot) + QStringLiteral(".bin")
                            : exportPath + QStringLiteral(".bin");
    // An export named ".bin" must not be opened a second time as its own dump.
    if (dump.compare(exportPath, Qt::CaseInsensitive) == 0)
        dump = exportPath + QStringLiteral(".bin");
    return dump;
}

QString partialPathFor(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot >= 0 ? path.left(dot) + QStringLiteral(".partial") + path.mid(dot)
                    : path + QStringLiteral(".partial");
}

} // namespace CallExport
