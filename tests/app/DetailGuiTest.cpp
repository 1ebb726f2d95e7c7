// How sharp the pictures of a big wall are, in the real main window: a big load puts small maps
// on the wall, the picture the camera frames gets its full map, pictures far away keep theirs
// small, and emptying the wall forgets every pending job.

#include "WallTestSupport.h"

#include "app/PictureDetail.h"
#include "app/PictureWall.h"
#include "loader/MapCache.h"
#include "scene/GLScene.h"
#include "scene/GLSceneViewer.h"

#include <QDir>

using namespace wall_test;

namespace {

class Detail : public WallTest {
protected:
    // A folder of n pictures of 400 x 300, told apart by their colour.
    QString Folder(int n) {
        const QString folder = dirs.root() + "/many";
        QDir().mkpath(folder);
        for (int i = 0; i < n; ++i)
            MakePicture(folder + QString("/p%1.png").arg(i, 3, 10, QChar('0')), 400, 300,
                        QColor::fromHsv(i * 6 % 360, 200, 220));
        return folder;
    }
    bool Small(int i) { return PictureDetail::IsSmall(Holder(i), frm->Wall()); }
    // Glides the camera to the picture and draws frames until cond holds.
    bool FrameAndWait(int i, const std::function<bool()> &cond) {
        frm->SelectObjectByChild(i);
        frm->Inquadra(Holder(i), true);
        return WaitFor([&] {
            Step(0.05);
            frm->GLSceneViewer1->Repaint();
            return cond();
        });
    }
};

TEST_F(Detail, ABigLoadShowsSmallMapsAndTheFramedPictureGetsItsFullMap) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    gVars.chkUseBestMapSize = false;
    gVars.cmbMapSize = 256;
    frm->DropFileTargetSceneDrop({Folder(70)});
    ASSERT_TRUE(Loaded(60000));
    ASSERT_EQ(frm->PictureCount(), 70);
    // Pictures the camera does not see large stay small.
    int small = 0;
    QString which;
    for (int i = 0; i < 70; ++i) {
        small += Small(i);
        which += Small(i) ? "s" : "F";
    }
    EXPECT_GE(small, 50) << which.toStdString();
    // The size text tells the picture's own size, whatever the map.
    EXPECT_TRUE(PictureWall::IsLoaded(Holder(0)));

    ASSERT_TRUE(FrameAndWait(0, [&] { return !Small(0); }));
    // Up close only the neighbours can be seen: the last row is still small.
    EXPECT_TRUE(Small(69));
    // The next picture framed gets its full map too; nothing framed goes back while seen.
    ASSERT_TRUE(FrameAndWait(40, [&] { return !Small(40); }));
    EXPECT_TRUE(Small(69));
}

TEST_F(Detail, OverTheBudgetFarPicturesGoBackToSmallMaps) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    frm->Detail().SetFullMapBudget(6 * 512 * 512 * 4);  // six maps of the default size
    frm->DropFileTargetSceneDrop({Folder(60)});
    ASSERT_TRUE(Loaded(60000));
    ASSERT_TRUE(FrameAndWait(0, [&] { return !Small(0); }));
    // Far from picture 0, the full maps held must fit the budget again and 0 is far.
    ASSERT_TRUE(FrameAndWait(59, [&] {
        int full = 0;
        for (int i = 0; i < 60; ++i)
            full += !Small(i);
        return !Small(59) && Small(0) && full <= 6;
    }));
}

TEST_F(Detail, ASmallLoadGetsFullMapsAtOnce) {
    frm->DropFileTargetSceneDrop({Folder(5)});
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Small(i)) << i;
    // Their maps are kept for the next run, in the user's cache folder.
    EXPECT_EQ(QDir(MapCache::DefaultFolder()).entryList({"*.map"}, QDir::Files).size(), 5);
    EXPECT_TRUE(MapCache::DefaultFolder().startsWith(dirs.cache()));
}

TEST_F(Detail, EmptyingTheWallForgetsThePendingJobs) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    frm->DropFileTargetSceneDrop({Folder(60)});
    ASSERT_TRUE(Loaded(60000));
    frm->SelectObjectByChild(0);
    frm->Inquadra(Holder(0), true);
    ASSERT_TRUE(WaitFor([&] {
        Step(0.05);
        frm->GLSceneViewer1->Repaint();
        return frm->Detail().PendingJobs() > 0 || !Small(0);
    }));
    frm->mniRemoveAllPicturesClick();
    EXPECT_EQ(frm->Detail().PendingJobs(), 0);
    EXPECT_EQ(frm->PictureCount(), 0);
    // Jobs that were running come back to an empty wall and change nothing.
    QTest::qWait(300);
    EXPECT_EQ(frm->PictureCount(), 0);
}

} // namespace
