#include "loader/CachedPreparation.h"

#include "picture/ExifThumbnail.h"
#include "picture/Thumbnails.h"

#include <exception>

namespace {

// The map of a small upright picture standing for a picture of pictureSize.
std::optional<PreparedPicture> MapFromSmall(const QString &path, TBitmap32 small, PictureSize pictureSize,
                                            const TextureMapSettings &settings) {
    if (small.Empty() || pictureSize.Width <= 0 || pictureSize.Height <= 0)
        return std::nullopt;
    PreparedPicture out;
    out.Path = path;
    try {
        small.MirrorLeftRight();
        small.StretchFilter = settings.filter;
        out.Map.StretchFilter = settings.filter;
        BuildTextureMap(small, pictureSize, out.Map, settings);
    } catch (const std::exception &) {
        return std::nullopt;  // the full preparation says what is wrong, if anything
    }
    out.PixelWidth = out.ShownWidth = pictureSize.Width;
    out.PixelHeight = out.ShownHeight = pictureSize.Height;
    out.Level = SmallMapLevel(settings);
    return out;
}

} // namespace

std::optional<PreparedPicture> PrepareFromThumbnail(const QString &path, const TextureMapSettings &settings) {
    const int level = SmallMapLevel(settings);
    if (level == 0)
        return std::nullopt;
    if (std::optional<TBitmap32> exif = ExifThumbnail(path, settings.autoRotate)) {
        // Only as large as the map needs: a thumbnail smaller than the map would show blurred.
        const std::optional<PictureSize> size = JpegDimensions(path, settings.autoRotate);
        if (size && std::max(exif->Width(), exif->Height()) >= level)
            if (auto out = MapFromSmall(path, std::move(*exif), *size, settings))
                return out;
    }
    // Shared thumbnails are stored upright: they serve only when pictures are shown upright.
    if (settings.autoRotate) {
        if (std::optional<SharedThumbnail> shared = FindThumbnail(path, level)) {
            PictureSize size = shared->Picture;
            if (size.Width <= 0 || size.Height <= 0)
                size = JpegDimensions(path, true).value_or(PictureSize{});
            if (auto out = MapFromSmall(path, std::move(shared->Bitmap), size, settings))
                return out;
        }
    }
    return std::nullopt;
}

PreparedPicture PrepareWithCache(MapCache *cache, const QString &path, const TextureMapSettings &settings,
                                 const std::atomic<bool> *cancel) {
    const int level = SmallMapLevel(settings);
    // A small map depends on its side (the level), the filter and the turn, not on the size the
    // options give full maps: its key carries the level with a size of the options.
    TextureMapSettings keySettings = settings;
    if (level > 0)
        keySettings.mapSize = 256;
    const std::optional<MapCacheKey> key = cache ? MapCache::KeyFor(path, keySettings, level) : std::nullopt;
    if (key) {
        if (std::optional<PreparedPicture> kept = cache->Find(*key)) {
            kept->Path = path;
            kept->Level = level;
            return std::move(*kept);
        }
    }
    std::optional<PreparedPicture> quick = PrepareFromThumbnail(path, settings);
    PreparedPicture out = quick ? std::move(*quick) : PreparePicture(path, settings, cancel);
    out.Level = out.Failed ? 0 : level;
    // Placeholders are not kept: the file may be readable next time.
    if (key && !out.Failed && !out.Cancelled)
        cache->Store(*key, out);
    return out;
}
