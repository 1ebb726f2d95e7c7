#pragma once
// Texture maps kept on disk across runs, so a picture seen before goes on the wall without being
// decoded again. An entry is keyed by the file as it is (path, size, modification time, device,
// inode), the settings that shape the map and a level (see MapCacheEntry.h); a changed file or
// changed settings find nothing and are prepared afresh.
//
// Safe from several threads and several processes at once: an entry is written to a temporary
// file in the cache folder and renamed into place, so a reader sees a whole entry or none; an
// entry that is torn, foreign, of another format or fails its checksum is never shown, and is
// removed. The folder stays under a budget: when a store passes it, the entries used least
// recently (an entry's modification time is the time it was last used) are dropped until a
// sixteenth of the budget is free again. The folder is scanned once and then kept as a running
// total; it is rescanned only when entries must be dropped.

#include "loader/MapCacheEntry.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>

class MapCache {
public:
    // folder: where the entries live (created, mode 0700, at the first store); an empty folder
    // or a budget of 0 keeps nothing. budgetBytes: the most the entries may take together.
    MapCache(QString folder, qint64 budgetBytes);

    // $XDG_CACHE_HOME/Tamsorel/Orvanta/maps (~/.cache when unset or not absolute); empty when
    // neither gives an absolute path.
    static QString DefaultFolder();

    // The key of a file as it is now; nothing when it cannot be read (no such file, not a
    // regular file), the path is too long, or the level is out of range.
    static std::optional<MapCacheKey> KeyFor(const QString &path, const TextureMapSettings &settings,
                                             int level = 0);

    // The picture kept for the key, marked as used; nothing when there is none (or the cache is
    // off). Never raises.
    std::optional<PreparedPicture> Find(const MapCacheKey &key);
    // Keeps a successfully prepared picture (decoded, opaque map) under the key; anything else
    // is passed over, as are failures to write (the cache stays as it was). Never raises.
    void Store(const MapCacheKey &key, const PreparedPicture &picture);

    // A new budget; a smaller one drops entries at once (0: every entry).
    void SetBudget(qint64 bytes);
    qint64 Budget() const { return budget_.load(); }
    const QString &Folder() const { return folder_; }

    // What the cache believes its entries take (after the first store, Find or SetBudget that
    // looked at the folder); for figures and tests.
    qint64 KnownBytes() const;

private:
    struct Entry {
        qint64 bytes = 0;
        qint64 usedNs = 0;
    };
    bool EnsureFolder();
    void ScanLocked();
    void DropLocked(qint64 target);
    void RemoveIfSame(const QByteArray &file, quint64 device, quint64 inode);

    const QString folder_;
    const QByteArray folderBytes_;
    std::atomic<qint64> budget_;

    mutable std::mutex mutex_;
    bool folderReady_ = false;
    bool scanned_ = false;
    qint64 total_ = 0;
    std::unordered_map<std::string, Entry> index_;  // by entry file name
};
