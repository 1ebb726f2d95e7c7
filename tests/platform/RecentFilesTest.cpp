// The desktop's recently-used list: entries added and updated, other programs' entries kept,
// damaged or switched-off lists left byte for byte, Orvanta's share bounded, and two processes
// recording at once losing nothing.

#include "platform/RecentFiles.h"

#include "TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

namespace {

using platform::RecentFileOutcome;
using platform::RecordRecentFile;

// Fixture built on UserStateTest. Its dirs member supplies the home and data folders that every
// helper below builds its paths from.
class RecentFilesTest : public orvanta::test::UserStateTest {
protected:
    // Path of the shared list. Every check reads this one file, the same file RecordRecentFile is
    // expected to update.
    QString List() const { return dirs.data() + "/recently-used.xbel"; }

    // Creates a small file under the home folder, first making any missing parent folders so that
    // names with subfolders such as "w0/3.jpg" work. Returns the absolute path that
    // RecordRecentFile is then given.
    QString MakePicture(const QString &name) {
        const QString path = dirs.home() + "/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
        return path;
    }

    // Replaces the list with exactly the given bytes. This lets a test start from another
    // program's list, a damaged one or an oversized one.
    void WriteList(const QByteArray &bytes) {
        QFile f(List());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Gives an empty array when the list cannot be opened, so a missing list and an empty one read
    // the same here.
    QByteArray ReadList() const {
        QFile f(List());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The parsed list; fails the test when it is not well-formed.
    QDomDocument Parsed() const {
        QDomDocument doc;
        QString error;
        int line = 0;
        // Namespace processing is switched on, so Application and MimeType can find elements by
        // namespace URI whatever prefix the file uses.
        EXPECT_TRUE(doc.setContent(ReadList(), true, &error, &line)) << error.toStdString() << " at line " << line;
        return doc;
    }

    // The bookmark element of a file, by its decoded path; null when absent.
    QDomElement BookmarkOf(const QDomDocument &doc, const QString &path) const {
        // Compares decoded local paths, not raw href text. A path with blanks, percent signs or
        // non-ASCII letters therefore matches however the writer escaped it.
        for (QDomElement b = doc.documentElement().firstChildElement("bookmark"); !b.isNull();
             b = b.nextSiblingElement("bookmark"))
            if (QUrl::fromEncoded(b.attribute("href").toUtf8()).toLocalFile() == path)
                return b;
        return {};
    }

    static int CountBookmarks(const QDomDocument &doc) {
        int n = 0;
        for (QDomElement b = doc.documentElement().firstChildElement("bookmark"); !b.isNull();
             b = b.nextSiblingElement("bookmark"))
            ++n;
        return n;
    }

    // The application element named `name` of a bookmark (namespace-aware lookup).
    static QDomElement Application(const QDomElement &bookmark, const QString &name) {
        const QDomNodeList apps = bookmark.elementsByTagNameNS(
            "http://www.freedesktop.org/standards/desktop-bookmarks", "application");
        // Returns the first element whose name attribute matches. A bookmark with two same-named
        // elements would only show the first.
        for (int i = 0; i < apps.count(); ++i)
            if (apps.at(i).toElement().attribute("name") == name)
                return apps.at(i).toElement();
        return {};
    }

    static QString MimeType(const QDomElement &bookmark) {
        const QDomNodeList types =
            bookmark.elementsByTagNameNS("http://www.freedesktop.org/standards/shared-mime-info", "mime-type");
        // Takes only the first mime-type element; an empty string means the bookmark carries none.
        return types.isEmpty() ? QString() : types.at(0).toElement().attribute("type");
    }
};

// An entry written by another program, the way the desktop's toolkits write them.
const char kOtherProgramsList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/someone/notes.txt" added="2026-03-22T18:54:00.123456Z" modified="2026-03-22T18:54:00.123456Z" visited="2026-03-22T18:54:00.123456Z">
    <title>Notes</title>
    <desc>Shopping list</desc>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:groups><bookmark:group>Editors</bookmark:group></bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="Text Editor" exec="&apos;gnome-text-editor&apos; %u" modified="2026-03-22T18:54:00.123456Z" count="3"/>
        </bookmark:applications>
        <bookmark:private/>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// First record with no list present yet: one well-formed entry with timestamps, type and the
// program's own application element, in a file readable only by its owner.
TEST_F(RecentFilesTest, FirstRecordWritesAPrivateListWithOneEntry) {
    const QString picture = MakePicture("holiday.jpg");
    ASSERT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::Recorded);

    const QDomDocument doc = Parsed();
    EXPECT_EQ(doc.documentElement().tagName(), "xbel");
    EXPECT_EQ(doc.documentElement().attribute("version"), "1.0");
    ASSERT_EQ(CountBookmarks(doc), 1);
    const QDomElement b = BookmarkOf(doc, picture);
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b.attribute("href"), QUrl::fromLocalFile(picture).toEncoded());
    // Each stamp must parse with Qt::ISODateWithMs; the exact text is not checked.
    for (const char *stamp : {"added", "modified", "visited"})
        EXPECT_TRUE(QDateTime::fromString(b.attribute(stamp), Qt::ISODateWithMs).isValid()) << stamp;
    EXPECT_EQ(MimeType(b), "image/jpeg");
    const QDomElement app = Application(b, "Orvanta");
    ASSERT_FALSE(app.isNull());
    EXPECT_EQ(app.attribute("exec"), "orvanta %u");
    EXPECT_EQ(app.attribute("count"), "1");

    // Only the permission bits are compared: 0600 means read and write for the owner and nothing
    // for group or others.
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(List()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No lock or temporary file is left beside the list.
    EXPECT_EQ(QDir(dirs.data()).entryList(QDir::Files | QDir::Hidden), QStringList({"recently-used.xbel"}));
}

TEST_F(RecentFilesTest, OpeningAgainUpdatesTheOneEntry) {
    const QString picture = MakePicture("a.png");
    ASSERT_EQ(RecordRecentFile(picture, "image/png"), RecentFileOutcome::Recorded);
    // Both stamps are read before the second record so they can be compared after it.
    const QString firstModified = BookmarkOf(Parsed(), picture).attribute("modified");
    const QString added = BookmarkOf(Parsed(), picture).attribute("added");
    // Gives the clock time to move on, so the second modified stamp can differ from the first at
    // millisecond resolution.
    QThread::msleep(5);
    ASSERT_EQ(RecordRecentFile(picture, "image/png"), RecentFileOutcome::Recorded);

    const QDomDocument doc = Parsed();
    EXPECT_EQ(CountBookmarks(doc), 1);
    const QDomElement b = BookmarkOf(doc, picture);
    EXPECT_EQ(b.attribute("added"), added);
    // A plain string comparison works because ISO stamps in one format sort in time order, so a
    // later stamp compares greater.
    EXPECT_GT(b.attribute("modified"), firstModified);
    // The count on the same bookmark climbs from 1 to 2, instead of a second bookmark appearing.
    EXPECT_EQ(Application(b, "Orvanta").attribute("count"), "2");
}

TEST_F(RecentFilesTest, OtherProgramsEntriesStayAsTheyWere) {
    WriteList(kOtherProgramsList);
    QDomDocument before;
    // The expected tree is parsed from the same constant without namespace processing, so both
    // sides are serialized the same way below.
    ASSERT_TRUE(before.setContent(QByteArray(kOtherProgramsList)));
    const QString picture = MakePicture("b.gif");
    ASSERT_EQ(RecordRecentFile(picture, "image/gif"), RecentFileOutcome::Recorded);

    const QDomDocument doc = Parsed();
    EXPECT_EQ(CountBookmarks(doc), 2);
    // The other program's bookmark is the same element tree, attribute for attribute.
    QDomDocument other;
    // Parsed like before, also without namespaces, so that differences in prefix handling cannot
    // make equal trees print differently.
    ASSERT_TRUE(other.setContent(ReadList()));
    QString a, b;
    QTextStream sa(&a), sb(&b);
    // Serializing with indent 0 turns each element tree into text, so one string comparison covers
    // every element, attribute and text node.
    other.documentElement().firstChildElement("bookmark").save(sa, 0);
    before.documentElement().firstChildElement("bookmark").save(sb, 0);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(BookmarkOf(doc, picture).isNull());
}

TEST_F(RecentFilesTest, AFileAnotherProgramOpenedGetsOrvantaBesideIt) {
    const QString picture = MakePicture("shared.jpg");
    QByteArray list = kOtherProgramsList;
    // Points the other program's entry at the new picture, so the record must join an existing
    // bookmark instead of adding one.
    list.replace("file:///home/someone/notes.txt", QUrl::fromLocalFile(picture).toEncoded());
    WriteList(list);
    ASSERT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::Recorded);

    const QDomDocument doc = Parsed();
    EXPECT_EQ(CountBookmarks(doc), 1);
    const QDomElement b = BookmarkOf(doc, picture);
    // The other program's count of 3 is untouched, while the program's own element starts at 1.
    EXPECT_EQ(Application(b, "Text Editor").attribute("count"), "3");
    EXPECT_EQ(Application(b, "Orvanta").attribute("count"), "1");
    // The type is now image/jpeg even though the other program stored text/plain, so the record
    // rewrites the bookmark's type.
    EXPECT_EQ(MimeType(b), "image/jpeg");
    // The title the other program set survives the rewrite.
    EXPECT_EQ(b.firstChildElement("title").text(), "Notes");
}

// The prefixes bm and mt stand for the same namespaces as bookmark and mime, so the existing
// element with count 4 must still be recognized.
TEST_F(RecentFilesTest, ListWithOtherNamespacePrefixesIsUnderstood) {
    const QString picture = MakePicture("c.tif");
    WriteList(QByteArray(R"(<?xml version="1.0"?>
<xbel version="1.0" xmlns:bm="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mt="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href=")") + QUrl::fromLocalFile(picture).toEncoded() + R"(" added="2026-01-01T00:00:00Z" modified="2026-01-01T00:00:00Z" visited="2026-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mt:mime-type type="image/tiff"/>
      <bm:applications><bm:application name="Orvanta" exec="orvanta %u" modified="2026-01-01T00:00:00Z" count="4"/></bm:applications>
    </metadata></info>
  </bookmark>
</xbel>
)");
    ASSERT_EQ(RecordRecentFile(picture, "image/tiff"), RecentFileOutcome::Recorded);
    const QDomDocument doc = Parsed();
    const QDomElement b = BookmarkOf(doc, picture);
    EXPECT_EQ(CountBookmarks(doc), 1);
    // Count 4 becomes 5, which proves the existing element was found through its bm prefix.
    EXPECT_EQ(Application(b, "Orvanta").attribute("count"), "5");
    // There must be exactly one application element; a second, differently prefixed element would
    // show up here as 2.
    EXPECT_EQ(b.elementsByTagNameNS("http://www.freedesktop.org/standards/desktop-bookmarks", "application").count(), 1);
}

TEST_F(RecentFilesTest, NamesThatNeedEscapingRoundTrip) {
    for (const QString &name : {QString("with blank.jpg"), QString("100%.png"), QString("hash#tag.gif"),
                                QString("Ünïcødé 写真.jpg"), QString("quote\"and'amp&.bmp")}) {
        const QString picture = MakePicture(name);
        ASSERT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::Recorded) << name.toStdString();
        EXPECT_FALSE(BookmarkOf(Parsed(), picture).isNull()) << name.toStdString();
    }
    // One entry per name: none of the five escaped paths collided with another or was dropped.
    EXPECT_EQ(CountBookmarks(Parsed()), 5);
}

TEST_F(RecentFilesTest, PathsThatAreNotFilesAreNotRecorded) {
    // A bare name is refused even though a file of that name exists under the home folder. So are
    // a missing path, a folder and an empty string.
    MakePicture("real.jpg");
    // A folder carrying a picture's name, so the extension alone cannot make a path count as a
    // file.
    QDir().mkpath(dirs.home() + "/folder.jpg");
    for (const QString &path : {QString("real.jpg"), dirs.home() + "/missing.jpg", dirs.home() + "/folder.jpg",
                                QString()}) {
        EXPECT_EQ(RecordRecentFile(path, "image/jpeg"), RecentFileOutcome::NotAFile) << path.toStdString();
    }
    // None of the refusals creates the list.
    EXPECT_FALSE(QFile::exists(List()));
}

TEST_F(RecentFilesTest, DamagedListsAreLeftByteForByte) {
    const QString picture = MakePicture("d.jpg");
    // Six contents RecordRecentFile must refuse: plain text, a cut-off file, a document of another
    // kind, binary bytes, blanks only, and mismatched tags.
    const QByteArray cases[] = {
        "this is not XML",
        "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n  <bookmark href=\"file:///x\">",  // cut off
        "<html><body>not a bookmark file</body></html>",
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
        "   \n  ",
        "<xbel><bookmark href=\"file:///a\"></xbel>",  // mismatched tags
    };
    for (const QByteArray &bytes : cases) {
        WriteList(bytes);
        EXPECT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::ListDamaged) << bytes.toStdString();
        // The list is compared whole with what was written, so even a rewrite with the same
        // meaning would fail.
        EXPECT_EQ(ReadList(), bytes);
    }
}

TEST_F(RecentFilesTest, ListTheUserSwitchedOffIsLeftAlone) {
    const QString picture = MakePicture("e.jpg");
    // A link to /dev/null, a link to another file, and a read-only list.
    ASSERT_TRUE(QFile::link("/dev/null", List()));
    // A list that is a link to /dev/null is reported as switched off, and the link itself stays in
    // place.
    EXPECT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::ListDisabled);
    EXPECT_EQ(QFileInfo(List()).symLinkTarget(), "/dev/null");
    QFile::remove(List());

    const QString elsewhere = dirs.home() + "/elsewhere.xbel";
    // Opening for writing creates the empty target file that the second link points to.
    QFile(elsewhere).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(elsewhere, List()));
    EXPECT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::ListDisabled);
    // The target stays empty, so nothing was written through the link.
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
    QFile::remove(List());

    WriteList(kOtherProgramsList);
    ::chmod(QFile::encodeName(List()).constData(), 0400);
    // The read-only list is refused the same way, and its content is unchanged.
    EXPECT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::ListDisabled);
    EXPECT_EQ(ReadList(), QByteArray(kOtherProgramsList));
}

TEST_F(RecentFilesTest, AListTooLargeIsNotRead) {
    const QString picture = MakePicture("f.jpg");
    QByteArray huge = "<?xml version=\"1.0\"?><xbel version=\"1.0\">";
    // The padding alone is kRecentFilesMaxBytes long, so with the opening and closing tags the
    // file exceeds the limit by their length.
    huge += QByteArray(int(platform::kRecentFilesMaxBytes), ' ');
    huge += "</xbel>";
    WriteList(huge);
    // The padded file is well-formed XML, yet its size alone makes it count as damaged.
    EXPECT_EQ(RecordRecentFile(picture, "image/jpeg"), RecentFileOutcome::ListDamaged);
    // The size is unchanged, so the oversized list was neither trimmed nor rewritten.
    EXPECT_EQ(QFileInfo(List()).size(), huge.size());
}

TEST_F(RecentFilesTest, OrvantasShareIsBoundedOldestFirst) {
    // Orvanta's oldest entry is also another program's: only Orvanta's mark leaves it.
    const int n = platform::kRecentFilesMaxOwnEntries;
    QByteArray list = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
)";
    // Builds one bookmark whose added and modified stamps lie the given number of minutes after
    // midnight on a fixed day. When alsoOther is set, a second program's application element comes
    // ahead of the program's own.
    auto entry = [](const QString &path, int minute, bool alsoOther) {
        const QByteArray t = QDateTime(QDate(2026, 1, 1), QTime(0, 0).addSecs(60 * minute), Qt::UTC)
                                 .toString(Qt::ISODate).toLatin1();
        return "<bookmark href=\"" + QUrl::fromLocalFile(path).toEncoded() + "\" added=\"" + t + "\" modified=\"" + t +
               "\"><info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"image/png\"/>"
               "<bookmark:applications>" +
               (alsoOther ? QByteArray("<bookmark:application name=\"Viewer\" exec=\"viewer %u\" modified=\"" + t +
                                       "\" count=\"1\"/>")
                          : QByteArray()) +
               "<bookmark:application name=\"Orvanta\" exec=\"orvanta %u\" modified=\"" + t +
               "\" count=\"1\"/></bookmark:applications></metadata></info></bookmark>\n";
    };
    // Written newest first, so the trim must sort by time, not by position.
    for (int i = n - 1; i >= 0; --i)
        list += entry(QString("/pictures/%1.png").arg(i), i + 10, i == 0);
    // At minute 1 this entry is older than all n others, which run from minute 10 (0.png) to
    // minute n + 9.
    list += entry("/pictures/oldest-own.png", 1, false);
    list += "</xbel>\n";
    WriteList(list);

    const QString picture = MakePicture("new.png");
    // Now n + 2 own marks exist against a bound of n, so the two oldest lose theirs:
    // oldest-own.png at minute 1 and 0.png at minute 10. The first has no other application and
    // goes entirely; the second stays for the other program.
    ASSERT_EQ(RecordRecentFile(picture, "image/png"), RecentFileOutcome::Recorded);
    const QDomDocument doc = Parsed();
    // n + 2 before (n old, one oldest, the new one); the oldest goes, and Orvanta leaves the
    // second oldest, which the other program keeps.
    EXPECT_EQ(CountBookmarks(doc), n + 1);
    EXPECT_TRUE(BookmarkOf(doc, "/pictures/oldest-own.png").isNull());
    const QDomElement shared = BookmarkOf(doc, "/pictures/0.png");
    ASSERT_FALSE(shared.isNull());
    EXPECT_TRUE(Application(shared, "Orvanta").isNull());
    EXPECT_FALSE(Application(shared, "Viewer").isNull());
    // 1.png, at minute 11, is the oldest mark still allowed and keeps the program's element.
    EXPECT_FALSE(Application(BookmarkOf(doc, "/pictures/1.png"), "Orvanta").isNull());
    EXPECT_FALSE(BookmarkOf(doc, picture).isNull());
}

TEST_F(RecentFilesTest, TwoProcessesRecordingAtOnceLoseNothing) {
    // Each writer process records its own 25 files; every one of the 50 must be in the list.
    constexpr int kPerWriter = 25;
    QStringList files[2];
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kPerWriter; ++i)
            files[w] << MakePicture(QString("w%1/%2.jpg").arg(w).arg(i));
    // Two child processes run the writer helper at the same time, each with its own 25 files.
    QProcess writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w].setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // The helper named by RECENT_FILES_WRITER receives this process's environment and its file
        // list as arguments.
        writers[w].start(RECENT_FILES_WRITER, files[w]);
    }
    for (QProcess &p : writers) {
        // A writer still running after 60 seconds fails the test, and a nonzero exit prints the
        // writer's standard error.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    const QDomDocument doc = Parsed();
    // Exactly 50 bookmarks: no entry was lost and none was duplicated when the two writers'
    // updates overlapped.
    EXPECT_EQ(CountBookmarks(doc), 2 * kPerWriter);
    for (const QStringList &list : files)
        for (const QString &f : list)
            EXPECT_FALSE(BookmarkOf(doc, f).isNull()) << f.toStdString();
}

} // namespace
