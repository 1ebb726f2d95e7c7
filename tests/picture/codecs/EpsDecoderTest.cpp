// EPS preview decoder: only a TIFF section that lies inside the file counts; every other EPS file
// is refused with its exact message.

#include "CodecTest.h"
#include "picture/codecs/EpsDecoder.h"

namespace {

using namespace orvanta::test;

QByteArray EpsHeader(uint32_t tiffOffset, uint32_t tiffLength) {
    QByteArray h = QByteArray::fromHex("c5d0d3c6");
    h += Le32(30) + Le32(0) + Le32(0) + Le32(0) + Le32(tiffOffset) + Le32(tiffLength);
    h.append("\xff\xff", 2);
    return h;
}

TEST(EpsPreview, OnlyATiffSectionInsideTheFileCounts) {
    const QByteArray body(100, 'x');
    const struct {
        QByteArray file;
        bool found;
    } cases[] = {
        {EpsHeader(30, 100) + body, true},
        {EpsHeader(30, 101) + body, false},           // runs past the end
        {EpsHeader(30, 0) + body, false},             // no preview
        {EpsHeader(10, 20) + body, false},            // inside the header
        {EpsHeader(0xFFFFFFF0u, 0x20) + body, false}, // offset + length wraps around
        {EpsHeader(30, 100).left(29), false},         // header cut short
        {"%!PS-Adobe-3.0 EPSF-3.0\n" + body, false},  // text EPS
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FindEpsTiffPreview(cases[i].file).has_value(), cases[i].found) << "case " << i;
    const auto preview = FindEpsTiffPreview(EpsHeader(30, 100) + body);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->offset, 30u);
    EXPECT_EQ(preview->length, 100u);
}

TEST(EpsPreview, EveryRefusalHasItsMessage) {
    const QByteArray body(100, 'x');
    const char *invalid = "Cannot load image. Invalid or unexpected EPS image format.";
    ExpectRefusals({"x.eps"}, {
        {"a preview that is no TIFF", EpsHeader(30, 100) + body,
         "Cannot load image. Invalid or unexpected TIFF image format."},
        {"no preview", EpsHeader(30, 0) + body, invalid},
        {"a preview past the end", EpsHeader(30, 101) + body, invalid},
        {"a header cut short", EpsHeader(30, 100).left(29), invalid},
        {"text PostScript", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n", invalid},
        {"an empty file", QByteArray(), invalid},
    });
}

} // namespace
