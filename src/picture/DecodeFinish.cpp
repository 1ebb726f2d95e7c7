/*
 * Finishes a decode in the order the request needs: the pixels are converted to sRGB by the file's
 * profile, turned by the orientation and mirror the request asks for, and the full size is
 * reported as it looks after turning. StoredMinimum maps the request's upright minimum back into
 * the file's stored directions.
 */
#include "picture/DecodeFinish.h"

#include "picture/Orientation.h"

#include <algorithm>

int RequestedTurn(const DecodeRequest &request, int fileOrientation) {
    // Orientations outside 1 to 8 count as 1, so a bad tag leaves the picture unturned.
    const int upright = request.Upright && fileOrientation >= 1 && fileOrientation <= 8 ? fileOrientation : 1;
    return request.MirrorLeftRight ? MirroredOrientation(upright) : upright;
}

PictureSize StoredMinimum(const DecodeRequest &request, int w, int h, int turn) {
    if (!OrientationSwapsSides(turn))
        return request.MinimumFor(w, h);
    // For a side-swapping turn, e.g. stored 4000 x 3000, the minimum is asked for 3000 x 4000 and
    // swapped back.
    const PictureSize upright = request.MinimumFor(h, w);
    return {upright.Height, upright.Width};
}

void FinishRequestedDecode(TBitmap32 &bitmap, const EmbeddedFacts &facts, const DecodeRequest &request,
                           PictureSize stored, PictureSize &fullSize) {
    ConvertToSrgb(bitmap, facts.IccProfile, facts.Pixels);
    const int turn = RequestedTurn(request, facts.Orientation);
    TurnUpright(bitmap, turn);
    fullSize = OrientedSize(stored, turn);
}

void CopyRgbaRows(TBitmap32 &bitmap, const uint8_t *from, size_t fromStride, bool mirror) {
    const int w = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t *src = from + size_t(y) * fromStride;
        TColor32 *dst = bitmap.ScanLine(y);
        // In place, writing dst[w - 1 - x] would overwrite source pixels not yet read, so the row
        // is copied forward and reversed afterwards.
        const bool inPlace = reinterpret_cast<const void *>(src) == reinterpret_cast<const void *>(dst);
        if (inPlace || !mirror) {
            for (int x = 0; x < w; ++x)
                dst[x] = Color32(src[4 * x], src[4 * x + 1], src[4 * x + 2]);
            if (mirror)
                std::reverse(dst, dst + w);
        } else {
            for (int x = 0; x < w; ++x)
                dst[w - 1 - x] = Color32(src[4 * x], src[4 * x + 1], src[4 * x + 2]);
        }
    }
}
