#include "picture/codecs/TiffDecoder.h"

#include "picture/DecodeLimits.h"
#include "platform/Errors.h"

#include <cstring>
#include <vector>
#include <tiffio.h>

namespace {

constexpr tmsize_t kMaxSingleAllocation = tmsize_t(256) * 1024 * 1024;

struct MemoryFile {
    const char *data;
    toff_t size;
    toff_t pos;
};

tmsize_t ReadProc(thandle_t h, void *out, tmsize_t n) {
    auto *f = static_cast<MemoryFile *>(h);
    if (n <= 0 || f->pos >= f->size)
        return 0;
    const toff_t count = std::min<toff_t>(toff_t(n), f->size - f->pos);
    std::memcpy(out, f->data + f->pos, size_t(count));
    f->pos += count;
    return tmsize_t(count);
}
tmsize_t WriteProc(thandle_t, void *, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto *f = static_cast<MemoryFile *>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->size;
    // Offsets are unsigned; a position beyond the data simply reads nothing.
    f->pos = base + off;
    return f->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile *>(h)->size; }
int MapProc(thandle_t, void **, toff_t *) { return 0; }
void UnmapProc(thandle_t, void *, toff_t) {}

int QuietHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }
// Counts libtiff's errors: some (a bad fax code word) do not stop the RGBA reader by themselves.
int CountingHandler(TIFF *, void *user, const char *, const char *, va_list) {
    ++*static_cast<int *>(user);
    return 1;
}

struct TiffCloser {
    TIFF *tif = nullptr;
    TIFFOpenOptions *options = nullptr;
    ~TiffCloser() {
        if (tif)
            TIFFClose(tif);
        if (options)
            TIFFOpenOptionsFree(options);
    }
};

[[noreturn]] void Invalid() { decode_limits::RaiseInvalidFormat("TIFF"); }

// libtiff's raster holds R, G, B, A bytes per pixel; the bitmap wants B, G, R, A.
void SwapRedBlue(TBitmap32 &bitmap) {
    TColor32 *p = bitmap.Bits();
    const size_t n = size_t(bitmap.Width()) * size_t(bitmap.Height());
    for (size_t i = 0; i < n; ++i) {
        const TColor32 c = p[i];
        p[i] = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    }
}


// Sample i of a row of samples of `bits` bits each (16-bit samples are already in host order,
// other depths are a bit stream, most significant bit first), scaled to 8 bits.
uint8_t SampleAt(const uint8_t *row, uint64_t i, int bits) {
    if (bits == 8)
        return row[i];
    if (bits == 16) {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return uint8_t(v >> 8);
    }
    uint64_t bit = i * uint64_t(bits);
    uint32_t v = 0;
    for (int b = 0; b < bits; ++b, ++bit)
        v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1u);
    const uint32_t max = (1u << bits) - 1u;
    return uint8_t((v * 255u + max / 2) / max);
}

// Strip-based grey, RGB and CMYK pictures of depths the RGBA reader does not take (10 or 12
// bits, 16-bit separated planes, ...). The channels are gathered into the pixel bytes first and
// turned into colours at the end.
void ReadBySamples(TIFF *tif, uint32_t width, uint32_t height, int &errors, TBitmap32 &bitmap,
                   bool keepCmyk = false) {
    uint16_t bits = 0, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    uint16_t inkset = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        Invalid();
    int channels = 0;
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        channels = 1;
    else if (photometric == PHOTOMETRIC_RGB)
        channels = 3;
    else if (photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK)
        channels = 4;
    if (channels == 0 || spp < channels || bits < 1 || bits > 16 || format != SAMPLEFORMAT_UINT || TIFFIsTiled(tif))
        Invalid();
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    const uint64_t samplesPerRow = planar == PLANARCONFIG_CONTIG ? uint64_t(width) * spp : width;
    if (lineBytes <= 0 || uint64_t(lineBytes) * 8 < samplesPerRow * bits)
        Invalid();
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    const int passes = planar == PLANARCONFIG_CONTIG ? 1 : channels;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, uint16_t(pass)) < 0 || errors > 0)
                Invalid();
            auto *out = reinterpret_cast<uint8_t *>(bitmap.ScanLine(int(y)));
            for (uint32_t x = 0; x < width; ++x) {
                if (planar == PLANARCONFIG_CONTIG)
                    for (int c = 0; c < channels; ++c)
                        out[4 * x + c] = SampleAt(line.data(), uint64_t(x) * spp + c, bits);
                else
                    out[4 * x + pass] = SampleAt(line.data(), x, bits);
            }
        }
    }
    if (channels == 4 && keepCmyk)
        return; // C, M, Y, K bytes for the colour profile to convert
    TColor32 *p = bitmap.Bits();
    const size_t n = size_t(width) * height;
    for (size_t i = 0; i < n; ++i) {
        const auto *b = reinterpret_cast<const uint8_t *>(p + i);
        switch (channels) {
        case 1: {
            const uint8_t g = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - b[0]) : b[0];
            p[i] = Color32(g, g, g);
            break;
        }
        case 3:
            p[i] = Color32(b[0], b[1], b[2]);
            break;
        default: {
            const int k = 255 - b[3];
            p[i] = Color32(uint8_t((255 - b[0]) * k / 255), uint8_t((255 - b[1]) * k / 255),
                           uint8_t((255 - b[2]) * k / 255));
            break;
        }
        }
    }
}

// The orientation tag (1 when absent or out of range) and the colour profile with the kind of
// pixels it is for.
void ReadFacts(TIFF *tif, EmbeddedFacts &facts) {
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    facts.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    uint32_t length = 0;
    void *profile = nullptr;
    uint16_t photometric = PHOTOMETRIC_RGB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_MINISWHITE || !TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &profile) ||
        !profile || length == 0)
        return;
    facts.IccProfile = QByteArray(static_cast<const char *>(profile), qsizetype(length));
    if (photometric == PHOTOMETRIC_MINISBLACK)
        facts.Pixels = ProfiledPixels::Grey;
    else if (photometric == PHOTOMETRIC_SEPARATED)
        facts.Pixels = ProfiledPixels::Cmyk;
}

// Divides the colour of every pixel by its alpha (bytes R, G, B, A as libtiff delivers them):
// what a picture with associated (premultiplied) alpha looks like before it was multiplied.
void Unpremultiply(TBitmap32 &bitmap) {
    auto *p = reinterpret_cast<uint8_t *>(bitmap.Bits());
    const size_t n = size_t(bitmap.Width()) * size_t(bitmap.Height());
    for (size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 0 || a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(std::min(255u, (p[c] * 255u + a / 2) / a));
    }
}

// libtiff's RGBA reader, rows in the orientation asked for. Its raster always holds premultiplied colours: colours
// stored with associated alpha pass as they are, colours stored with unassociated alpha are
// multiplied through a table. Every other decoder of the program gives the colours as stored
// beside their alpha, so the table becomes the identity (unassociated colours pass untouched)
// and associated colours are divided by their alpha afterwards. False when the reader refuses.
bool ReadRgba(TIFF *tif, uint32_t width, uint32_t height, int orientation, TBitmap32 &bitmap) {
    char message[1024] = {};
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, message))
        return false;
    img.req_orientation = uint16_t(orientation);
    if (img.alpha == EXTRASAMPLE_UNASSALPHA && img.UaToAa)
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned v = 0; v < 256; ++v)
                img.UaToAa[a * 256 + v] = uint8_t(v);
    const bool ok = TIFFRGBAImageGet(&img, reinterpret_cast<uint32_t *>(bitmap.Bits()), width, height) != 0;
    const bool associated = img.alpha == EXTRASAMPLE_ASSOCALPHA;
    TIFFRGBAImageEnd(&img);
    if (ok && associated)
        Unpremultiply(bitmap);
    return ok;
}

} // namespace

void DecodeTiff(const char *data, size_t size, TBitmap32 &bitmap) {
    EmbeddedFacts facts;
    DecodeTiff(data, size, bitmap, facts);
}

void DecodeTiff(const char *data, size_t size, TBitmap32 &bitmap, EmbeddedFacts &facts) {
    MemoryFile file{data, toff_t(size), 0};
    TiffCloser closer;
    closer.options = TIFFOpenOptionsAlloc();
    if (!closer.options)
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory."));
    TIFFOpenOptionsSetMaxSingleMemAlloc(closer.options, kMaxSingleAllocation);
    int errors = 0;
    TIFFOpenOptionsSetErrorHandlerExtR(closer.options, CountingHandler, &errors);
    TIFFOpenOptionsSetWarningHandlerExtR(closer.options, QuietHandler, nullptr);
    closer.tif = TIFFClientOpenExt("picture", "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                   SizeProc, MapProc, UnmapProc, closer.options);
    TIFF *tif = closer.tif;
    if (!tif)
        Invalid();
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        Invalid();
    decode_limits::CheckPictureSize(width, height);
    char message[1024] = {};
    decode_limits::SizeBitmap(bitmap, int(width), int(height));
    ReadFacts(tif, facts);
    // CMYK with a profile: the sample reader keeps the inks for the profile's conversion.
    const bool profiledCmyk = facts.Pixels == ProfiledPixels::Cmyk;
    if (!TIFFRGBAImageOK(tif, message) || profiledCmyk) {
        try {
            ReadBySamples(tif, width, height, errors, bitmap, profiledCmyk);
            return;
        } catch (const OrvantaError &) {
            if (!profiledCmyk || !TIFFRGBAImageOK(tif, message))
                throw;
            facts.IccProfile.clear(); // a layout only the RGBA reader takes: its own CMYK mix
            facts.Pixels = ProfiledPixels::Rgb;
            errors = 0;
        }
    }
    // The pixels as stored (the orientation as requested, so the reader flips nothing); turning
    // them upright is the caller's choice.
    if (!ReadRgba(tif, width, height, facts.Orientation, bitmap)) {
        // The RGBA reader turns down some layouts it calls fine beforehand (16-bit separated
        // planes); the sample reader takes those.
        errors = 0;
        ReadBySamples(tif, width, height, errors, bitmap);
        return;
    }
    if (errors > 0)
        Invalid();
    SwapRedBlue(bitmap);
}

void DecodeTiff(const QByteArray &data, TBitmap32 &bitmap) {
    DecodeTiff(data.constData(), size_t(data.size()), bitmap);
}
