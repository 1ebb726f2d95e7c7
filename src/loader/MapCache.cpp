#include "loader/MapCache.h"

#include "platform/PrivateFiles.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A temporary file older than this belongs to a writer that was killed: it is removed when the
// folder is scanned. Younger ones may still be written by another instance.
constexpr qint64 kStaleTemporaryNs = 3600LL * 1000 * 1000 * 1000;
constexpr char kTemporaryPrefix[] = ".tmp-";

qint64 NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

qint64 ModifiedNs(const struct stat &st) { return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec; }

// 32 hex digits and ".map": the names MapCacheEntryName gives.
bool IsEntryName(const char *name) {
    const size_t n = std::strlen(name);
    if (n != 36 || std::strcmp(name + 32, ".map") != 0)
        return false;
    return std::all_of(name, name + 32, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

MapCache::MapCache(QString folder, qint64 budgetBytes)
    : folder_(folder.isEmpty() ? QString() : QDir::cleanPath(folder)),
      folderBytes_(QFile::encodeName(folder_)),
      budget_(std::max<qint64>(0, budgetBytes)) {}

QString MapCache::DefaultFolder() {
    const QString base = platform::CacheHome();
    if (base.isEmpty())
        return QString();
    return QDir::cleanPath(base + QStringLiteral("/Tamsorel/Orvanta/maps"));
}

std::optional<MapCacheKey> MapCache::KeyFor(const QString &path, const TextureMapSettings &settings, int level) {
    if (path.isEmpty())
        return std::nullopt;
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    MapCacheKey key;
    key.Path = QFileInfo(path).absoluteFilePath();
    key.Size = qint64(st.st_size);
    key.MTimeNs = ModifiedNs(st);
    key.Device = quint64(st.st_dev);
    key.Inode = quint64(st.st_ino);
    key.Settings = settings;
    key.Level = level;
    if (!ValidMapCacheKey(key))
        return std::nullopt;
    return key;
}

std::optional<PreparedPicture> MapCache::Find(const MapCacheKey &key) {
    if (budget_.load() <= 0 || folder_.isEmpty() || !ValidMapCacheKey(key))
        return std::nullopt;
    const QString name = MapCacheEntryName(key);
    const QByteArray file = folderBytes_ + '/' + QFile::encodeName(name);
    struct stat st{};
    const int fd = platform::OpenRegularFile(file, st, O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    // Every field of the header is checked, and the entry must have exactly the size it
    // describes, before memory for the rest is taken.
    std::optional<MapCacheContent> content;
    if (st.st_size >= kMapCacheHeaderBytes && st.st_size <= kMaxMapCacheEntryBytes) {
        uint8_t head[kMapCacheHeaderBytes + kMaxCachedPathBytes];
        const size_t headBytes = std::min<size_t>(sizeof head, size_t(st.st_size));
        if (platform::ReadAllAt(fd, head, headBytes, 0)) {
            const std::optional<MapCacheHeader> header = DecodeMapCacheHeader(head, headBytes);
            if (header && header->EntryBytes == qint64(st.st_size)) {
                if (header->Key != key) {
                    // Made for the file as it was (or for a key of the same name): a miss, and
                    // the store that follows replaces it.
                    ::close(fd);
                    return std::nullopt;
                }
                // The pixels go straight into the map's memory, the checksum is checked over
                // them there: no second copy of a map of up to 12 MB.
                content = StartMapCacheContent(*header);
                if (!content) {
                    ::close(fd);
                    return std::nullopt;  // no memory for the map: a miss, the entry stays
                }
                const size_t pixelBytes = size_t(header->MapWidth) * size_t(header->MapHeight) * 3;
                const off_t pixelsAt = off_t(st.st_size) - off_t(pixelBytes) - 4;
                uint8_t checksum[4];
                if (!platform::ReadAllAt(fd, MapCachePixelSlot(*content), pixelBytes, pixelsAt) ||
                    !platform::ReadAllAt(fd, checksum, 4, off_t(st.st_size) - 4) ||
                    !FinishMapCacheContent(*content, head, checksum))
                    content.reset();
            }
        }
    }
    if (!content) {
        // Torn, foreign, of another format or damaged: never shown, and out of the way.
        ::close(fd);
        RemoveIfSame(file, quint64(st.st_dev), quint64(st.st_ino));
        return std::nullopt;
    }
    // Marks the use: the entry's modification time is its last use.
    ::futimens(fd, nullptr);
    ::close(fd);
    {
        std::lock_guard lock(mutex_);
        const auto it = index_.find(name.toStdString());
        if (it != index_.end())
            it->second.usedNs = NowNs();
    }
    content->Picture.Path = key.Path;
    return std::move(content->Picture);
}

void MapCache::Store(const MapCacheKey &key, const PreparedPicture &picture) {
    const qint64 budget = budget_.load();
    if (budget <= 0 || folder_.isEmpty())
        return;
    QByteArray bytes;
    try {
        bytes = EncodeMapCacheEntry(key, picture);
    } catch (const std::bad_alloc &) {
        return;
    }
    if (bytes.isEmpty() || bytes.size() > budget)
        return;
    const QString name = MapCacheEntryName(key);
    const QByteArray file = folderBytes_ + '/' + QFile::encodeName(name);
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        if (!EnsureFolder())
            return;
        temporary = platform::UniqueTemporaryName(folderBytes_ + '/' + kTemporaryPrefix);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == ENOENT) {
            // The folder went away (a cleaned cache): make it again once.
            std::lock_guard lock(mutex_);
            folderReady_ = false;
            scanned_ = false;
        }
    }
    if (fd < 0)
        return;
    const bool written = platform::WriteAll(fd, bytes.constData(), size_t(bytes.size()));
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), file.constData()) != 0) {
        ::unlink(temporary.constData());
        return;
    }
    std::lock_guard lock(mutex_);
    if (!scanned_) {
        ScanLocked();
    } else {
        Entry &entry = index_[name.toStdString()];
        total_ += bytes.size() - entry.bytes;
        entry = {bytes.size(), NowNs()};
    }
    if (total_ > budget)
        DropLocked(budget - budget / 16);
}

void MapCache::SetBudget(qint64 bytes) {
    bytes = std::max<qint64>(0, bytes);
    budget_.store(bytes);
    if (folder_.isEmpty() || !QFileInfo(folder_).isDir())
        return;
    std::lock_guard lock(mutex_);
    if (!scanned_)
        ScanLocked();
    if (total_ > bytes)
        DropLocked(bytes - bytes / 16);
}

qint64 MapCache::KnownBytes() const {
    std::lock_guard lock(mutex_);
    return total_;
}

bool MapCache::EnsureFolder() {
    std::lock_guard lock(mutex_);
    if (folderReady_)
        return true;
    if (!platform::MakePrivateFolders(folderBytes_))
        return false;
    // Only a folder of our own: entries from a folder others can write would be theirs to shape.
    struct stat st{};
    if (::lstat(folderBytes_.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    folderReady_ = true;
    return true;
}

void MapCache::ScanLocked() {
    index_.clear();
    total_ = 0;
    scanned_ = true;
    DIR *dir = ::opendir(folderBytes_.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const qint64 now = NowNs();
    while (const dirent *e = ::readdir(dir)) {
        const bool temporary = std::strncmp(e->d_name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0;
        if (!temporary && !IsEntryName(e->d_name))
            continue;
        struct stat st{};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (temporary) {
            if (now - ModifiedNs(st) > kStaleTemporaryNs)
                ::unlinkat(dirFd, e->d_name, 0);
            continue;
        }
        index_[e->d_name] = {qint64(st.st_size), ModifiedNs(st)};
        total_ += qint64(st.st_size);
    }
    ::closedir(dir);
}

void MapCache::DropLocked(qint64 target) {
    // The folder as it is now: other instances store and use entries too.
    ScanLocked();
    if (total_ <= budget_.load() && target > 0)
        return;
    struct Victim {
        qint64 usedNs;
        std::string name;
        qint64 bytes;
    };
    std::vector<Victim> victims;
    victims.reserve(index_.size());
    for (const auto &[name, entry] : index_)
        victims.push_back({entry.usedNs, name, entry.bytes});
    std::sort(victims.begin(), victims.end(), [](const Victim &a, const Victim &b) {
        return a.usedNs != b.usedNs ? a.usedNs < b.usedNs : a.name < b.name;
    });
    for (const Victim &v : victims) {
        if (total_ <= target)
            break;
        const QByteArray file = folderBytes_ + '/' + QByteArray::fromStdString(v.name);
        if (::unlink(file.constData()) == 0 || errno == ENOENT) {
            total_ -= v.bytes;
            index_.erase(v.name);
        }
    }
}

void MapCache::RemoveIfSame(const QByteArray &file, quint64 device, quint64 inode) {
    // Another instance may have renamed a whole entry into place since this one was opened.
    struct stat st{};
    if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_dev) != device ||
        quint64(st.st_ino) != inode)
        return;
    if (::unlink(file.constData()) != 0)
        return;
    std::lock_guard lock(mutex_);
    const std::string name = file.mid(file.lastIndexOf('/') + 1).toStdString();
    const auto it = index_.find(name);
    if (it != index_.end()) {
        total_ -= it->second.bytes;
        index_.erase(it);
    }
}
