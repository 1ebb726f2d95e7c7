/*
 * Encodes and decodes the disk form of a map cache entry. It is a little-endian header (magic,
 * format, path length, the file's size, modification time, device and inode, the shape settings
 * and level, the map and picture sides), then the UTF-8 path, then the map at three bytes a pixel,
 * then a CRC-32 over all of that. Entry names hash only the format, shape and path, so an entry
 * for a changed file gets the same name and replaces the old one, while the full key in the header
 * tells them apart. A reader either hands a whole entry to DecodeMapCacheEntry or works in steps:
 * DecodeMapCacheHeader on the first bytes, StartMapCacheContent to allocate, a read into
 * MapCachePixelSlot, then FinishMapCacheContent.
 */
#include "loader/MapCacheEntry.h"

#include "picture/DecodeLimits.h"

#include <QCryptographicHash>

#include <cstring>
#include <zlib.h>

namespace {

// The last two bytes are a carriage return and a line feed, so a copy whose line endings were
// translated no longer matches.
constexpr char kMagic[8] = {'O', 'r', 'v', 'M', 'a', 'p', '\r', '\n'};
constexpr quint32 kEncodingRgb = 0;

// The only map sizes a key may carry; any other size in a key or header is refused.
bool ValidMapSize(int size) { return size == 256 || size == 512 || size == 1024 || size == 2048; }
// Inclusive range from 1 to limit; zero and negative sides fail.
bool ValidSide(int side, int limit) { return side >= 1 && side <= limit; }

// crc32_z with a null buffer gives zlib's starting value, so this is the plain CRC-32 of the
// bytes.
quint32 Crc32(const uint8_t *data, size_t size) {
    return quint32(crc32_z(crc32_z(0, nullptr, 0), data, size));
}

// Writes little-endian values at a raw pointer and advances it, with no bounds check: the caller
// must have sized the buffer.
class Writer {
public:
    explicit Writer(uint8_t *out) : p_(out) {}
    void U8(unsigned v) { *p_++ = uint8_t(v); }
    void U16(unsigned v) { U8(v & 0xFF); U8((v >> 8) & 0xFF); }
    void U32(quint32 v) { U16(v & 0xFFFF); U16(v >> 16); }
    void U64(quint64 v) { U32(quint32(v)); U32(quint32(v >> 32)); }
    void Bytes(const void *data, size_t size) { std::memcpy(p_, data, size); p_ += size; }
    uint8_t *At() { return p_; }

private:
    uint8_t *p_;
};

// Reads little-endian values to match Writer. The low half goes into a local first, so it is
// always read before the high half. There is no bounds check: the caller must know the bytes are
// there.
class Reader {
public:
    explicit Reader(const uint8_t *in) : p_(in) {}
    unsigned U8() { return *p_++; }
    unsigned U16() { const unsigned lo = U8(); return lo | (U8() << 8); }
    quint32 U32() { const quint32 lo = U16(); return lo | (quint32(U16()) << 16); }
    quint64 U64() { const quint64 lo = U32(); return lo | (quint64(U32()) << 32); }
    const uint8_t *At() const { return p_; }
    void Skip(size_t n) { p_ += n; }

private:
    const uint8_t *p_;
};

// The settings and the level: what shapes the map (8 bytes).
void WriteShape(Writer &w, const MapCacheKey &key) {
    w.U8(key.Settings.useBestMapSize);
    w.U8(unsigned(key.Settings.filter));
    w.U8(key.Settings.autoRotate);
    // Padding, written as zero; DecodeMapCacheHeader refuses any entry whose byte here is not
    // zero.
    w.U8(0);
    w.U16(unsigned(key.Settings.mapSize));
    w.U16(unsigned(key.Level));
}

// The part of the key that names the entry: everything but the file's state.
QByteArray IdentityBytes(const MapCacheKey &key) {
    const QByteArray path = key.Path.toUtf8();
    // Sixteen bytes hold the format (4), the shape (8) and the path length (4); the path follows
    // them.
    QByteArray bytes(16, '\0');
    Writer w(reinterpret_cast<uint8_t *>(bytes.data()));
    w.U32(kMapCacheFormat);
    WriteShape(w, key);
    w.U32(quint32(path.size()));
    return bytes + path;
}

} // namespace

// Size, shape, level and path are checked. Modification time, device and inode may hold any value.
bool ValidMapCacheKey(const MapCacheKey &key) {
    const qsizetype pathBytes = key.Path.toUtf8().size();
    return pathBytes >= 1 && pathBytes <= kMaxCachedPathBytes && key.Path.startsWith(QLatin1Char('/')) &&
           !key.Path.contains(QChar(0)) && key.Size >= 0 && ValidMapSize(key.Settings.mapSize) &&
           int(key.Settings.filter) >= 0 && int(key.Settings.filter) < kStretchFilterCount && key.Level >= 0 &&
           key.Level <= kMaxCachedMapSide;
}

QString MapCacheEntryName(const MapCacheKey &key) {
    // The first 16 bytes of the SHA-256 give the 32 lowercase hex digits that MapCache's folder
    // scan accepts before ".map".
    const QByteArray hash = QCryptographicHash::hash(IdentityBytes(key), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.left(16).toHex()) + QStringLiteral(".map");
}

std::optional<MapCacheHeader> DecodeMapCacheHeader(const uint8_t *data, size_t size) {
    if (!data || size < size_t(kMapCacheHeaderBytes) || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    Reader r(data + sizeof kMagic);
    if (r.U32() != kMapCacheFormat)
        return std::nullopt;
    const quint32 pathBytes = r.U32();
    // Checked before the path is read, so reading it never runs past the bytes given.
    if (pathBytes < 1 || pathBytes > quint32(kMaxCachedPathBytes) || size < kMapCacheHeaderBytes + size_t(pathBytes))
        return std::nullopt;
    MapCacheHeader h;
    MapCacheKey &k = h.Key;
    k.Size = qint64(r.U64());
    k.MTimeNs = qint64(r.U64());
    k.Device = r.U64();
    k.Inode = r.U64();
    const unsigned best = r.U8(), filter = r.U8(), rotate = r.U8(), zero = r.U8();
    const unsigned mapSize = r.U16(), level = r.U16();
    if (best > 1 || filter >= unsigned(kStretchFilterCount) || rotate > 1 || zero != 0)
        return std::nullopt;
    k.Settings.useBestMapSize = best == 1;
    k.Settings.filter = TStretchFilter(filter);
    k.Settings.autoRotate = rotate == 1;
    k.Settings.mapSize = int(mapSize);
    k.Level = int(level);
    h.MapWidth = int(r.U16());
    h.MapHeight = int(r.U16());
    const quint32 encoding = r.U32();
    // Read as signed 32-bit values, so a stored value with the top bit set becomes negative and
    // fails the side check below.
    h.ShownWidth = int(qint32(r.U32()));
    h.ShownHeight = int(qint32(r.U32()));
    h.PixelWidth = int(qint32(r.U32()));
    h.PixelHeight = int(qint32(r.U32()));
    const int maxSide = decode_limits::kMaxPictureSide;
    if (encoding != kEncodingRgb || !ValidSide(h.MapWidth, kMaxCachedMapSide) ||
        !ValidSide(h.MapHeight, kMaxCachedMapSide) || !ValidSide(h.ShownWidth, maxSide) ||
        !ValidSide(h.ShownHeight, maxSide) || !ValidSide(h.PixelWidth, maxSide) || !ValidSide(h.PixelHeight, maxSide))
        return std::nullopt;
    // The path: UTF-8 that survives the round trip unchanged, so the key compares as written.
    const QByteArray pathUtf8(reinterpret_cast<const char *>(r.At()), qsizetype(pathBytes));
    k.Path = QString::fromUtf8(pathUtf8);
    // Invalid UTF-8 decodes to replacement characters, encodes back differently, and is refused
    // here.
    if (k.Path.toUtf8() != pathUtf8 || !ValidMapCacheKey(k))
        return std::nullopt;
    // For example, a 512×256 map with a 30-byte path gives kMapCacheHeaderBytes + 30 + 393216 + 4.
    // Find accepts a file only when its size is exactly this.
    h.EntryBytes = kMapCacheHeaderBytes + qint64(pathBytes) + qint64(h.MapWidth) * h.MapHeight * 3 + 4;
    return h;
}

QByteArray EncodeMapCacheEntry(const MapCacheKey &key, const PreparedPicture &picture) {
    const TBitmap32 &map = picture.Map;
    const int maxSide = decode_limits::kMaxPictureSide;
    // An empty result means nothing to keep. Store returns when it gets one.
    if (picture.Failed || picture.Cancelled || !ValidMapCacheKey(key) ||
        !ValidSide(map.Width(), kMaxCachedMapSide) || !ValidSide(map.Height(), kMaxCachedMapSide) ||
        !ValidSide(picture.ShownWidth, maxSide) || !ValidSide(picture.ShownHeight, maxSide) ||
        !ValidSide(picture.PixelWidth, maxSide) || !ValidSide(picture.PixelHeight, maxSide))
        return QByteArray();
    const QByteArray path = key.Path.toUtf8();
    const size_t pixels = size_t(map.Width()) * size_t(map.Height());
    // Leaving the bytes uninitialized is fine: the header, path, pixels and checksum together
    // write every one of them.
    QByteArray bytes(qsizetype(kMapCacheHeaderBytes + path.size() + pixels * 3 + 4), Qt::Uninitialized);
    auto *start = reinterpret_cast<uint8_t *>(bytes.data());
    Writer w(start);
    w.Bytes(kMagic, sizeof kMagic);
    w.U32(kMapCacheFormat);
    w.U32(quint32(path.size()));
    w.U64(quint64(key.Size));
    w.U64(quint64(key.MTimeNs));
    w.U64(key.Device);
    w.U64(key.Inode);
    WriteShape(w, key);
    w.U16(unsigned(map.Width()));
    w.U16(unsigned(map.Height()));
    w.U32(kEncodingRgb);
    w.U32(quint32(picture.ShownWidth));
    w.U32(quint32(picture.ShownHeight));
    w.U32(quint32(picture.PixelWidth));
    w.U32(quint32(picture.PixelHeight));
    w.Bytes(path.constData(), size_t(path.size()));
    // Three bytes a pixel: the map is opaque, so the alpha byte carries nothing. A map with any
    // other alpha is not kept, so what comes back is always exactly what was prepared.
    uint8_t *out = w.At();
    const TColor32 *in = map.Bits();
    // Each pixel is ANDed in, so this stays 0xFF000000 only if every pixel has all of those bits
    // set.
    TColor32 alpha = 0xFF000000u;
    for (size_t i = 0; i < pixels; ++i, out += 3) {
        const TColor32 c = in[i];
        alpha &= c;
        out[0] = RedOf(c);
        out[1] = GreenOf(c);
        out[2] = BlueOf(c);
    }
    if (alpha != 0xFF000000u)
        return QByteArray();
    const size_t body = size_t(out - start);
    // The checksum covers the header, the path and the pixels. It is stored little-endian in the
    // last four bytes.
    Writer(out).U32(Crc32(start, body));
    return bytes;
}

std::optional<MapCacheContent> StartMapCacheContent(const MapCacheHeader &header) {
    MapCacheContent content;
    content.Key = header.Key;
    PreparedPicture &p = content.Picture;
    p.Path = header.Key.Path;
    p.ShownWidth = header.ShownWidth;
    p.ShownHeight = header.ShownHeight;
    p.PixelWidth = header.PixelWidth;
    p.PixelHeight = header.PixelHeight;
    p.Map.StretchFilter = header.Key.Settings.filter;
    try {
        // A failed allocation raises; it is turned into a miss here, because Find must never
        // raise.
        p.Map.SetSizeForOverwrite(header.MapWidth, header.MapHeight);
    } catch (const std::exception &) {
        return std::nullopt;  // no memory for the map: a miss
    }
    return content;
}

// The pixel bytes sit in the last three quarters of the map's own memory: spreading them to four
// bytes a pixel from the front never overwrites a byte not yet read (pixel i goes to 4i, and
// comes from n + 3i >= 4i).
uint8_t *MapCachePixelSlot(MapCacheContent &content) {
    TBitmap32 &map = content.Picture.Map;
    // The slot starts n bytes into a 4n-byte map of n pixels. For example, a 2×2 map has 16 bytes
    // and its slot is bytes 4 to 15.
    return reinterpret_cast<uint8_t *>(map.Bits()) + size_t(map.Width()) * size_t(map.Height());
}

bool FinishMapCacheContent(MapCacheContent &content, const uint8_t *head, const uint8_t storedChecksum[4]) {
    TBitmap32 &map = content.Picture.Map;
    const size_t pixels = size_t(map.Width()) * size_t(map.Height());
    // This equals the stored path length, because the header decode refused any path whose UTF-8
    // did not round-trip.
    const size_t headBytes = kMapCacheHeaderBytes + size_t(content.Key.Path.toUtf8().size());
    const uint8_t *in = MapCachePixelSlot(content);
    uLong crc = crc32_z(crc32_z(0, nullptr, 0), head, headBytes);
    crc = crc32_z(crc, in, pixels * 3);
    // The checksum must be compared before the pixels are spread, because spreading overwrites the
    // slot. On a mismatch the map is left unspread and the caller discards it.
    if (quint32(crc) != Reader(storedChecksum).U32())
        return false;
    TColor32 *out = map.Bits();
    for (size_t i = 0; i < pixels; ++i, in += 3)
        out[i] = Color32(in[0], in[1], in[2]);
    return true;
}

std::optional<MapCacheContent> DecodeMapCacheEntry(const uint8_t *data, size_t size) {
    const std::optional<MapCacheHeader> header = DecodeMapCacheHeader(data, size);
    if (!header || qint64(size) != header->EntryBytes)
        return std::nullopt;
    std::optional<MapCacheContent> content = StartMapCacheContent(*header);
    if (!content)
        return std::nullopt;
    const size_t pixelBytes = size_t(header->MapWidth) * size_t(header->MapHeight) * 3;
    // The pixels end four bytes before the end of the entry. Because size equals EntryBytes, they
    // start right after the path.
    std::memcpy(MapCachePixelSlot(*content), data + size - 4 - pixelBytes, pixelBytes);
    if (!FinishMapCacheContent(*content, data, data + size - 4))
        return std::nullopt;
    return content;
}
