// Moving files into the freedesktop trash: where they go, what the info file says, and that a
// trash that cannot take the file leaves it where it was and never deletes it.

#include "platform/Trash.h"

#include "TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

#include <unistd.h>

using platform::MoveToTrash;
using platform::TrashOutcome;

namespace {

class TrashTest : public orvanta::test::UserStateTest {
protected:
    // Creates the parent directories first, so a path may name folders that don't exist yet, then
    // writes the bytes and returns the path so a call can sit inside an expression; a failed open
    // is reported with EXPECT because ASSERT cannot return from a non-void function.
    QString Make(const QString &path, const QByteArray &bytes = "picture") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The trash the tests expect MoveToTrash to pick for files under dirs.root(), which share its
    // file system.
    QString HomeTrash() const { return dirs.data() + "/Trash"; }
    // Yields an empty string when the file cannot be opened, so a missing file fails the
    // comparison instead of the test stopping.
    static QString Read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(TrashTest, AFileOfTheHomeFileSystemGoesToTheHomeTrashWithItsInfo) {
    // The space, "ä" and "%" show that the trashed file keeps its raw name while the info file's
    // Path is percent-encoded.
    const QString path = Make(dirs.root() + "/pics/Summer day ä%.jpg");
    // One second of slack because DeletionDate has whole seconds: a move at 12:00:00.700 gives
    // before 11:59:59.700, and the parsed 12:00:00 is still not earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const TrashOutcome out = MoveToTrash(path);
    ASSERT_TRUE(out.Moved) << out.Reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(out.TrashedPath, HomeTrash() + "/files/Summer day ä%.jpg");
    EXPECT_EQ(Read(out.TrashedPath), "picture");
    EXPECT_EQ(out.InfoPath, HomeTrash() + "/info/Summer day ä%.jpg.trashinfo");
    const QString info = Read(out.InfoPath);
    // The info file must be exactly the header, Path and a zoneless DeletionDate, each ending in a
    // newline.
    const QRegularExpression shape("^\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n$");
    const QRegularExpressionMatch m = shape.match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    // "/" is exempt from encoding, so "Summer day ä%.jpg" appears as
    // "Summer%20day%20%C3%A4%25.jpg" after its unencoded directories.
    EXPECT_EQ(m.captured(1), QString::fromLatin1(QUrl::toPercentEncoding(path, "/")));
    const QDateTime deleted = QDateTime::fromString(m.captured(2), "yyyy-MM-ddThh:mm:ss");
    EXPECT_GE(deleted, before);
    EXPECT_LE(deleted, QDateTime::currentDateTime().addSecs(1));
    // The home trash must be readable neither by the group nor by others.
    EXPECT_EQ(QFileInfo(HomeTrash()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(TrashTest, FilesOfTheSameNameGetEntriesOfTheirOwn) {
    const QStringList paths = {Make(dirs.root() + "/a/beach.png", "a"), Make(dirs.root() + "/b/beach.png", "b"),
                               Make(dirs.root() + "/c/beach.png", "c"), Make(dirs.root() + "/d/README", "d")};
    // A taken name gets a counter before its extension, starting at 2; a name with no clash stays
    // as it is.
    const QStringList expected = {"beach.png", "beach.2.png", "beach.3.png", "README"};
    for (int i = 0; i < paths.size(); ++i) {
        const TrashOutcome out = MoveToTrash(paths[i]);
        ASSERT_TRUE(out.Moved) << out.Reason.toStdString();
        EXPECT_EQ(out.TrashedPath, HomeTrash() + "/files/" + expected[i]);
        EXPECT_EQ(out.InfoPath, HomeTrash() + "/info/" + expected[i] + ".trashinfo");
        // 'a' + i gives the contents a, b, c and d, proving each entry holds its own file.
        EXPECT_EQ(Read(out.TrashedPath), QString(QChar('a' + i)));
    }
}

// A trash that cannot take the file: the file stays, nothing is created beside it, and the
// reason names the trash.
TEST_F(TrashTest, AnUnusableHomeTrashLeavesTheFileWhereItIs) {
    struct Case {
        const char *name;
        std::function<void(const QString &trash)> spoil;
    };
    // Each case spoils the trash in its own way before a move is tried.
    const Case cases[] = {
        {"trash is a file", [](const QString &trash) {
             QFile f(trash);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"files is a file", [](const QString &trash) {
             QDir().mkpath(trash + "/info");
             QFile f(trash + "/files");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"info is a link elsewhere", [this](const QString &trash) {
             QDir().mkpath(trash + "/files");
             QDir().mkpath(dirs.root() + "/elsewhere");
             ASSERT_TRUE(QFile::link(dirs.root() + "/elsewhere", trash + "/info"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both a directory and a plain file of that name are removed, so each case starts with no
        // trash, whatever the case before it left.
        QDir(HomeTrash()).removeRecursively();
        QFile::remove(HomeTrash());
        c.spoil(HomeTrash());
        // &c - cases is the case's index 0, 1 or 2, so each case gets a folder of its own.
        const QString folder = dirs.root() + "/pics-" + QString::number(&c - cases);
        const QString path = Make(folder + "/photo.jpg");
        const TrashOutcome out = MoveToTrash(path);
        EXPECT_FALSE(out.Moved);
        EXPECT_TRUE(out.Reason.startsWith("the trash cannot be used: " + HomeTrash())) << out.Reason.toStdString();
        EXPECT_EQ(Read(path), "picture");
        // Hidden entries are listed too, so a leftover dotfile beside the photo would show.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"photo.jpg"});
        EXPECT_TRUE(QDir(dirs.root() + "/elsewhere").isEmpty());
    }
}

TEST_F(TrashTest, AMissingFileIsNotMoved) {
    const TrashOutcome out = MoveToTrash(dirs.root() + "/nothing.jpg");
    EXPECT_FALSE(out.Moved);
    EXPECT_FALSE(out.Reason.isEmpty());
    // Failing on a missing file must not create the trash's files directory either.
    EXPECT_FALSE(QFileInfo::exists(HomeTrash() + "/files"));
}

// /dev/shm is a file system of its own: its files go to the trash at its top, with paths
// relative to it, never into the home trash (which would mean copying across devices).
TEST_F(TrashTest, AFileOnAnotherMountGoesToThatMountsTrash) {
    const QString top = "/dev/shm";
    if (!QFileInfo(top).isDir() || !QFileInfo(top).isWritable())
        GTEST_SKIP() << "no writable /dev/shm";
    const QString uid = QString::number(::getuid());
    // The process id keeps runs in parallel from sharing a folder.
    const QString folder = top + "/orvanta-trash-test-" + QString::number(::getpid());
    // The per-user trash at the top of the mount, e.g. /dev/shm/.Trash-1000 for uid 1000.
    const QString trash = top + "/.Trash-" + uid;
    // Remembered so the cleanup removes only a trash this test created.
    const bool trashExisted = QFileInfo::exists(trash);
    const QString path = Make(folder + "/far.jpg");
    const TrashOutcome out = MoveToTrash(path);
    // Checked after the move: with a shared .Trash present, the expectations below need not hold.
    if (QFileInfo(top + "/.Trash").isDir())
        GTEST_SKIP() << "an administrator's .Trash exists on " << top.toStdString();
    ASSERT_TRUE(out.Moved) << out.Reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(out.TrashedPath.startsWith(trash + "/files/far"));
    // Path is relative to /dev/shm: the folder's name and file name, with no leading slash.
    EXPECT_TRUE(Read(out.InfoPath).contains("\nPath=" + QFileInfo(folder).fileName() + "/far.jpg\n"));
    EXPECT_FALSE(QFileInfo::exists(HomeTrash() + "/files"));
    QFile::remove(out.TrashedPath);
    QFile::remove(out.InfoPath);
    QDir().rmdir(folder);
    if (!trashExisted)
        QDir(trash).removeRecursively();
}

} // namespace
