/*
 * Exercises the picture file operations: the size and file-in-use texts, SavePictureAs with a
 * lambda in place of the dialog, the save-dialog setup, the user folder lookup, SendToFolder and
 * CopyPictureFile. Each test gets fresh user folders from UserStateTest, so the registry value
 * "SP" for the last save folder is expected to start empty, and it writes its files into a
 * TempDir. RecordingPrompts stands in for the message boxes. It keeps every message with its kind
 * and answers the replace question with a preset value, so tests can check both what was shown and
 * what happened on disk.
 */
#include "util/FileOps.h"

#include "settings/gRegistry.h"
#include "util/ShellOps.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

// Records every message and answers the replace question as told.
class RecordingPrompts : public FilePrompts {
public:
    // The kind lets a test tell an error from a plain message with the same text, and see whether
    // a question was asked.
    struct Shown { char kind; QString text; };  // 'p' plain, 'e' error, 'w' warning question
    void ShowPlainMessage(const QString &t) override { shown.push_back({'p', t}); }
    void ShowErrorMessage(const QString &t) override { shown.push_back({'e', t}); }
    // Recorded before answering, so a test sees the question even when the answer is no.
    bool AskWarningYesNo(const QString &t) override {
        shown.push_back({'w', t});
        return answerYes;
    }
    std::vector<Shown> shown;
    // Defaults to no, so any replace question a test does not expect is declined.
    bool answerYes = false;
};

void WriteFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    // Gives a marker rather than an empty array, so a missing file never matches an expected empty
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString StoredSP() { return RegReadString(kRegKeyValues, "SP"); }
// The memory of the last save as the main window keeps it: "SP" in the registry.
SaveFolderMemory SPMemory() {
    // A getter and a setter over the same registry value, so SavePictureAs reads and stores the
    // folder exactly where the tests inspect it with StoredSP.
    return {[] { return StoredSP(); }, [](const QString &folder) { RegWriteString(kRegKeyValues, "SP", folder); }};
}

class FileOpsTest : public orvanta::test::UserStateTest {
protected:
    orvanta::test::TempDir tmp;
    RecordingPrompts prompts;
};

TEST(FormatSizeText, Cases) {
    struct C { const char *in, *out; };
    // Input made only of whitespace becomes N/A. Any other text is kept verbatim after the prefix,
    // leading space included: " 640 x 480" gives "Size:  640 x 480" with two spaces.
    for (const C &c : {C{"", "Size: N/A"}, C{"   ", "Size: N/A"}, C{"\t", "Size: N/A"},
                       C{"640 x 480", "Size: 640 x 480"}, C{" 640 x 480", "Size:  640 x 480"},
                       C{"N/A", "Size: N/A"}})
        EXPECT_EQ(FormatSizeText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(FileInUseErrorText, NamePartWithoutExtension) {
    const QString tail = ": It is being used by another person or program.\r\n\r\n"
                         "Close any programs that might be using the file and try again.";
    // Only the last extension is cut: archive.tar.gz gives archive.tar, and the dot in the folder
    // name /p.x does not count.
    EXPECT_EQ(FileInUseErrorText("Cannot copy", "/p/beach.jpg"), "Cannot copy beach" + tail);
    EXPECT_EQ(FileInUseErrorText("Cannot delete", "/p.x/archive.tar.gz"), "Cannot delete archive.tar" + tail);
    EXPECT_EQ(FileInUseErrorText("Cannot send", "/p/noext"), "Cannot send noext" + tail);
    // A name that is all extension leaves no name part, and no space.
    EXPECT_EQ(FileInUseErrorText("Cannot send", "/p/.jpg"), "Cannot send" + tail);
}

TEST_F(FileOpsTest, SaveAsCopiesAndStoresFolder) {
    const QString src = tmp.file("pics/beach.JPG");
    WriteFile(src, "picture bytes");
    const QString target = tmp.file("out/copy.JPG");
    QDir().mkpath(tmp.file("out"));
    SaveDialogSetup seen;
    // The callback receives the dialog setup and returns the chosen path, standing in for the
    // user's choice.
    const bool copied = SavePictureAs(src, SPMemory(), [&](const SaveDialogSetup &s) { seen = s; return target; }, prompts);
    EXPECT_TRUE(copied);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(ReadFile(target), "picture bytes");
    EXPECT_EQ(ReadFile(src), "picture bytes");
    // The stored folder is the chosen file's folder with a trailing slash.
    EXPECT_EQ(StoredSP(), tmp.file("out") + "/");
    EXPECT_EQ(seen.fileName, "beach.JPG");
    EXPECT_EQ(seen.extension, "JPG");
    EXPECT_EQ(seen.defaultExtension, "JPG");
    // Built from the source's extension as written, case kept. JPG gives "JPG image
    // (*.JPG)|*.JPG", and the Qt filter is the part before the bar.
    EXPECT_EQ(seen.filter, "JPG image (*.JPG)|*.JPG");
    EXPECT_EQ(seen.qtNameFilter, "JPG image (*.JPG)");
}

TEST_F(FileOpsTest, SaveAsStoresFolderEvenWhenCopyFails) {
    const QString src = tmp.file("beach.jpg");
    WriteFile(src, "x");
    // A folder stands where the chosen file would go: the copy cannot replace it.
    const QString target = tmp.file("dest/blocked.jpg");
    // mkpath on the full target path makes blocked.jpg itself a folder.
    QDir().mkpath(target);
    EXPECT_FALSE(SavePictureAs(src, SPMemory(), [&](const SaveDialogSetup &) { return target; }, prompts));
    // The folder is remembered even though the copy then fails.
    EXPECT_EQ(StoredSP(), tmp.file("dest") + "/");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, 'e');
    // The error names the source's name part, beach, not the target's.
    EXPECT_TRUE(prompts.shown[0].text.startsWith("Cannot copy beach: It is being used by another person or program."));
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(ReadFile(src), "x");
}

TEST_F(FileOpsTest, SaveAsCancelledLeavesSPAlone) {
    RegWriteString(kRegKeyValues, "SP", tmp.path() + "/");
    const QString src = tmp.file("a.png");
    WriteFile(src, "x");
    // An empty path from the dialog means cancel: no message is shown and SP keeps its earlier
    // value.
    EXPECT_FALSE(SavePictureAs(src, SPMemory(), [](const SaveDialogSetup &) { return QString(); }, prompts));
    EXPECT_EQ(StoredSP(), tmp.path() + "/");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(FileOpsTest, MissingSourceShowsMessageAndChangesNothing) {
    const QString src = tmp.file("gone.jpg");
    bool asked = false;
    EXPECT_FALSE(SavePictureAs(src, SPMemory(), [&](const SaveDialogSetup &) { asked = true; return tmp.file("t.jpg"); }, prompts));
    // The missing source is caught before the dialog would be shown.
    EXPECT_FALSE(asked);
    EXPECT_EQ(StoredSP(), "");
    EXPECT_FALSE(CopyPictureFile(src, tmp.file("t.jpg"), prompts));
    EXPECT_FALSE(SendToFolder(src, SendTarget::Desktop, prompts));
    ASSERT_EQ(prompts.shown.size(), 3u);
    for (const auto &s : prompts.shown) {
        EXPECT_EQ(s.kind, 'p');
        EXPECT_EQ(s.text, "Cannot execute action, source file not found!");
    }
    EXPECT_FALSE(QFileInfo::exists(tmp.file("t.jpg")));
    // A folder is not a picture file either.
    prompts.shown.clear();
    // The path exists but is a folder, and gets the same message.
    EXPECT_FALSE(CopyPictureFile(tmp.path(), tmp.file("t.jpg"), prompts));
    ASSERT_EQ(prompts.shown.size(), 1u);
    // The constant holds the same text the loop above checks literally.
    EXPECT_EQ(prompts.shown[0].text, kSourceFileNotFound);
}

TEST_F(FileOpsTest, SaveDialogStartsInStoredOrPicturesFolder) {
    const QString src = tmp.file("noext");
    WriteFile(src, "x");
    const QString pictures = dirs.home() + "/Pictures";
    QDir().mkpath(pictures);
    struct C { QString sp; QString expected; };
    const QString existing = tmp.file("saved") + "/";
    QDir().mkpath(existing);
    // A stored folder that exists is used as it is; an empty, blank or no-longer-existing one
    // falls back to home/Pictures.
    for (const C &c : {C{existing, existing}, C{"", pictures}, C{"   ", pictures},
                       C{tmp.file("deleted") + "/", pictures}}) {
        RegWriteString(kRegKeyValues, "SP", c.sp);
        EXPECT_EQ(PrepareSaveDialog(src, RegReadString(kRegKeyValues, "SP")).initialFolder, c.expected) << c.sp.toStdString();
    }
    // No extension: the filter is made of the literals alone and there is no default extension.
    const SaveDialogSetup s = PrepareSaveDialog(src, RegReadString(kRegKeyValues, "SP"));
    EXPECT_EQ(s.filter, " image (*.)|*.");
    EXPECT_EQ(s.defaultExtension, "");
}

TEST_F(FileOpsTest, MyPicturesFallsBackToDocumentsThenDesktop) {
    // In the fresh home none of Pictures, Documents or Desktop exists yet, so the result is empty.
    // Each folder created afterwards wins over those made before it: Pictures first, then
    // Documents, then Desktop.
    EXPECT_EQ(GetMyPicturesFolder(), "");
    QDir().mkpath(dirs.home() + "/Desktop");
    EXPECT_EQ(GetMyPicturesFolder(), dirs.home() + "/Desktop");
    QDir().mkpath(dirs.home() + "/Documents");
    EXPECT_EQ(GetMyPicturesFolder(), dirs.home() + "/Documents");
    QDir().mkpath(dirs.home() + "/Pictures");
    EXPECT_EQ(GetMyPicturesFolder(), dirs.home() + "/Pictures");
}

TEST_F(FileOpsTest, SendToCopiesIntoEachFolder) {
    const QString src = tmp.file("beach.jpg");
    WriteFile(src, "sea");
    struct C { SendTarget t; const char *folder; const char *label; };
    for (const C &c : {C{SendTarget::Desktop, "Desktop", "Desktop"},
                       C{SendTarget::MyDocuments, "Documents", "My Documents"},
                       C{SendTarget::MyPictures, "Pictures", "My Pictures"}}) {
        // Names the failing case in the output, since the loop runs the same checks for all three
        // targets.
        SCOPED_TRACE(c.label);
        const QString folder = dirs.home() + "/" + c.folder;
        prompts.shown.clear();
        // Without the folder: "<label> folder not found!" as an error.
        EXPECT_FALSE(SendToFolder(src, c.t, prompts));
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].kind, 'e');
        EXPECT_EQ(prompts.shown[0].text, QString::fromLatin1(c.label) + " folder not found!");
        QDir().mkpath(folder);
        prompts.shown.clear();
        EXPECT_TRUE(SendToFolder(src, c.t, prompts));
        EXPECT_TRUE(prompts.shown.empty());
        EXPECT_EQ(ReadFile(folder + "/beach.jpg"), "sea");
    }
}

TEST_F(FileOpsTest, SendToAsksBeforeReplacing) {
    const QString src = tmp.file("beach.jpg");
    WriteFile(src, "new");
    const QString dest = dirs.home() + "/Desktop/beach.jpg";
    WriteFile(dest, "old");
    prompts.answerYes = false;
    // With the answer no, nothing is copied and both files keep their content; the question holds
    // the full destination path.
    EXPECT_FALSE(SendToFolder(src, SendTarget::Desktop, prompts));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, 'w');
    EXPECT_EQ(prompts.shown[0].text, dest + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(ReadFile(src), "new");
    EXPECT_EQ(ReadFile(dest), "old");

    prompts.shown.clear();
    prompts.answerYes = true;
    EXPECT_TRUE(SendToFolder(src, SendTarget::Desktop, prompts));
    // The question is still asked once when the answer is yes, and no further message follows a
    // successful replace.
    EXPECT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(ReadFile(dest), "new");
}

TEST_F(FileOpsTest, SendingAFileOntoItselfKeepsIt) {
    // The picture already lies on the desktop: Yes to the replace question must not delete it.
    const QString dest = dirs.home() + "/Desktop/beach.jpg";
    WriteFile(dest, "only copy");
    prompts.answerYes = true;
    // Both SendToFolder and CopyPictureFile with identical source and destination report success
    // and leave the content as it was.
    EXPECT_TRUE(SendToFolder(dest, SendTarget::Desktop, prompts));
    EXPECT_EQ(ReadFile(dest), "only copy");
    EXPECT_TRUE(CopyPictureFile(dest, dest, prompts));
    EXPECT_EQ(ReadFile(dest), "only copy");
}

TEST_F(FileOpsTest, FailedSendShowsFileInUseError) {
    const QString src = tmp.file("beach.jpg");
    WriteFile(src, "x");
    QDir().mkpath(dirs.home() + "/Desktop/beach.jpg");  // a folder of the same name
    prompts.answerYes = true;
    EXPECT_FALSE(SendToFolder(src, SendTarget::Desktop, prompts));
    // Two messages: first the replace question answered yes, then the error from the copy that
    // cannot replace a folder.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].kind, 'e');
    EXPECT_EQ(prompts.shown[1].text, FileInUseErrorText("Cannot send", src));
}

} // namespace
