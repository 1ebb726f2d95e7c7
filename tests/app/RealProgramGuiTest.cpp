// The real executable met as a user meets it: closed in the middle of a load, given named
// pipes, started without OpenGL, handed relative paths from another folder, started over a
// damaged settings file, started many times at once.

#include "platform/RegistryStore.h"
#include "settings/gRegistry.h"

#include "ProgramTestSupport.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

using namespace program_test;

namespace {

class RealProgram : public ProgramTest {
protected:
    void SetUp() override {
        if (!HaveXdoTool())
            GTEST_SKIP() << "xdotool not installed";
    }
    // A photo-like JPEG (a gradient with a little detail, so it does not compress to nothing).
    QString Photo(const QString &path, int w = 320, int h = 240) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(w, h, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor(30, 90, 160));
        g.setColorAt(1, QColor(230, 190, 90));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::white);
        for (int i = 0; i < 40; ++i)
            p.drawLine(i * w / 40, 0, w - i * w / 40, h);
        p.end();
        EXPECT_TRUE(image.save(path, "JPG", 90));
        return path;
    }
    // Waits until the main window of the process carries this caption.
    bool WaitForCaption(QProcess *p, const QString &caption, int timeoutMs = 20000) {
        return WaitFor([&] { return HasWindowTitled(p, caption); }, timeoutMs);
    }
    QString WorkRoot() const { return dirs.runtime() + "/Orvanta"; }
    // SIGTERM ends the program within two seconds with exit code 0, and its work folder is gone.
    void ExpectCleanEndOnTerminate(QProcess *p) {
        QElapsedTimer clock;
        clock.start();
        Terminate(p);
        ASSERT_TRUE(WaitFor([&] { return p->state() == QProcess::NotRunning; }, 5000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_FALSE(QFileInfo::exists(WorkRoot())) << "the work folder is left behind";
        RegDeleteValue(kRegKeyValues, "ProgramLocation");  // the next start writes it anew
    }
};

// Closing while a handed-over picture is being prepared: the process ends with exit code 0
// every time, and the work folder is gone afterwards.
TEST_F(RealProgram, ClosingWhileAHandedOverPictureIsPreparedEndsWithZero) {
    const QString big = Photo(dirs.root() + "/big.jpg", 4000, 3000);
    const QString empty = dirs.root() + "/e.jpg";
    QFile(empty).open(QIODevice::WriteOnly);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QProcess *p = Start({});
        ASSERT_TRUE(WaitUntilRunning(p));
        HandOver({round % 2 ? big : empty});
        QTest::qWait(round * 50);
        ExpectCleanEndOnTerminate(p);
    }
}

// Closing at any moment of a load of fifty photos: exit code 0 every time, promptly, and the
// work folder is gone.
TEST_F(RealProgram, ClosingDuringALoadOfFiftyPhotosEndsWithZeroEveryTime) {
    const QString folder = dirs.root() + "/fifty";
    const QString first = Photo(folder + "/photo-00.jpg", 1600, 1200);
    for (int i = 1; i < 50; ++i)
        QFile::copy(first, folder + QString("/photo-%1.jpg").arg(i, 2, 10, QChar('0')));
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QProcess *p = Start({folder});
        ASSERT_TRUE(WaitUntilRunning(p));
        QTest::qWait(100 + round * 150);
        ExpectCleanEndOnTerminate(p);
    }
}

// A named pipe never blocks a load: in a folder it is no picture file at all; named on the
// command line it becomes the placeholder. Closing afterwards is immediate.
TEST_F(RealProgram, NamedPipesNeverBlockALoadOrClosing) {
    const QString folder = dirs.root() + "/pics";
    Photo(folder + "/a.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/b.jpg").constData(), 0600), 0);
    Photo(folder + "/c.jpg");
    struct Case { const char *name; QString argument; QString caption; };
    const Case cases[] = {
        {"folder", folder, "c.jpg - Orvanta"},
        {"pipe itself", folder + "/b.jpg", "b.jpg - Orvanta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess *p = Start({c.argument});
        EXPECT_TRUE(WaitForCaption(p, c.caption));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Stop(p, 5000), 0);
        EXPECT_LT(clock.elapsed(), 2000);
        RegDeleteValue(kRegKeyValues, "ProgramLocation");
    }
}

// Without OpenGL the message is shown; the window then stays open without its 3D view and
// closes normally with exit code 0.
TEST_F(RealProgram, WithoutOpenGLTheMessageComesAndTheWindowStaysUsable) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    QProcess *p = Start({Photo(dirs.root() + "/a.jpg")}, env);
    ASSERT_TRUE(WaitFor([&] { return !Windows(p, "^Orvanta$").isEmpty(); }));
    QTest::qWait(300);
    EXPECT_TRUE(PressKeyIn(p, "Orvanta", "Return"));
    QTest::qWait(1500);
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAllStandardError().toStdString();
    // The main window (not the message) is up.
    bool mainWindow = false;
    for (const QString &id : Windows(p, "^Orvanta$"))
        mainWindow = mainWindow || Output("xdotool", {"getwindowgeometry", id}).contains("798x598");
    EXPECT_TRUE(mainWindow);
    EXPECT_EQ(Stop(p, 5000), 0);
}

// A later start in another folder hands over a relative path: the running instance, started
// elsewhere, finds the picture in the later start's folder.
TEST_F(RealProgram, RelativePathsOfALaterStartAreItsOwn) {
    const QString a = dirs.root() + "/A", b = dirs.root() + "/B";
    QDir().mkpath(a);
    Photo(b + "/rel.jpg");
    QProcess *first = Start({}, QProcessEnvironment::systemEnvironment(), a);
    ASSERT_TRUE(WaitUntilRunning(first));
    HandOver({"rel.jpg"}, b);
    EXPECT_EQ(RegReadString(kRegKeyParams, "F1"), b + "/rel.jpg");
    EXPECT_TRUE(WaitForCaption(first, "rel.jpg - Orvanta"));
    EXPECT_EQ(Stop(first), 0);
}

// Random bytes in the settings file do not lose this start's pictures.
TEST_F(RealProgram, ADamagedSettingsFileDoesNotLoseTheCommandLine) {
    const QString file = platform::RegistryStore::StoreFile(platform::RegistryRoot::CurrentUser);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    uint32_t state = 99;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1664525u + 1013904223u;
        f.putChar(char(state >> 24));
    }
    f.close();
    QProcess *p = Start({Photo(dirs.root() + "/photo.jpg")});
    EXPECT_TRUE(WaitForCaption(p, "photo.jpg - Orvanta"));
    EXPECT_TRUE(QFileInfo::exists(file + ".damaged"));
    EXPECT_EQ(Stop(p), 0);
}

// Twenty starts within a second, each with another picture: one instance remains, it shows the
// picture of the hand-off written last, and the settings files stay whole.
TEST_F(RealProgram, TwentyStartsAtOnceLeaveOneInstanceShowingTheLastHandOff) {
    const QString options = dirs.config() + "/Tamsorel/Orvanta/options.txt";
    QDir().mkpath(QFileInfo(options).absolutePath());
    QFile o(options);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write("spnPicturesColumns=4\n");
    o.close();
    QStringList pictures;
    for (int i = 0; i < 20; ++i)
        pictures.append(Photo(dirs.root() + QString("/p%1.jpg").arg(i, 2, 10, QChar('0')), 64, 48));
    for (const QString &picture : pictures) {
        Start({picture});
        QTest::qWait(45);
    }
    // Every start but one hands over and ends.
    ASSERT_TRUE(WaitFor([&] {
        int running = 0;
        for (auto &p : processes_)
            running += p->state() != QProcess::NotRunning;
        return running == 1;
    }, 30000));
    QProcess *running = nullptr;
    for (auto &p : processes_) {
        if (p->state() != QProcess::NotRunning)
            running = p.get();
        else
            EXPECT_EQ(p->exitCode(), 0);
    }
    ASSERT_NE(running, nullptr);
    const QString last = QFileInfo(RegReadString(kRegKeyParams, "F1")).fileName();
    ASSERT_FALSE(last.isEmpty()) << "a hand-off was left half-written";
    EXPECT_EQ(RegReadString(kRegKeyParams, "Count"), "1");
    EXPECT_TRUE(WaitForCaption(running, last + " - Orvanta"));
    EXPECT_EQ(QSettings(platform::RegistryStore::StoreFile(platform::RegistryRoot::CurrentUser), QSettings::IniFormat)
                  .status(),
              QSettings::NoError);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_TRUE(o.readAll().contains("spnPicturesColumns=4"));
    o.close();
    EXPECT_EQ(Stop(running), 0);
}

} // namespace
