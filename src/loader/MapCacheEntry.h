#pragma once
// One entry of the map cache as bytes: the key it was made for and the prepared picture it
// holds. Plain data in, plain data out: no files, no locks, so the reader can be fuzzed alone.
//
// Layout (integers little endian):
//    0  8 bytes   "OrvMap\r\n"
//    8  u32       format version (kMapCacheFormat)
//   12  u32       path length in bytes (UTF-8, 1..kMaxCachedPathBytes)
//   16  i64       file size            24  i64  modification time (ns since 1970)
//   32  u64       device               40  u64  inode
//   48  u8 useBestMapSize, u8 filter, u8 autoRotate, u8 0, u16 mapSize, u16 level
//   56  u16 map width, u16 map height, u32 pixel encoding (0: R, G, B bytes, rows top down)
//   64  i32 shown width, shown height, pixel width, pixel height
//   80  the path, then the pixels, then u32 CRC-32 of everything before it.

#include "loader/PicturePreparation.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// What a cached map was made from: the file as it was (path, size, modification time, device,
// inode), the settings that shape the map, and its level.
struct MapCacheKey {
    QString Path;           // absolute
    qint64 Size = 0;
    qint64 MTimeNs = 0;     // modification time in nanoseconds since 1970
    quint64 Device = 0;
    quint64 Inode = 0;
    TextureMapSettings Settings;
    // 0: the map of the settings; otherwise the side of a small square map made for far
    // pictures (1..kMaxCachedMapSide).
    int Level = 0;
    bool operator==(const MapCacheKey &) const = default;
};

constexpr quint32 kMapCacheFormat = 1;
constexpr int kMaxCachedMapSide = 2048;
constexpr int kMaxCachedPathBytes = 4096;
constexpr int kMapCacheHeaderBytes = 80;
// The largest entry there can be: the longest path and a 2048 x 2048 map.
constexpr qint64 kMaxMapCacheEntryBytes =
    kMapCacheHeaderBytes + kMaxCachedPathBytes + qint64(kMaxCachedMapSide) * kMaxCachedMapSide * 3 + 4;

// Whether every field of the key is one an entry may hold.
bool ValidMapCacheKey(const MapCacheKey &key);

// The file name of the entry for the key (a hash of its path, settings, level and the format
// version, hex digits and ".map"): a changed file keeps its name, so its new map replaces the
// old one instead of piling up beside it.
QString MapCacheEntryName(const MapCacheKey &key);

// What the first bytes of an entry say; every field checked.
struct MapCacheHeader {
    MapCacheKey Key;
    int MapWidth = 0;
    int MapHeight = 0;
    int ShownWidth = 0;
    int ShownHeight = 0;
    int PixelWidth = 0;
    int PixelHeight = 0;
    qint64 EntryBytes = 0;  // the size the whole entry must have
};

// The header of an entry from its first bytes (at least kMapCacheHeaderBytes plus the path);
// nothing when a field is out of range or the bytes are too few.
std::optional<MapCacheHeader> DecodeMapCacheHeader(const uint8_t *data, size_t size);

// The bytes of an entry for a successfully prepared picture (decoded, not failed or cancelled,
// a map of 1..2048 pixels a side, every pixel opaque); empty when it cannot be kept.
QByteArray EncodeMapCacheEntry(const MapCacheKey &key, const PreparedPicture &picture);

struct MapCacheContent {
    MapCacheKey Key;
    PreparedPicture Picture;  // Path is the key's path; Map has the key's filter
};

// A whole entry: the header checked, the size exact, the checksum right; nothing otherwise.
std::optional<MapCacheContent> DecodeMapCacheEntry(const uint8_t *data, size_t size);

// Reading an entry from a file without a second copy of its pixels: the content with the map
// sized by the checked header (nothing when there is no memory for it); the reader puts the
// entry's pixel bytes (map width x height x 3) at MapCachePixelSlot, and FinishMapCacheContent
// checks the checksum over the head (header and path, header.EntryBytes - pixel bytes - 4 bytes)
// and those pixels against the stored one, then spreads the pixels out in place.
std::optional<MapCacheContent> StartMapCacheContent(const MapCacheHeader &header);
uint8_t *MapCachePixelSlot(MapCacheContent &content);
bool FinishMapCacheContent(MapCacheContent &content, const uint8_t *head, const uint8_t storedChecksum[4]);
