/*
 * POSIX helpers for private cache files: opening only regular files, reading or writing a whole
 * buffer while looping over short transfers and interrupted calls, creating owner-only folders
 * along a path, and making temporary names. The only state kept is the counter of temporary names.
 */
#include "platform/PrivateFiles.h"

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

int OpenRegularFile(const QByteArray &path, struct stat &st, int extraFlags) {
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; fstat on the descriptor
    // checks the very file that was opened.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadAllAt(int fd, void *out, size_t size, off_t offset) {
    auto *p = static_cast<char *>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero means the file ended before size bytes were read.
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

bool WriteAll(int fd, const void *data, size_t size) {
    auto *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool MakePrivateFolders(const QByteArray &folder) {
    if (folder.isEmpty())
        return false;
    // The search starts at index 1 so the leading slash of an absolute path gives no empty part:
    // "/a/b" creates "/a", then "/a/b". EEXIST is accepted, so existing folders keep their mode.
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            return true;
    }
}

QByteArray UniqueTemporaryName(const QByteArray &prefix) {
    // The atomic counter keeps names from two threads of one process apart even if the random
    // numbers match.
    static std::atomic<quint64> counter{0};
    return prefix + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(counter.fetch_add(1)) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate(), 16);
}

} // namespace platform
