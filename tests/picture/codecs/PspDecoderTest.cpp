// Paint Shop Pro decoder: the corpus file (and a copy whose channels were re-encoded), hand-built
// files for each compression, bit depth and layer case, and broken files that must be refused.

#include "picture/codecs/PspDecoder.h"
#include "platform/Errors.h"

#include "CodecTest.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// The message expected for every broken file whose case names no other one.
const char kPspError[] = "Cannot load image. Invalid or unexpected PSP image format.";

// Reads a corpus file whole; a failed open is reported as a test failure.
QByteArray ReadCorpus(const QString &name) {
    QFile f(orvanta::test::CorpusDir() + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Little-endian writers that emit the low byte first, so Put32(b, 46) appends 2E 00 00 00. Put32
// takes 64 bits, so negative values are written as their low 32 bits.
void Put8(QByteArray &b, int v) { b.append(char(v & 255)); }
void Put16(QByteArray &b, int v) { Put8(b, v); Put8(b, v >> 8); }
void Put32(QByteArray &b, int64_t v) { for (int i = 0; i < 4; ++i) Put8(b, int(v >> (8 * i))); }

// qCompress prefixes a 4-byte big-endian length of the uncompressed data; dropping it leaves the
// bare zlib stream that the files carry.
QByteArray Zlib(const QByteArray &raw) { return qCompress(raw).mid(4); }

// PSP RLE: runs of one byte as (128 + n, byte), literals as (n, bytes...).
QByteArray Rle(const QByteArray &raw) {
    // Runs are capped at 127 so that 128 + n fits a byte. A literal stops where the next byte
    // repeats the one before, leaving the repeat for the next pass: "aaab" gives 131 'a', then 1
    // 'b'.
    QByteArray out;
    for (int i = 0; i < raw.size();) {
        int run = 1;
        while (i + run < raw.size() && raw[i + run] == raw[i] && run < 127) ++run;
        if (run > 1) {
            Put8(out, 128 + run); out.append(raw[i]); i += run;
        } else {
            int n = 1;
            while (i + n < raw.size() && n < 127 && raw[i + n] != raw[i + n - 1]) ++n;
            Put8(out, n); out.append(raw.mid(i, n)); i += n;
        }
    }
    return out;
}

// Compression codes as written into the attributes chunk and passed to Encode.
enum { kNone = 0, kRle = 1, kLz77 = 2 };

// In the tests below, bitmapType 0 is image data and 1 the transparency mask. channelType 1, 2 and
// 3 are expected as red, green and blue, and 0 as the single channel of palette or grey pictures.
struct Channel { int bitmapType, channelType; QByteArray raw; };
struct Layer {
    int left = 0, top = 0, width = 0, height = 0;
    // A layer with visible 0, or one of type 3, is expected to leave the picture unchanged.
    int opacity = 255, type = 1, visible = 1;
    std::vector<Channel> channels;
};

// Builds a file of major version 4 or later (blocks carry chunk lengths).
struct PspFile {
    int major = 6, width = 4, height = 3, compression = kNone, depth = 24, grey = 0;
    std::vector<uint32_t> palette;
    std::vector<Layer> layers;
    // Full composite: channels at canvas size.
    std::vector<Channel> composite;

    // Every block is the marker ~BK followed by a zero byte, then a 16-bit id and the 32-bit
    // length of the body.
    static QByteArray Block(int id, const QByteArray &body) {
        QByteArray b("~BK\0", 4);
        Put16(b, id); Put32(b, body.size());
        return b + body;
    }
    QByteArray Encode(const QByteArray &raw) const {
        return compression == kRle ? Rle(raw) : compression == kLz77 ? Zlib(raw) : raw;
    }
    // Writes the bitmap information chunk (its own length 8, one bitmap, the channel count), then
    // one block 5 per channel. Each block holds a 16-byte chunk of compressed size, uncompressed
    // size, bitmap type and channel type ahead of the encoded bytes.
    QByteArray Channels(const std::vector<Channel> &cs) const {
        QByteArray b;
        Put32(b, 8); Put16(b, 1); Put16(b, int(cs.size()));  // bitmap information chunk
        for (const Channel &c : cs) {
            const QByteArray data = Encode(c.raw);
            QByteArray body;
            Put32(body, 16); Put32(body, data.size()); Put32(body, c.raw.size());
            Put16(body, c.bitmapType); Put16(body, c.channelType);
            b += Block(5, body + data);
        }
        return b;
    }
    QByteArray Bytes() const {
        // The 27 signature bytes are padded to 32, followed by the major and minor version. The
        // first block therefore begins at byte 36 and the attributes chunk at 46, which are the
        // offsets the broken-file test patches.
        QByteArray f("Paint Shop Pro Image File\n\x1a", 27);
        f.append(QByteArray(5, '\0'));
        Put16(f, major); Put16(f, 0);
        QByteArray attr;
        // The attributes chunk is 46 bytes, counting its length field. Width is at +4 and height
        // at +8, followed by 8 zero bytes and a byte of 1; compression is at +21 and depth at +23.
        Put32(attr, 46); Put32(attr, width); Put32(attr, height);
        attr.append(QByteArray(8, '\0')); Put8(attr, 1);
        // % binds tighter than <<, so the colour count is 1 << (depth % 32): 16777216 for 24 bits
        // and 256 for 8.
        Put16(attr, compression); Put16(attr, depth); Put16(attr, 1); Put32(attr, 1 << depth % 32);
        Put8(attr, grey); Put32(attr, 0); Put32(attr, 0); Put16(attr, int(layers.size())); Put32(attr, 1);
        f += Block(0, attr);
        if (!palette.empty()) {
            QByteArray pal;
            Put32(pal, 8); Put32(pal, int(palette.size()));
            // Each entry takes the low byte of the 0xRRGGBB value first, so 0xFF0000 is written as
            // 00 00 FF 00.
            for (uint32_t c : palette) { Put8(pal, int(c)); Put8(pal, int(c >> 8)); Put8(pal, int(c >> 16)); Put8(pal, 0); }
            f += Block(2, pal);
        }
        if (!composite.empty()) {
            QByteArray bank;
            Put32(bank, 8); Put32(bank, 1);
            QByteArray ca;
            // The composite bank holds one attributes block 17 at canvas size and one block 9 of
            // channels. mid(8) drops the bitmap information chunk that Channels writes, because
            // img already supplies the same 8 bytes.
            Put32(ca, 24); Put32(ca, width); Put32(ca, height); Put16(ca, depth); Put16(ca, compression);
            Put16(ca, 1); Put32(ca, 0); Put16(ca, 0);
            bank += Block(17, ca);
            QByteArray img;
            Put32(img, 8); Put16(img, 1); Put16(img, int(composite.size()));
            bank += Block(9, img + Channels(composite).mid(8));
            f += Block(16, bank);
        }
        QByteArray bank;
        for (const Layer &l : layers) {
            QByteArray info;
            const QByteArray name("Layer");
            QByteArray rest;
            // Layer information holds: name length and name, type, the image rectangle as left,
            // top, right, bottom, and the saved rectangle from 0, 0. Then come opacity, a zero
            // byte, the visible flag and 20 zero bytes; the chunk length counts its own 4 bytes.
            Put16(rest, name.size()); rest += name; Put8(rest, l.type);
            for (int v : {l.left, l.top, l.left + l.width, l.top + l.height}) Put32(rest, v);
            for (int v : {0, 0, l.width, l.height}) Put32(rest, v);
            Put8(rest, l.opacity); Put8(rest, 0); Put8(rest, l.visible ? 1 : 0);
            rest.append(QByteArray(20, '\0'));  // fields this decoder skips
            Put32(info, rest.size() + 4);
            // A sub-block between the layer information and the bitmap chunk, as newer files have.
            bank += Block(4, info + rest + Block(33, QByteArray(12, 'x')) + Channels(l.channels));
        }
        // With no layers, nothing follows the attributes, palette or composite blocks.
        if (!layers.empty())
            f += Block(3, bank);
        return f;
    }
};

// Paint Shop Pro 5 files (major version 3): block headers carry an initial data length, and
// no chunk lengths precede the fields.
QByteArray BytesV5(const PspFile &p) {
    // Version 3 block headers carry the length of the initial data, then the total length of
    // initial data and rest.
    auto block = [](int id, const QByteArray &initial, const QByteArray &rest) {
        QByteArray b("~BK\0", 4);
        Put16(b, id); Put32(b, initial.size()); Put32(b, initial.size() + rest.size());
        return b + initial + rest;
    };
    QByteArray f("Paint Shop Pro Image File\n\x1a", 27);
    f.append(QByteArray(5, '\0'));
    Put16(f, 3); Put16(f, 0);
    QByteArray attr;
    Put32(attr, p.width); Put32(attr, p.height); attr.append(QByteArray(8, '\0')); Put8(attr, 1);
    Put16(attr, p.compression); Put16(attr, p.depth); Put16(attr, 1); Put32(attr, 0);
    Put8(attr, p.grey); Put32(attr, 0); Put32(attr, 0); Put16(attr, int(p.layers.size()));
    f += block(0, attr, {});
    if (!p.palette.empty()) {
        QByteArray pal;
        Put32(pal, int(p.palette.size()));
        for (uint32_t c : p.palette) { Put8(pal, int(c)); Put8(pal, int(c >> 8)); Put8(pal, int(c >> 16)); Put8(pal, 0); }
        f += block(2, pal, {});
    }
    QByteArray bank;
    for (const Layer &l : p.layers) {
        // The name fills a fixed 256-byte field, zero-padded after "Layer".
        QByteArray info(256, '\0');
        info.replace(0, 5, "Layer");
        Put8(info, 0);  // normal layer
        for (int v : {l.left, l.top, l.left + l.width, l.top + l.height}) Put32(info, v);
        for (int v : {0, 0, l.width, l.height}) Put32(info, v);
        Put8(info, l.opacity); Put8(info, 0); Put8(info, l.visible); Put8(info, 0); Put8(info, 0);
        info.append(QByteArray(32 + 3, '\0'));  // mask rectangles and flags
        Put16(info, 5); info.append(QByteArray(40, '\0'));  // blend ranges
        // A bitmap count of 1 and the channel count end the layer information. Each channel
        // follows as its own block 5, with its sizes and types as initial data.
        Put16(info, 1); Put16(info, int(l.channels.size()));
        QByteArray channels;
        for (const Channel &c : l.channels) {
            const QByteArray data = p.Encode(c.raw);
            QByteArray ci;
            Put32(ci, data.size()); Put32(ci, c.raw.size()); Put16(ci, c.bitmapType); Put16(ci, c.channelType);
            channels += block(5, ci, data);
        }
        bank += block(4, info, channels);
    }
    f += block(3, {}, bank);
    return f;
}

// Bytes past w in each row stay zero as padding: w 5 with stride 8 gives three pad bytes a row, 24
// bytes for 3 rows.
QByteArray Plane(int w, int h, const std::function<int(int, int)> &f, int stride = 0) {
    if (stride == 0) stride = w;
    QByteArray b(stride * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b[y * stride + x] = char(f(x, y));
    return b;
}

Layer RgbLayer(int left, int top, int w, int h, int r, int g, int b) {
    Layer l;
    l.left = left; l.top = top; l.width = w; l.height = h;
    l.channels = {{0, 1, Plane(w, h, [r](int, int) { return r; })},
                  {0, 2, Plane(w, h, [g](int, int) { return g; })},
                  {0, 3, Plane(w, h, [b](int, int) { return b; })}};
    return l;
}

// Any outcome DecodePsp reports is dropped; tests that expect a refusal call DecodePsp themselves.
TBitmap32 Decode(const QByteArray &data) {
    TBitmap32 bmp;
    DecodePsp(data, bmp);
    return bmp;
}

TEST(PspDecoderTest, CorpusFileDecodes) {
    const QByteArray file = ReadCorpus("psp/PSP.psp");
    TBitmap32 bmp = Decode(file);
    ASSERT_EQ(bmp.Width(), 8);
    ASSERT_EQ(bmp.Height(), 8);
    // GIMP shows this file as plain white.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bmp.Bits()[i], 0xFFFFFFFFu);

    // The same file with its red channel re-compressed to zeros comes out cyan, which shows the
    // layer channels (not the canvas or the JPEG thumbnail) are what is read.
    const QByteArray red = QByteArray::fromHex("789cfaff9f3200000000ffff030018983fc1");
    // The hex bytes are the compressed red channel as it sits in the corpus file. They are
    // replaced in place by a zlib stream of 64 zero bytes, padded with zeros to the same length,
    // so no block length or offset in the file changes.
    const int at = int(file.indexOf(red));
    ASSERT_GT(at, 0);
    QByteArray zeros = Zlib(QByteArray(64, '\0'));
    ASSERT_LE(zeros.size(), red.size());
    zeros.append(QByteArray(red.size() - zeros.size(), '\0'));
    QByteArray edited = file;
    edited.replace(at, red.size(), zeros);
    bmp = Decode(edited);
    // 0xFF00FFFF reads as alpha, red, green, blue: opaque, with red 0 and green and blue 255.
    EXPECT_EQ(bmp.Pixel(0, 0), 0xFF00FFFFu);
    EXPECT_EQ(bmp.Pixel(7, 7), 0xFF00FFFFu);
}

TEST(PspDecoderTest, CompressionsAndPaddingDecodeTheSamePixels) {
    struct Case { const char *name; int compression; int stride; };
    // Stride 8 pads each 5-byte row to 8 bytes, while stride 5 packs rows end to end. Both are
    // expected to give the same picture as the compressed cases.
    const Case cases[] = {
        {"none, rows padded to 4 bytes", kNone, 8}, {"none, unpadded", kNone, 5},
        {"RLE", kRle, 5}, {"LZ77", kLz77, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PspFile f;
        f.width = 5; f.height = 3; f.compression = c.compression;
        Layer l;
        l.width = 5; l.height = 3;
        l.channels = {{0, 1, Plane(5, 3, [](int x, int) { return x * 50; }, c.stride)},
                      {0, 2, Plane(5, 3, [](int, int y) { return y * 100; }, c.stride)},
                      {0, 3, Plane(5, 3, [](int x, int y) { return (x + y) % 2 ? 255 : 0; }, c.stride)}};
        f.layers = {l};
        TBitmap32 bmp = Decode(f.Bytes());
        ASSERT_EQ(bmp.Width(), 5);
        ASSERT_EQ(bmp.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(bmp.Pixel(x, y), Color32(uint8_t(x * 50), uint8_t(y * 100), (x + y) % 2 ? 255 : 0))
                    << x << "," << y;
    }
}

TEST(PspDecoderTest, PaletteAndGreyscaleDepths) {
    struct Case { const char *name; int depth, grey; QByteArray raw; TColor32 expect[4]; };
    const std::vector<uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // 4-bit data holds two pixels a byte, high nibble first (0x01 0x23 give 0, 1, 2, 3). The 1-bit
    // byte 0x50 is 0101 from its top bit, giving black, red, black, red. The grey case has no
    // palette and repeats each value into all three colours.
    const Case cases[] = {
        {"8-bit palette", 8, 0, QByteArray("\0\1\2\3", 4), {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}},
        {"4-bit palette", 4, 0, QByteArray("\x01\x23", 2), {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}},
        {"1-bit palette", 1, 0, QByteArray("\x50", 1), {0xFF000000u, 0xFFFF0000u, 0xFF000000u, 0xFFFF0000u}},
        {"8-bit greyscale", 8, 1, QByteArray("\x00\x40\x80\xff", 4), {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFFFFFFFu}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PspFile f;
        f.width = 4; f.height = 1; f.depth = c.depth; f.grey = c.grey; f.compression = kRle;
        if (!c.grey) f.palette = pal;
        Layer l;
        l.width = 4; l.height = 1;
        l.channels = {{0, 0, c.raw}};
        f.layers = {l};
        TBitmap32 bmp = Decode(f.Bytes());
        for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.Pixel(x, 0), c.expect[x]) << x;
    }
}

TEST(PspDecoderTest, LayersMergeWithOffsetOpacityMaskAndVisibility) {
    PspFile f;
    f.width = 4; f.height = 3; f.compression = kLz77;
    Layer bottom = RgbLayer(0, 0, 4, 3, 0, 0, 255);                 // blue everywhere
    Layer half = RgbLayer(2, 1, 4, 4, 255, 0, 0);                   // red, offset, clipped
    half.opacity = 128;
    Layer masked = RgbLayer(0, 0, 2, 1, 0, 255, 0);                  // green, left pixel only
    masked.channels.push_back({1, 0, QByteArray("\xff\x00", 2)});   // transparency mask
    Layer hidden = RgbLayer(0, 0, 4, 3, 9, 9, 9);
    hidden.visible = 0;
    Layer vector = RgbLayer(0, 0, 4, 3, 7, 7, 7);
    vector.type = 3;
    f.layers = {bottom, half, masked, hidden, vector};
    TBitmap32 bmp = Decode(f.Bytes());
    // The half-opacity red layer starts at (2, 1) and is clipped at the canvas, so (2, 1) and (3,
    // 2) mix 128/255 red with 127/255 of the blue below. The mask opens only the green layer's
    // left pixel, so (1, 0) stays blue. The hidden and type-3 layers paint nothing.
    EXPECT_EQ(bmp.Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(bmp.Pixel(1, 0), 0xFF0000FFu);
    EXPECT_EQ(bmp.Pixel(3, 0), 0xFF0000FFu);
    EXPECT_EQ(bmp.Pixel(1, 2), 0xFF0000FFu);
    EXPECT_EQ(bmp.Pixel(2, 1), Color32(128, 0, 127));
    EXPECT_EQ(bmp.Pixel(3, 2), Color32(128, 0, 127));

    // Canvas the layers do not cover stays white.
    f.layers = {RgbLayer(1, 1, 1, 1, 0, 0, 0)};
    bmp = Decode(f.Bytes());
    EXPECT_EQ(bmp.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bmp.Pixel(1, 1), 0xFF000000u);
}

TEST(PspDecoderTest, Version5Layout) {
    for (int compression : {kNone, kRle, kLz77}) {
        SCOPED_TRACE(compression);
        PspFile f;
        f.width = 3; f.height = 2; f.compression = compression;
        // The second layer is a single red pixel at (1, 1) over the blue one, and each compression
        // is written in the version 3 layout.
        f.layers = {RgbLayer(0, 0, 3, 2, 0, 0, 255), RgbLayer(1, 1, 1, 1, 255, 0, 0)};
        TBitmap32 bmp = Decode(BytesV5(f));
        ASSERT_EQ(bmp.Width(), 3);
        ASSERT_EQ(bmp.Height(), 2);
        EXPECT_EQ(bmp.Pixel(0, 0), 0xFF0000FFu);
        EXPECT_EQ(bmp.Pixel(1, 1), 0xFFFF0000u);
        EXPECT_EQ(bmp.Pixel(2, 1), 0xFF0000FFu);
    }
}

TEST(PspDecoderTest, FullCompositeIsPreferredOverLayers) {
    PspFile f;
    f.width = 2; f.height = 2; f.compression = kRle;
    f.layers = {RgbLayer(0, 0, 2, 2, 1, 2, 3)};
    // The composite's 10, 20, 30 differ from the layer's 1, 2, 3, so the pixel shows which of the
    // two was read.
    f.composite = {{0, 1, QByteArray(4, char(10))}, {0, 2, QByteArray(4, char(20))}, {0, 3, QByteArray(4, char(30))}};
    TBitmap32 bmp = Decode(f.Bytes());
    EXPECT_EQ(bmp.Pixel(1, 1), Color32(10, 20, 30));
}

TEST(PspDecoderTest, BrokenFilesFailCleanly) {
    PspFile good;
    good.compression = kLz77;
    good.layers = {RgbLayer(0, 0, 4, 3, 1, 2, 3)};
    const QByteArray bytes = good.Bytes();
    ASSERT_NO_THROW(Decode(bytes));
    // patched overwrites bytes in place at an offset of the good file, so every other field and
    // length stays as written.
    auto patched = [&](int at, const QByteArray &b) { QByteArray c = bytes; c.replace(at, b.size(), b); return c; };
    auto le32 = [](int64_t v) { QByteArray b; Put32(b, v); return b; };
    const int attr = 36 + 10;  // start of the attributes chunk
    // Pictures over the decode limits are too large (with their size), not broken.
    struct Case { const char *name; QByteArray data; const char *message = kPspError; };
    // Offset 32 is the major version, and 36 + 6 is the length of the attributes block. attr + 4,
    // + 8, + 21 and + 23 are width, height, compression and depth. The no-layers file stops at the
    // end of the attributes chunk, and 1 << 21 exceeds the 1048576-pixel side limit.
    std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"signature only", bytes.left(32)},
        {"wrong signature", patched(0, "Paint Shop Pro Image Filf")},
        {"old version 2", patched(32, QByteArray("\2\0", 2))},
        {"truncated in a block", bytes.left(bytes.size() - 5)},
        {"block longer than file", patched(36 + 6, le32(0x7fffff00))},
        {"huge canvas", patched(attr + 4, le32(1 << 21)),
         "Cannot load image. The picture is too large (2097152 x 3 pixels; at most 1048576 pixels a side)."},
        {"zero width", patched(attr + 4, le32(0))},
        {"negative height", patched(attr + 8, le32(-3))},
        {"JPEG compression", patched(attr + 21, QByteArray("\3\0", 2))},
        {"16-bit depth", patched(attr + 23, QByteArray("\x10\0", 2))},
        {"no layers", bytes.left(36 + 10 + 46)},
    };
    PspFile noPalette;
    noPalette.depth = 8;
    noPalette.layers = {RgbLayer(0, 0, 4, 3, 1, 2, 3)};
    cases.push_back({"8-bit without palette", noPalette.Bytes()});
    PspFile shortData = good;
    // Chopping 3 bytes leaves the first channel 9 bytes for a 4 x 3 layer of 12 pixels.
    shortData.layers[0].channels[0].raw.chop(3);
    cases.push_back({"channel too short", shortData.Bytes()});
    PspFile hugeLayer = good;
    // 70000 x 70000 is 4.9 billion pixels, above the 268435456 limit, and it comes from a single
    // 16-byte channel.
    hugeLayer.layers[0].width = 70000;
    hugeLayer.layers[0].height = 70000;
    hugeLayer.layers[0].channels = {{0, 1, QByteArray(16, 'a')}};
    cases.push_back({"huge layer from little data", hugeLayer.Bytes(),
                     "Cannot load image. The picture is too large (70000 x 70000 pixels; at most 268435456 pixels)."});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap32 bmp;
        // A refusal must arrive as an OrvantaError with the expected message; returning normally
        // fails the case.
        try {
            DecodePsp(c.data, bmp);
            ADD_FAILURE() << "accepted";
        } catch (const OrvantaError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

} // namespace
