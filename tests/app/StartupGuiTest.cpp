// Start-up and the single-instance hand-off, with the real executable as the later start.

#include "app/fmMain.h"
#include "platform/InstanceChannel.h"
#include "platform/RegistryStore.h"
#include "settings/gRegistry.h"

#include "ProgramTestSupport.h"
#include "WallTestSupport.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>

using namespace program_test;

namespace {

class StartupTest : public ProgramTest {
protected:
    QString MakeFile(const QString &name) {
        const QString path = dirs.root() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
};

TEST_F(StartupTest, StartWithoutArgumentsEmptiesTheHandOffKeyAndClosesWithZero) {
    RegWriteString(kRegKeyParams, "Count", "3");
    RegWriteString(kRegKeyParams, "F1", "/old");
    QProcess *p = Start({});
    ASSERT_TRUE(WaitUntilRunning(p));
    EXPECT_EQ(RegReadString(kRegKeyParams, "Count"), "");
    EXPECT_EQ(RegReadString(kRegKeyParams, "F1"), "");
    EXPECT_EQ(RegReadString(kRegKeyValues, "ProgramLocation"), QFileInfo(Executable()).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(dirs.data() + "/Tamsorel/Orvanta").isDir());
    EXPECT_EQ(Stop(p), 0);
}

TEST_F(StartupTest, MainWindowHasItsCaptionSizeAndClass) {
    if (QStandardPaths::findExecutable("xprop").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xprop/xdotool not installed";
    QProcess *p = Start({});
    ASSERT_TRUE(WaitUntilRunning(p));
    // The top-level window titled "Orvanta" of that process has the class "Orvanta" and the
    // client size 798 x 598 (polled: under load the window may map a little later).
    auto run = [](const QString &program, const QStringList &args) {
        QProcess q;
        q.start(program, args);
        q.waitForFinished(5000);
        return QString::fromLatin1(q.readAllStandardOutput());
    };
    bool classOk = false, sizeOk = false;
    WaitFor([&] {
        const QStringList ids = run("xdotool", {"search", "--pid", QString::number(p->processId()), "--name", "^Orvanta$"})
                                    .split('\n', Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            classOk = classOk || run("xprop", {"-id", id, "WM_CLASS"}).contains("\"Orvanta\"");
            sizeOk = sizeOk || run("xdotool", {"getwindowgeometry", id}).contains("798x598");
        }
        return classOk && sizeOk;
    });
    EXPECT_TRUE(classOk);
    EXPECT_TRUE(sizeOk);
    EXPECT_EQ(Stop(p), 0);
}

TEST_F(StartupTest, SecondStartHandsItsTwoFilesToTheRunningInstanceOnce) {
    // The running instance is this process: the same channel and main window as the program's.
    platform::InstanceChannel channel;
    ASSERT_TRUE(channel.Listen());
    TfrmMain frmMain;
    QObject::connect(&channel, &platform::InstanceChannel::LoadParamsReceived, &frmMain, &TfrmMain::WMLoadParams);
    ASSERT_TRUE(WaitFor([&] { return frmMain.LoadFromParamsCalls() == 1; }));  // once the window is up
    const QString a = MakeFile("holiday photo.jpg");
    const QString b = MakeFile("b.png");

    QProcess *second = Start({a, b});
    ASSERT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return frmMain.LoadFromParamsCalls() == 2; }));
    EXPECT_EQ(RegReadString(kRegKeyParams, "Count"), "2");
    EXPECT_EQ(RegReadString(kRegKeyParams, "F1"), a);  // blanks kept, no quotes
    EXPECT_EQ(RegReadString(kRegKeyParams, "F2"), b);
    EXPECT_EQ(frmMain.ParamsPaths(), QStringList({a, b}));
    // One message, one load.
    QTest::qWait(500);
    EXPECT_EQ(frmMain.LoadFromParamsCalls(), 2);
    // A forwarding start does not write "ProgramLocation".
    EXPECT_EQ(RegReadString(kRegKeyValues, "ProgramLocation"), "");
}

TEST_F(StartupTest, SecondStartWithoutArgumentsRaisesTheRunningOneAndAddsNothing) {
    platform::InstanceChannel channel;
    ASSERT_TRUE(channel.Listen());
    TfrmMain frmMain;
    QObject::connect(&channel, &platform::InstanceChannel::LoadParamsReceived, &frmMain, &TfrmMain::WMLoadParams);
    frmMain.show();
    frmMain.showMinimized();
    QProcess *second = Start({});
    ASSERT_TRUE(WaitFor([&] { return frmMain.LoadFromParamsCalls() == 2; }));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(frmMain.ParamsPaths().isEmpty());
    EXPECT_TRUE(WaitFor([&] { return !frmMain.isMinimized(); }, 3000));
}

TEST_F(StartupTest, RealRunningInstanceTakesTheHandOff) {
    QProcess *first = Start({});
    ASSERT_TRUE(WaitUntilRunning(first));
    QProcess *second = Start({MakeFile("c.jpg")});
    ASSERT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(RegReadString(kRegKeyParams, "Count"), "1");
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(Stop(first), 0);
}

TEST_F(StartupTest, MultiSessionsOpensASecondWindow) {
    QDir().mkpath(dirs.config() + "/Tamsorel/Orvanta");
    QFile options(dirs.config() + "/Tamsorel/Orvanta/options.txt");
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("chkMultiSessions=true\n");
    options.close();
    QProcess *first = Start({});
    ASSERT_TRUE(WaitUntilRunning(first));
    QProcess *second = Start({MakeFile("d.jpg")});
    QTest::qWait(2500);
    EXPECT_EQ(second->state(), QProcess::Running);
    EXPECT_EQ(Stop(second), 0);
    EXPECT_EQ(Stop(first), 0);
}

TEST_F(StartupTest, StaleServerNameDoesNotStopTheNextStart) {
    QProcess *first = Start({});
    ASSERT_TRUE(WaitUntilRunning(first));
    first->kill();  // no clean-up: the socket file stays behind
    first->waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(platform::InstanceChannel::ServerName()));
    RegDeleteValue(kRegKeyValues, "ProgramLocation");

    QProcess *next = Start({});
    ASSERT_TRUE(WaitUntilRunning(next));
    QTest::qWait(1000);
    EXPECT_EQ(next->state(), QProcess::Running);
    // It really is the running instance now: a later start hands over to it.
    QProcess *later = Start({MakeFile("e.jpg")});
    ASSERT_TRUE(WaitFor([&] { return later->state() == QProcess::NotRunning; }));
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_EQ(next->state(), QProcess::Running);
    EXPECT_EQ(Stop(next), 0);
}

TEST_F(StartupTest, DataFolderFailureShowsTheMessageAndExitsWithOne) {
    // The data home is a plain file, so no folder can be made under it.
    const QString blocker = MakeFile("not-a-folder");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", blocker);
    QProcess *p = Start({}, env);
    // The message box is up; answer it the way a user would where the tools exist,
    // otherwise close it like the window system does at the end of a session.
    QTest::qWait(1500);
    EXPECT_EQ(p->state(), QProcess::Running);
    bool answered = false;
    if (!QStandardPaths::findExecutable("xdotool").isEmpty()) {
        // The box may take a while to come up on a busy machine: look for it until it is there.
        QString id;
        WaitFor([&] {
            QProcess search;
            search.start("xdotool", {"search", "--pid", QString::number(p->processId()), "--name", "^orvanta$"});
            search.waitForFinished(5000);
            id = QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0);
            return !id.isEmpty() || p->state() == QProcess::NotRunning;
        }, 20000);
        EXPECT_FALSE(id.isEmpty()) << "no message box window titled orvanta";
        if (!id.isEmpty()) {
            QProcess::execute("xdotool", {"windowfocus", "--sync", id});
            QProcess::execute("xdotool", {"key", "--window", id, "Return"});
            answered = WaitFor([&] { return p->state() == QProcess::NotRunning; }, 5000);
        }
    }
    if (!answered)
        Terminate(p);
    ASSERT_TRUE(WaitFor([&] { return p->state() == QProcess::NotRunning; }));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(p->readAllStandardError()).contains("Cannot establish Roaming Application Data folder!"));
    // It stopped before the single-instance step: no window, no "ProgramLocation".
    EXPECT_EQ(RegReadString(kRegKeyValues, "ProgramLocation"), "");
}

TEST_F(StartupTest, NoHomeAtAllIsTheSameFailure) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_DATA_HOME");
    env.insert("HOME", "relative-home");
    QProcess *p = Start({}, env);
    QTest::qWait(1500);
    Terminate(p);
    ASSERT_TRUE(WaitFor([&] { return p->state() == QProcess::NotRunning; }));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(p->readAllStandardError()).contains("Cannot establish Roaming Application Data folder!"));
}

TEST_F(StartupTest, CountThatIsNoNumberShowsTheLoadError) {
    wall_test::TestPrompts prompts;
    RegWriteString(kRegKeyParams, "Count", "x");
    TfrmMain frmMain(&prompts);
    EXPECT_TRUE(WaitFor([&] { return !prompts.errors.isEmpty(); }));
    EXPECT_EQ(prompts.errors, QStringList{"Cannot load from parameters!\r\n\r\nError: 'x' is not a valid integer value"});
}

} // namespace
