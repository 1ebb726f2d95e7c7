/*
 * Checks the shell helpers in fresh user folders: building mail links, turning texts into URLs to
 * open, the temp folder, the freedesktop trash under the test's XDG_DATA_HOME, and finding and
 * starting the default web browser. InstallBrowser writes a mimeapps.list and a desktop entry into
 * the test's config and data folders. WebBrowserCommand and OpenInWebBrowser therefore find a
 * browser that the test fully controls.
 */
#include "util/ShellOps.h"

#include "util/Links.h"

#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

class ShellOpsTest : public orvanta::test::UserStateTest {};

TEST_F(ShellOpsTest, ComposeMailJoinsWithoutEscaping) {
    // Parts are joined as given, with no percent-encoding: spaces, & and ? in the subject or body
    // pass through unchanged.
    EXPECT_EQ(ComposeMailText("", "", ""), "mailto:?subject=&Body=");
    EXPECT_EQ(ComposeMailText("", "Orvanta...", ProductSiteLink(kPathHomePage)),
              "mailto:?subject=Orvanta...&Body=https://www.tamsorel.com/orvanta.php");
    EXPECT_EQ(ComposeMailText(kSupportMailAddress, "a b&c", "x?y"), "mailto:support@tamsorel.com?subject=a b&c&Body=x?y");
}

TEST_F(ShellOpsTest, ShellOpenHandsLinksAsTheyAreAndPathsAsFiles) {
    EXPECT_EQ(ShellOpenUrl(ProductSiteLink(kPathProgramHelp)), QUrl("https://www.tamsorel.com/orvanta.php#help"));
    EXPECT_EQ(ShellOpenUrl("mailto:?subject=a b&Body=c").scheme(), "mailto");
    EXPECT_EQ(ShellOpenUrl("/tmp/some picture.jpg"), QUrl::fromLocalFile("/tmp/some picture.jpg"));
    // A one-letter prefix before a colon does not count as a scheme, so the text is opened as a
    // local file.
    EXPECT_EQ(ShellOpenUrl("C:picture.jpg").scheme(), "file");  // one letter is no scheme
}

TEST_F(ShellOpsTest, TempFolderEndsWithSlash) {
    // TMPDIR points at the fresh tmp folder, so the result is that folder plus a trailing slash.
    EXPECT_EQ(GetTempFolder(), dirs.tmp() + "/");
}

// The file must land in the trash of the test's own data home, with its .trashinfo.
TEST_F(ShellOpsTest, RecycleBinMovesFileIntoFreedesktopTrash) {
    orvanta::test::TempDir tmp;
    const QString path = tmp.file("beach photo.jpg");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    }
    ASSERT_TRUE(SendToRecycleBin(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString trash = dirs.data() + "/Trash";
    // The five bytes written above, showing the content moved intact under its original name.
    EXPECT_EQ(QFile(trash + "/files/beach photo.jpg").size(), 5);
    QFile info(trash + "/info/beach photo.jpg.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    EXPECT_TRUE(text.startsWith("[Trash Info]")) << text.constData();
    EXPECT_TRUE(text.contains("Path=")) << text.constData();
    EXPECT_TRUE(text.contains("DeletionDate=")) << text.constData();

    // A second file of the same name gets its own entry; the first stays.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("second");
    }
    // Same name again: both entries must stay, so the second one gets a different name in files/.
    ASSERT_TRUE(SendToRecycleBin(path));
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::Files).size(), 2);
}

TEST_F(ShellOpsTest, RecycleBinRefusesMissingFile) {
    orvanta::test::TempDir tmp;
    EXPECT_FALSE(SendToRecycleBin(tmp.file("nothing.jpg")));
    // An empty path is refused like a missing file.
    EXPECT_FALSE(SendToRecycleBin(""));
}


// A browser named the freedesktop way: mimeapps.list in the user's config folder and a desktop
// entry in the user's data folder.
void InstallBrowser(const orvanta::test::UserDirs &dirs, const QString &exec, const char *type = "x-scheme-handler/https") {
    QDir().mkpath(dirs.config());
    QDir().mkpath(dirs.data() + "/applications");
    QFile list(dirs.config() + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Decoys around the real entry: another desktop file under Added Associations, an unrelated
    // image/png default, and an empty item before test-browser.desktop in the Default Applications
    // list.
    list.write(QString("[Added Associations]\n%1=other.desktop;\n[Default Applications]\n"
                       "image/png=viewer.desktop\n%1=;test-browser.desktop;\n").arg(type).toUtf8());
    list.close();
    QFile entry(dirs.data() + "/applications/test-browser.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The Exec under the Desktop Action group must be ignored; only the one in the Desktop Entry
    // group counts.
    entry.write(("[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\n[Desktop Action x]\nExec=wrong\n").toUtf8());
}

TEST_F(ShellOpsTest, WebBrowserCommandFollowsTheDefaultBrowserEntry) {
    const QString url = "file:///tmp/a%20b.png";
    // %u, %U and %f become the URL, %i and %c are dropped, and %% gives a literal percent. Quoted
    // arguments keep their spaces and escaped quotes, and an Exec with no field code gets the URL
    // appended.
    const struct { const char *exec; QStringList expected; } cases[] = {
        {"/usr/bin/browser %u", {"/usr/bin/browser", url}},
        {"browser --new-window %U", {"browser", "--new-window", url}},
        {"browser", {"browser", url}},  // no field code: the URL is appended
        {"\"/opt/my browser/run\" %i %c --x=%f", {"/opt/my browser/run", "--x=" + url}},
        {"sh -c \"echo \\\"q\\\" 100%%\" %u", {"sh", "-c", "echo \"q\" 100%", url}},
    };
    for (const auto &c : cases) {
        InstallBrowser(dirs, c.exec);
        EXPECT_EQ(WebBrowserCommand(url), c.expected) << c.exec;
    }
    // Registered only under x-scheme-handler/http, the entry is still found.
    InstallBrowser(dirs, "plain %u", "x-scheme-handler/http");
    EXPECT_EQ(WebBrowserCommand(url), QStringList({"plain", url}));
    QFile::remove(dirs.data() + "/applications/test-browser.desktop");
    // With the desktop entry deleted, the association in mimeapps.list alone yields no command.
    EXPECT_TRUE(WebBrowserCommand(url).isEmpty());
}

TEST_F(ShellOpsTest, OpenInWebBrowserStartsTheBrowserWithTheUrl) {
    const QString out = dirs.root() + "/browser-args.txt";
    const QString script = dirs.root() + "/browser.sh";
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its arguments to a .part file and then renames it, so the waiting test
    // never reads a half-written file.
    f.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    InstallBrowser(dirs, script + " --new-tab %u");
    OpenInWebBrowser("file:///tmp/x.png");
    // The browser runs as a separate process, so the test waits up to ten seconds for its output
    // file to appear.
    ASSERT_TRUE(orvanta::test::WaitUntil([&] { return QFileInfo::exists(out); }, 10000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(result.readAll()), "--new-tab\nfile:///tmp/x.png\n");
}

} // namespace
