// What each source puts on the wall: the items of the command line, the open dialog, drops and
// folders, and a reload, with their progress numbers and start-of-load steps.

#include "loader/LoadPlans.h"
#include "platform/Errors.h"

#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder. File fills it with empty files, and Describe turns a
// plan into strings, so a whole plan is checked in one comparison.
class LoadPlansTest : public testing::Test {
protected:
    // Makes the parent folders first, so names like "pics/sub/deep.jpg" work. The files stay
    // empty, so the cases below expect an empty .jpg to count as a picture and an empty .txt not
    // to.
    QString File(const QString &name) {
        const QString path = dir.file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    // "name k/n*" per item, * for a start-of-load step; names relative to the folder.
    QStringList Describe(const QList<LoadItem> &items) const {
        QStringList out;
        for (const LoadItem &i : items)
            out << QString("%1 %2/%3%4").arg(QDir(dir.path()).relativeFilePath(i.Path)).arg(i.Step).arg(i.Steps)
                       .arg(i.StartOfLoad ? "*" : "");
        return out;
    }
    orvanta::test::TempDir dir;
};

TEST_F(LoadPlansTest, TheHandOffGivesItsPictureFilesAndFolders) {
    const QString a = File("a.jpg"), b = File("b.png"), text = File("notes.txt");
    File("pics/img10.jpg");
    File("pics/img2.jpg");
    File("pics/sub/deep.jpg");
    const QString pics = dir.file("pics");
    struct Case {
        const char *name;
        QMap<QString, QString> key;
        bool recursive;
        QStringList expected;
    } cases[] = {
        {"no count", {{"f1", a}}, false, {}},
        {"count 0", {{"count", "0"}, {"f1", a}}, false, {}},
        {"negative count", {{"count", "-2"}, {"f1", a}}, false, {}},
        {"two files", {{"count", "2"}, {"f1", a}, {"f2", b}}, false, {"a.jpg 1/2*", "b.png 2/2*"}},
        {"gaps, text and missing files pass over",
         {{"count", "4"}, {"f1", text}, {"f2", dir.file("gone.jpg")}, {"f4", b}},
         false,
         {"b.png 4/4*"}},
        {"entries beyond the count pass over", {{"count", "1"}, {"f1", a}, {"f2", b}}, false, {"a.jpg 1/1*"}},
        {"a folder in natural order", {{"count", "1"}, {"f1", pics}}, false, {"pics/img2.jpg 1/2*", "pics/img10.jpg 2/2"}},
        {"a folder with its sub-folders",
         {{"count", "2"}, {"f1", a}, {"f2", pics}},
         true,
         {"a.jpg 1/2*", "pics/img2.jpg 1/3*", "pics/img10.jpg 2/3", "pics/sub/deep.jpg 3/3"}},
        {"a huge count costs nothing", {{"count", "2000000000"}, {"f1", a}}, false, {"a.jpg 1/2000000000*"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must finish within two seconds, so a count of 2000000000 must not be walked
        // slot by slot.
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Describe(HandOffItems(c.key, c.recursive)), c.expected);
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

TEST_F(LoadPlansTest, ACountThatIsNoNumberIsTheError) {
    // Trailing letters, a leading space and a value beyond int all throw. ADD_FAILURE is reached
    // only when nothing was thrown.
    for (const char *count : {"x", "1x", " 1", "99999999999"}) {
        try {
            HandOffItems({{"count", count}}, false);
            ADD_FAILURE() << count;
        } catch (const OrvantaError &e) {
            EXPECT_EQ(e.Message(), QString("'%1' is not a valid integer value").arg(count));
        }
    }
}

TEST_F(LoadPlansTest, ChosenFilesEmptyTheWallOnlyWhenTheFirstIsAPicture) {
    const QString a = File("a.jpg"), b = File("b.jpg"), text = File("readme.txt");
    // Step numbers keep each file's place in the chosen list: with the text file first, a.jpg is
    // 2/3 and no item empties the wall.
    EXPECT_EQ(Describe(ChosenFileItems({a, text, b})), QStringList({"a.jpg 1/3*", "b.jpg 3/3"}));
    EXPECT_EQ(Describe(ChosenFileItems({text, a, b})), QStringList({"a.jpg 2/3", "b.jpg 3/3"}));
    EXPECT_TRUE(ChosenFileItems({text}).isEmpty());
}

TEST_F(LoadPlansTest, DroppedPathsExpandTheirFoldersAndStartOnce) {
    const QString a = File("a.jpg");
    File("pics/p1.png");
    File("pics/p2.gif");
    File("pics/notes.txt");
    File("pics/sub/deep.jpg");
    const QString text = File("readme.txt");
    // The text file takes no step. The folder's two pictures and a.jpg are numbered together 1/3
    // to 3/3 with a single start-of-load, and notes.txt and the sub-folder are left out.
    EXPECT_EQ(Describe(PathItems({text, dir.file("pics"), a}, false)),
              QStringList({"pics/p1.png 1/3*", "pics/p2.gif 2/3", "a.jpg 3/3"}));
    // With recursion the sub-folder's picture joins the numbering. Paths that are only text or
    // missing give no items at all.
    EXPECT_EQ(Describe(PathItems({dir.file("pics")}, true)),
              QStringList({"pics/p1.png 1/3*", "pics/p2.gif 2/3", "pics/sub/deep.jpg 3/3"}));
    EXPECT_TRUE(PathItems({text, dir.file("nothing")}, true).isEmpty());
}

TEST_F(LoadPlansTest, AReloadTakesTheFilesStillThere) {
    const QString a = File("a.jpg"), c = File("c.jpg");
    // The missing b.jpg keeps its slot, so c.jpg is 3/3, and no item is marked to start a load.
    EXPECT_EQ(Describe(ReloadItems({a, dir.file("b.jpg"), c})), QStringList({"a.jpg 1/3", "c.jpg 3/3"}));
}

} // namespace
