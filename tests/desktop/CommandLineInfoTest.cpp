// "orvanta --help" and "--version" through the real executable: they print, exit with 0, open
// no window (there is no display to open one on) and touch neither the hand-off key nor the
// per-user folders.

#include "settings/gRegistry.h"

#include "TestEnv.h"

#include <QDir>
#include <QProcess>

namespace {

class CommandLineInfoTest : public orvanta::test::UserStateTest {
protected:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Run Start(const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");  // a window would fail without a display
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(orvanta::test::BinDir() + "/orvanta", args);
        EXPECT_TRUE(p.waitForFinished(20000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
    }
};

TEST_F(CommandLineInfoTest, HelpAndVersionPrintAndLeaveEverythingAlone) {
    const struct {
        const char *arg;
        const char *expected;  // a line the output must contain
    } cases[] = {
        {"--help", "Usage: orvanta [PICTURE|FOLDER]..."},
        {"-h", "orvanta FOLDER "},
        {"--version", "orvanta " ORVANTA_VERSION_TEXT "\n"},
        {"-v", "orvanta " ORVANTA_VERSION_TEXT "\n"},
    };
    RegWriteString(kRegKeyParams, "Count", "1");
    RegWriteString(kRegKeyParams, "F1", "/pictures/kept.jpg");
    const QStringList configBefore = QDir(dirs.config()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const auto &c : cases) {
        const Run run = Start({c.arg});
        EXPECT_EQ(run.exitCode, 0) << c.arg << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(c.expected))) << c.arg << " printed: " << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << c.arg << ": " << run.err.toStdString();
    }
    // The hand-off of an earlier start is still there, and no data folder was made.
    EXPECT_EQ(RegReadString(kRegKeyParams, "Count"), "1");
    EXPECT_EQ(RegReadString(kRegKeyParams, "F1"), "/pictures/kept.jpg");
    EXPECT_FALSE(QDir(dirs.data() + "/Tamsorel").exists());
    EXPECT_EQ(QDir(dirs.config()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), configBefore);
}

TEST_F(CommandLineInfoTest, HelpNamesEveryCommandLineForm) {
    const Run run = Start({"--help"});
    for (const char *form : {"orvanta  ", "orvanta PICTURE ", "orvanta FOLDER ", "orvanta PICTURE... FOLDER..."})
        EXPECT_TRUE(run.out.contains(QLatin1String(form))) << form;
}

} // namespace
