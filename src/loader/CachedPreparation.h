#pragma once
// Preparing a picture with what is already at hand in front of the full preparation: a map kept
// from an earlier run is read instead of decoding the file again; the small map of a far JPEG
// photo is made from the small picture its camera embedded, or from the thumbnail a file manager
// made of it; and what was prepared afresh is kept for the next run. Safe on any thread.

#include "loader/MapCache.h"
#include "loader/PicturePreparation.h"

#include <optional>

// The small map of settings (a small level) from a small picture that is already there: the EXIF
// thumbnail of a JPEG photo, or a valid freedesktop thumbnail of an upright picture. Nothing when
// there is neither (the picture is then decoded, reduced).
std::optional<PreparedPicture> PrepareFromThumbnail(const QString &path, const TextureMapSettings &settings);

// The cache's picture for the file as it is now, else a thumbnail (small maps only), else
// PreparePicture; a picture prepared afresh and decoded is kept in the cache. cache may be null.
PreparedPicture PrepareWithCache(MapCache *cache, const QString &path, const TextureMapSettings &settings,
                                 const std::atomic<bool> *cancel = nullptr);
