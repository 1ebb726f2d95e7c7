// Broken and hostile pictures of the modern formats on the real wall: each becomes the "Cannot
// load" placeholder, marked failed, and its first error is the decoder's message.

#include "WallTestSupport.h"

#include "loader/PicturePreparation.h"
#include "ToolRun.h"

using namespace wall_test;

class BrokenPictures : public WallTest {};

TEST_F(BrokenPictures, ModernFormatsBecomeThePlaceholderWithTheirMessage) {
    orvanta::test::TempDir dir;
    const struct {
        const char *name;
        const char *message;
    } cases[] = {
        {"cut.webp", "Cannot load image. Invalid or unexpected WebP image format."},
        {"cut.heic", "Cannot load image. Invalid or unexpected HEIF image format."},
        {"cut.avif", "Cannot load image. Invalid or unexpected AVIF image format."},
        {"cut.jxl", "Cannot load image. Invalid or unexpected JPEG XL image format."},
        {"cut.cr3", "Cannot load image. Invalid or unexpected RAW image format."},
        {"empty.nef", "Cannot load image. Invalid or unexpected RAW image format."},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = QByteArray(c.name).startsWith("empty") ? QByteArray() : QByteArray(300, '\x42');
        ASSERT_TRUE(orvanta::test::WriteBytes(dir.file(c.name), bytes));
        const PreparedPicture p = PreparePicture(dir.file(c.name), TextureMapSettings());
        EXPECT_TRUE(p.Failed) << c.name;
        EXPECT_EQ(p.FirstError.toStdString(), c.message) << c.name;
        EXPECT_EQ(p.Map.Width(), 512) << c.name;
        EXPECT_EQ(p.Map.Height(), 256) << c.name;
        EXPECT_EQ(p.PixelWidth, 0) << c.name;
        // On the wall: the placeholder's 20 x 10 plane, marked failed, with no size text.
        AddPic(dir.file(c.name));
        const int i = frm->PictureCount() - 1;
        EXPECT_EQ(Holder(i)->Tag(), 1) << c.name;
        EXPECT_FLOAT_EQ(Plane(i)->Width(), 20);
        EXPECT_FLOAT_EQ(Plane(i)->Height(), 10);
        EXPECT_EQ(Plane(i)->Hint(), "") << c.name;
    }
    EXPECT_EQ(frm->PictureCount(), int(std::size(cases)));
}
