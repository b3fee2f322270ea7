#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property that does not hold ends the run like a crash, so libFuzzer keeps
// the input that broke it.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The lines of a legacy file as raw bytes, split on CR LF only; written here
// apart from the code under test so the two can disagree.
inline QByteArrayList crLfLines(const QByteArray &all)
{
    QByteArrayList lines;
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype end = all.indexOf("\r\n", start);
        if (end < 0) {
            lines.append(all.mid(start));
            break;
        }
        lines.append(all.mid(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline QByteArray joinCrLf(const QByteArrayList &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

// A scratch file of this process, in memory when the system offers it.
inline QString scratchPath(const char *name)
{
    static const QString folder
        = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return folder + QStringLiteral("/vocard-fuzz-%1-").arg(QCoreApplication::applicationPid())
        + QLatin1String(name);
}

} // namespace fuzz

namespace fuzz {

// The application object the timers and queued calls of the operations need,
// made once for the whole run.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Reads the input a byte at a time; zeros once it is used up.
class ByteStream {
public:
    ByteStream(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool atEnd() const { return m_at >= m_size; }
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace fuzz
