// The picture wall in the real main window: adding, names, slots, limits, retries,
// placeholders, reloading, re-laying and removal.

#include "RealInput.h"
#include "WallTestSupport.h"

#include "app/WallGeometry.h"
#include "platform/KeyState.h"
#include "util/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace wall_test;

namespace {

// The expected values show the layout: slots step 21 units leftwards in X and 21 units downwards
// in Y, and a column count of 0 keeps every picture on one row.
TEST(WallGeometry, SlotsAndPlaneSizes) {
    // With five columns, indexes 0 to 4 fill the first row at X = 0, -21, -42, -63, -84, and index
    // 5 wraps to X = 0 on the row at Y = -21.
    const std::pair<float, float> five[7] = {{0, 0}, {-21, 0}, {-42, 0}, {-63, 0}, {-84, 0}, {0, -21}, {-21, -21}};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(GridSlot(i, 5), five[i]) << i;
    // Zero columns never wraps, so index 3 stays on the first row at X = -63.
    EXPECT_EQ(GridSlot(3, 0), std::make_pair(-63.0f, 0.0f));
    // The longer side becomes 20 and the other keeps the ratio: 1024 x 768 gives 20 x (768 / 1024
    // * 20) = 20 x 15, and a square gives 20 x 20.
    const struct { int w, h; float pw, ph; } sizes[] = {
        {1024, 768, 20, 15}, {600, 800, 15, 20}, {300, 300, 20, 20}, {512, 256, 20, 10}};
    for (const auto &c : sizes) {
        EXPECT_FLOAT_EQ(PlaneSize(c.w, c.h).first, c.pw) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(PlaneSize(c.w, c.h).second, c.ph) << c.w << "x" << c.h;
    }
}

class WallGui : public WallTest {};

// Holder names count from 00001 while plane and material names count from 00000, so the first
// picture pairs DUMMY_00001 with PLANE_00000.
TEST_F(WallGui, FirstPicturesGetTheirNamesSlotsAndSizes) {
    AddPic(Pic("a.png", 1024, 768));
    AddPic(Pic("b.png", 600, 800));
    ASSERT_EQ(frm->PictureCount(), 2);
    EXPECT_EQ(Holder(0)->Name(), "DUMMY_00001");
    EXPECT_EQ(Plane(0)->Name(), "PLANE_00000");
    EXPECT_EQ(Plane(0)->Material().LibMaterialName(), "00000_IMG");
    EXPECT_EQ(Plane(0)->Material().MaterialLibrary(), frm->GLMatLib1.get());
    EXPECT_EQ(Holder(1)->Name(), "DUMMY_00002");
    EXPECT_EQ(Plane(1)->Name(), "PLANE_00001");
    EXPECT_EQ(Holder(0)->Hint(), dirs.root() + "/a.png");
    EXPECT_EQ(Holder(0)->Tag(), 0);
    EXPECT_EQ(Holder(0)->CubeSize(), 20);
    EXPECT_EQ(Plane(0)->Hint(), "1024 x 768");
    EXPECT_FLOAT_EQ(Plane(0)->Width(), 20);
    EXPECT_FLOAT_EQ(Plane(0)->Height(), 15);
    EXPECT_FLOAT_EQ(Plane(1)->Width(), 15);
    EXPECT_FLOAT_EQ(Plane(1)->Height(), 20);
    // The second picture takes slot 1 of the default layout, one step of 21 to the left.
    EXPECT_FLOAT_EQ(Holder(1)->Position().X(), -21);
    // The texture settings of a picture material.
    TGLLibMaterial *m = frm->GLMatLib1->FindLibMaterial("00000_IMG");
    ASSERT_NE(m, nullptr);
    TGLTexture &t = m->Material().Texture();
    EXPECT_FALSE(t.Disabled());
    EXPECT_EQ(m->Material().BlendingMode(), bmOpaque);
    EXPECT_FLOAT_EQ(t.ImageBrightness(), 1.2f);
    EXPECT_FLOAT_EQ(t.ImageGamma(), 1.0f);
    EXPECT_EQ(t.TextureMode(), tmReplace);
    EXPECT_EQ(t.TextureWrap(), twNone);
    EXPECT_EQ(t.TextureFormat(), tfRGB16);
    EXPECT_EQ(t.MinFilter(), miLinear);
    EXPECT_EQ(t.MagFilter(), maLinear);
    // The texture image is 512 wide although the source picture is 1024 wide.
    EXPECT_EQ(t.Image().GetImageBitmap().Width(), 512);
}

TEST_F(WallGui, SlotsFollowTheColumnSetting) {
    // Both column settings run in one test, so ResetGLDummyColumns(true) first empties the wall;
    // each pass then starts again at index 0.
    for (int columns : {5, 0}) {
        SCOPED_TRACE(columns);
        frm->ResetGLDummyColumns(true);
        gVars.spnPicturesColumns = columns;
        for (int i = 0; i < 7; ++i)
            AddPic(Pic(QString("p%1.png").arg(i)));
        for (int i = 0; i < 7; ++i) {
            const auto [x, y] = GridSlot(i, columns);
            EXPECT_FLOAT_EQ(Holder(i)->Position().X(), x) << i;
            EXPECT_FLOAT_EQ(Holder(i)->Position().Y(), y) << i;
            EXPECT_FLOAT_EQ(Holder(i)->Position().Z(), 0) << i;
        }
        // After emptying, numbering starts again.
        frm->ResetGLDummyColumns(true);
        // Emptying the wall also empties the material library, so the next picture gets the first
        // names again.
        EXPECT_EQ(frm->GLMatLib1->Materials().Count(), 0);
        AddPic(Pic("again.png"));
        EXPECT_EQ(Holder(0)->Name(), "DUMMY_00001");
        EXPECT_EQ(Plane(0)->Material().LibMaterialName(), "00000_IMG");
    }
}

TEST_F(WallGui, NotAPictureFileIsIgnored) {
    // The file is empty and has a non-picture extension.
    QFile f(dirs.root() + "/notes.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    AddPic(dirs.root() + "/notes.txt");
    EXPECT_EQ(frm->PictureCount(), 0);
}

TEST_F(WallGui, LimitAddsUpToItAndTellsOncePerLoad) {
    // With a limit of 2, the four dropped files add only the first two, and one message covers the
    // whole drop rather than each skipped file.
    gVars.spnMaxPicturesAtOnce = 2;
    const QStringList files = {Pic("1.png"), Pic("2.png"), Pic("3.png"), Pic("4.png")};
    frm->DropFileTargetSceneDrop(files);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(frm->PictureCount(), 2);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].message, "Maximum pictures allowed at time: 2\r\n\r\nYou can change this limit from options.");
    EXPECT_EQ(prompts.messages[0].valueName, "MsgMaxPicturesAtTime");
    // A later load shows it again (Ctrl held: the wall stays).
    {
        // Holding Ctrl makes the drop add to the wall instead of replacing it; with the wall
        // already at the limit, 5.png is not added but the message is shown again.
        orvanta::test::HeldKey ctrl("Control_L", Qt::ControlModifier);
        frm->DropFileTargetSceneDrop({Pic("5.png")});
        ASSERT_TRUE(Loaded());
    }
    EXPECT_EQ(prompts.messages.size(), 2);
    // A limit of 0 lets every picture in: the 2 from the first drop plus these 5 make 7.
    gVars.spnMaxPicturesAtOnce = 0;
    for (int i = 0; i < 5; ++i)
        AddPic(Pic(QString("n%1.png").arg(i)));
    EXPECT_EQ(frm->PictureCount(), 7);
}

TEST_F(WallGui, JpegUnderAPngNameIsShownThroughTheRetryCopy) {
    // The file holds JPEG data under a .png name.
    const QString path = MakePicture(dirs.root() + "/photo.png", 80, 60, Qt::green, QColor(), "JPG");
    AddPic(path);
    ASSERT_EQ(frm->PictureCount(), 1);
    // The holder keeps the original path even though a working copy is what gets loaded.
    EXPECT_EQ(Holder(0)->Hint(), path);
    EXPECT_EQ(Holder(0)->Tag(), 0);
    EXPECT_EQ(Plane(0)->Hint(), "80 x 60");
    // The working copy is gone again, and nothing else is left in the work folder.
    ASSERT_FALSE(WorkFolder().isEmpty());
    QStringList left;
    for (const QFileInfo &f : QDir(WorkFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        left.append(f.fileName());
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
}

// An unreadable file still gets a holder; Tag 1 marks the placeholder, and its 512 x 256 map gives
// a 20 x 10 plane, as PlaneSize(512, 256) does.
TEST_F(WallGui, UndecodableFileGetsTheCannotLoadPlaceholder) {
    QFile f(dirs.root() + "/broken.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture at all");
    f.close();
    AddPic(dirs.root() + "/broken.jpg");
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Tag(), 1);
    EXPECT_EQ(Plane(0)->Hint(), "");
    EXPECT_FLOAT_EQ(Plane(0)->Width(), 20);
    EXPECT_FLOAT_EQ(Plane(0)->Height(), 10);
    TGLLibMaterial *m = frm->GLMatLib1->FindLibMaterial(Plane(0)->Material().LibMaterialName());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Material().Texture().Image().GetImageBitmap().Width(), 512);
    EXPECT_EQ(m->Material().Texture().Image().GetImageBitmap().Height(), 256);
    // Selecting the placeholder shows "Size: N/A" because its plane has no pixel-size hint.
    frm->SelectObjectByChild(0);
    EXPECT_EQ(Overlay::Text(frm->GLHUDTextSize), "Size: N/A");
}

TEST_F(WallGui, PreparedPlaceholderNamesTheFileAndTheFirstError) {
    QFile f(dirs.root() + "/broken.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("garbage");
    f.close();
    // PreparePicture is called directly: it reports the failure while still giving the 512 x 256
    // placeholder map as the shown size, with a pixel width of 0.
    const PreparedPicture p = PreparePicture(dirs.root() + "/broken.jpg", TextureMapSettings());
    EXPECT_TRUE(p.Failed);
    EXPECT_FALSE(p.FirstError.isEmpty());
    EXPECT_EQ(p.ShownWidth, 512);
    EXPECT_EQ(p.ShownHeight, 256);
    EXPECT_EQ(p.PixelWidth, 0);
    // The placeholder is mirrored for the wall: its text starts at the right of the map.
    auto darkInColumns = [&](int from, int to) {
        int dark = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = from; x < to; ++x)
                dark += (p.Map.Pixel(x, y) & 0xFF) < 128;
        return dark;
    };
    // Dark pixels appear near the right edge and none in the leftmost eleven columns, so the
    // mirrored text starts at the right.
    EXPECT_GT(darkInColumns(412, 511), 0);
    EXPECT_EQ(darkInColumns(0, 11), 0);
}

// Three pictures are stored, c is selected and b is deleted before reloading.
TEST_F(WallGui, ReloadDropsMissingFilesAndCountsEveryEntry) {
    const QString a = Pic("a.png"), b = Pic("b.png"), c = Pic("c.png");
    for (const QString &p : {a, b, c})
        AddPic(p);
    frm->SelectObjectByChild(2);
    QFile::remove(b);
    QStringList progress;
    frm->ProgressObserver = [&](const QString &t) { progress.append(t); };
    frm->ReloadImages();
    ASSERT_TRUE(Loaded());
    // Progress counts every stored entry: the missing b reports nothing, so the messages jump from
    // 1/3 to 3/3.
    EXPECT_EQ(progress, QStringList({"Loading picture 1/3", "Loading picture 3/3"}));
    ASSERT_EQ(frm->PictureCount(), 2);
    EXPECT_EQ(Holder(0)->Hint(), a);
    EXPECT_EQ(Holder(1)->Hint(), c);
    // The selection follows c by its holder name, now at index 1.
    EXPECT_EQ(frm->SelectedDummyName, Holder(1)->Name());  // the remembered picture
    EXPECT_FALSE(frm->LoadingPictures());
}

TEST_F(WallGui, RealignFromFiveToTwoColumns) {
    for (int i = 0; i < 7; ++i)
        AddPic(Pic(QString("r%1.png").arg(i)));
    gVars.spnPicturesColumns = 2;
    frm->RealignImages();
    // With two columns, index i goes to column i % 2 and row i / 2, so index 6 lands at (0, -63).
    const std::pair<float, float> expected[7] = {{0, 0}, {-21, 0}, {0, -21}, {-21, -21}, {0, -42}, {-21, -42}, {0, -63}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(Holder(i)->Position().X(), expected[i].first) << i;
        EXPECT_FLOAT_EQ(Holder(i)->Position().Y(), expected[i].second) << i;
    }
}

TEST_F(WallGui, RemovingTheMiddleOfThreeLeavesAGapUntilRealigned) {
    for (const char *n : {"x.png", "y.png", "z.png"})
        AddPic(Pic(n));
    frm->SelectObjectByChild(1);
    // Removing y leaves z in its old slot at X = -42 and clears the selection.
    frm->mniRemovePictureClick();
    ASSERT_EQ(frm->PictureCount(), 2);
    EXPECT_TRUE(frm->SelectedDummyName.isEmpty());
    EXPECT_EQ(frm->GLMatLib1->Materials().Count(), 2);
    EXPECT_FLOAT_EQ(Holder(0)->Position().X(), 0);
    EXPECT_FLOAT_EQ(Holder(1)->Position().X(), -42);
    // The frame clock is stopped in SetUp, so one frame update is run by hand before the selection
    // marker is checked.
    Step(0.02);
    EXPECT_FALSE(frm->GLSelection->Visible());
    // The next picture gets names no other picture has, and its own material.
    AddPic(Pic("w.png"));
    ASSERT_EQ(frm->PictureCount(), 3);
    QSet<QString> names, materials;
    for (int i = 0; i < 3; ++i) {
        names.insert(Holder(i)->Name());
        names.insert(Plane(i)->Name());
        materials.insert(Plane(i)->Material().LibMaterialName());
        EXPECT_NE(frm->GLMatLib1->FindLibMaterial(Plane(i)->Material().LibMaterialName()), nullptr);
    }
    // Three holders and three planes must give six distinct names.
    EXPECT_EQ(names.size(), 6);
    EXPECT_EQ(materials.size(), 3);
    // Realigning closes the gap: z moves to -21 and w to -42.
    frm->RealignImages();
    EXPECT_FLOAT_EQ(Holder(1)->Position().X(), -21);
    EXPECT_FLOAT_EQ(Holder(2)->Position().X(), -42);
}

TEST_F(WallGui, RemoveAllEmptiesWallMaterialsAndCaption) {
    AddPic(Pic("q.png"));
    frm->SelectObjectByChild(0);
    // The caption shows the selected file's name and goes back to the plain title once the wall is
    // empty.
    EXPECT_EQ(frm->windowTitle(), "q.png - Orvanta");
    frm->mniRemoveAllPicturesClick();
    EXPECT_EQ(frm->PictureCount(), 0);
    EXPECT_EQ(frm->GLMatLib1->Materials().Count(), 0);
    EXPECT_EQ(frm->windowTitle(), "Orvanta");
}

} // namespace
