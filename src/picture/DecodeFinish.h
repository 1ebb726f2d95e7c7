#pragma once
// The last steps of a decoder that honours decode requests: what the file says about its pixels
// (orientation, colour profile) applied as the request asks, in as few passes as possible.

#include "picture/Bitmap32.h"
#include "picture/ColorProfile.h"
#include "picture/DecodeRequest.h"

#include <QByteArray>

// What a file records about its pixels beyond their values.
struct EmbeddedFacts {
    int Orientation = 1;   // 1 to 8 (see Orientation.h) of the pixels as decoded
    QByteArray IccProfile; // empty: the pixels are sRGB
    ProfiledPixels Pixels = ProfiledPixels::Rgb;
};

// The turn a decoder applies for the request: the file's orientation when upright pictures are
// asked for (1 otherwise), combined with the mirror the request asks for.
int RequestedTurn(const DecodeRequest &request, int fileOrientation);

// The smallest size the request allows, in the directions of the stored picture (w x h as the
// file stores it; `turn` the turn the decoder will apply).
PictureSize StoredMinimum(const DecodeRequest &request, int w, int h, int turn);

// Converts the decoded pixels to sRGB by the profile, then applies RequestedTurn, and reports the
// full size (stored: the size the file declares) as the request sees it: upright when turned.
void FinishRequestedDecode(TBitmap32 &bitmap, const EmbeddedFacts &facts, const DecodeRequest &request,
                           PictureSize stored, PictureSize &fullSize);

// Copies rows of R, G, B, A bytes (as libraries deliver them; `from` may be the bitmap's own
// memory) into the bitmap as B, G, R, 255, mirrored left to right when asked: one pass.
void CopyRgbaRows(TBitmap32 &bitmap, const uint8_t *from, size_t fromStride, bool mirror);
