#pragma once

// Targets that are no regular files, for the tests of the writers (POSIX).

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// What the path names now, without following a link: "fifo", "char", "regular",
// "folder", "socket", "link", "missing" or "other".
inline QString nodeType(const QString &path)
{
    struct stat st;
    if (::lstat(path.toLocal8Bit().constData(), &st) != 0)
        return QStringLiteral("missing");
    switch (st.st_mode & S_IFMT) {
    case S_IFIFO:
        return QStringLiteral("fifo");
    case S_IFCHR:
        return QStringLiteral("char");
    case S_IFREG:
        return QStringLiteral("regular");
    case S_IFDIR:
        return QStringLiteral("folder");
    case S_IFSOCK:
        return QStringLiteral("socket");
    case S_IFLNK:
        return QStringLiteral("link");
    default:
        return QStringLiteral("other");
    }
}

inline quint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(path.toLocal8Bit().constData(), 0600) == 0;
}

// A null device of its own (as /dev/null: major 1, minor 3), so no test
// touches the system's; false where nodes cannot be made.
inline bool makeNullDevice(const QString &path)
{
    return ::mknod(path.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// A listening Unix socket bound at path, closed with the object.
class SocketNode {
public:
    explicit SocketNode(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        if (m_fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
            return;
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~SocketNode()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isBound() const { return m_bound; }

private:
    int m_fd = -1;
    bool m_bound = false;
};

// Reads a pipe on the other side until its writer closes it; bytes() after
// finish(). A writer that never comes is let go by finish().
class FifoReader {
public:
    explicit FifoReader(const QString &path)
        : m_path(path.toLocal8Bit())
        , m_thread([this] {
            const int fd = ::open(m_path.constData(), O_RDONLY);
            if (fd < 0)
                return;
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                m_bytes.append(buffer, n);
            ::close(fd);
        })
    {
    }
    ~FifoReader() { finish(); }

    // Waits for the end of what is written.
    const QByteArray &finish()
    {
        if (m_thread.joinable()) {
            // Opening without waiting ends a reader still waiting for a writer.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            m_thread.join();
        }
        return m_bytes;
    }

private:
    QByteArray m_path;
    QByteArray m_bytes;
    std::thread m_thread;
};
