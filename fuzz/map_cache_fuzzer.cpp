// libFuzzer target: the map cache's entry reader. Every header field must be checked before
// anything is allocated, and an entry that reads must be exactly what writing its content gives.
// Inputs whose first byte is odd get a right checksum after it, so the fuzzer also reaches the
// pixels and the round trip instead of stopping at the checksum.
#include "loader/MapCacheEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    std::vector<uint8_t> entry(data + 1, data + size);
    if ((data[0] & 1) && entry.size() >= 4) {
        const size_t body = entry.size() - 4;
        const uLong crc = crc32_z(crc32_z(0, nullptr, 0), entry.data(), body);
        for (int i = 0; i < 4; ++i)
            entry[body + size_t(i)] = uint8_t(crc >> (8 * i));
    }
    if (const auto header = DecodeMapCacheHeader(entry.data(), entry.size())) {
        if (header->MapWidth < 1 || header->MapWidth > kMaxCachedMapSide || header->MapHeight < 1 ||
            header->MapHeight > kMaxCachedMapSide || header->EntryBytes > kMaxMapCacheEntryBytes ||
            !ValidMapCacheKey(header->Key))
            __builtin_trap();
    }
    if (const auto content = DecodeMapCacheEntry(entry.data(), entry.size())) {
        const QByteArray again = EncodeMapCacheEntry(content->Key, content->Picture);
        if (size_t(again.size()) != entry.size() || std::memcmp(again.constData(), entry.data(), entry.size()) != 0)
            __builtin_trap();
        if (MapCacheEntryName(content->Key).size() != 36)
            __builtin_trap();
    }
    return 0;
}
