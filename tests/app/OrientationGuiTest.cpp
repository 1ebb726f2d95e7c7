// A portrait phone photo (stored on its side with EXIF orientation 6) on the real wall: it lies
// upright, its plane and size text those of the upright picture; unticking "Rotate pictures as
// the camera held them" in the real options dialog stores the option, asks to reload, and the
// reloaded photo lies as stored.

#include "WallTestSupport.h"

#include "dialogs/fmOptions.h"
#include "scene/GLTexture.h"
#include "ToolRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace wall_test;
using orvanta::test::RunTool;

namespace {

// Mean difference per colour channel of two texture images of the same size.
double MeanDifference(const TGLBitmap32 &a, const TGLBitmap32 &b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 1e9;
    double sum = 0;
    const size_t n = size_t(a.Width()) * size_t(a.Height());
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(a.Data()[4 * i + c]) - int(b.Data()[4 * i + c]));
    return sum / double(3 * n);
}

class OrientationGui : public WallTest {
protected:
    void SetUp() override {
        WallTest::SetUp();
        prompts.messageAnswer = mrYes;
        // A 4032 x 3024 camera photo, marked as taken with the phone held upright.
        folder = dirs.root() + "/photos";
        ASSERT_TRUE(QDir().mkpath(folder));
        portrait = folder + "/a-portrait.jpg";
        ASSERT_TRUE(QFile::copy(orvanta::test::CorpusDir() + "/jpeg/large_12mp_olympus_E-P3.jpg", portrait));
        ASSERT_TRUE(RunTool("exiftool", {"-q", "-n", "-overwrite_original", "-Orientation=6", portrait}));
        // The same photo turned upright by ImageMagick, for the picture the plane must show.
        upright = folder + "/b-upright.jpg";
        ASSERT_TRUE(RunTool("convert", {portrait, "-auto-orient", "-quality", "95", upright}));
    }
    void Open(const QStringList &files) {
        StoreParams(files);
        frm->LoadFromParams();
        ASSERT_TRUE(Loaded());
    }
    const TGLBitmap32 &Map(int i) {
        TGLLibMaterial *m = frm->GLMatLib1->FindLibMaterial(Plane(i)->Material().LibMaterialName());
        EXPECT_NE(m, nullptr);
        return m->Material().Texture().Image().GetImageBitmap();
    }
    QString folder, portrait, upright;
};

} // namespace

TEST_F(OrientationGui, APortraitPhotoLiesUprightAndAsStoredWhenTheOptionIsUnticked) {
    ASSERT_TRUE(gVars.chkAutoRotate);
    Open({folder}); // the folder's pictures in name order: the portrait, then the upright copy
    ASSERT_EQ(frm->PictureCount(), 2);
    EXPECT_FLOAT_EQ(Plane(0)->Width(), 15);
    EXPECT_FLOAT_EQ(Plane(0)->Height(), 20);
    EXPECT_EQ(Plane(0)->Hint(), "3024 x 4032");
    frm->SelectObjectByChild(0);
    EXPECT_EQ(Overlay::Text(frm->GLHUDTextSize), "Size: 3024 x 4032");
    // The plane shows what ImageMagick's upright copy shows.
    EXPECT_LE(MeanDifference(Map(0), Map(1)), 2.5);

    // Untick the option in the real dialog, opened from the menu, and press OK.
    bool sawBox = false, wasChecked = false;
    QString caption;
    prompts.driveOptions = [&](TfrmOptions &dialog) {
        TfrmOptions *d = &dialog;
        d->show();
        QListWidget *pages = d->lbMenu();
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(pages->item(2)).center());
        auto *box = qobject_cast<QCheckBox *>(d->OptionControl("chkAutoRotate"));
        if (box) {
            sawBox = box->isVisible();
            wasChecked = box->isChecked();
            caption = box->text();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        QTest::mouseClick(d->btnOk(), Qt::LeftButton);
        return d->result();
    };
    frm->mniOptions->trigger();
    EXPECT_TRUE(sawBox);
    EXPECT_TRUE(wasChecked);
    EXPECT_EQ(caption, "Rotate pictures as the camera held them");
    EXPECT_FALSE(gVars.chkAutoRotate);
    EXPECT_TRUE(SettingsList.contains("chkAutoRotate=false"));
    QFile stored(StoredSettingsFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains("chkAutoRotate=false"));
    // A picture-quality option changed: the reload question, answered Yes.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].message, "You have change the picture quality settings. Do you want to reload picture(s) now?");
    ASSERT_TRUE(WaitFor([&] { return frm->PictureCount() == 2 && Plane(0)->Hint() == "4032 x 3024"; }));
    EXPECT_FLOAT_EQ(Plane(0)->Width(), 20);
    EXPECT_FLOAT_EQ(Plane(0)->Height(), 15);
    frm->SelectObjectByChild(0);
    EXPECT_EQ(Overlay::Text(frm->GLHUDTextSize), "Size: 4032 x 3024");
    EXPECT_GT(MeanDifference(Map(0), Map(1)), 10.0);
}
