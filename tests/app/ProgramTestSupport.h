#pragma once
// Tests that start the real executable: starting, waiting until it runs, reading what its
// windows say (through xdotool), answering its message boxes and ending it.

#include "platform/InstanceChannel.h"
#include "settings/gRegistry.h"

#include "TestEnv.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <vector>

namespace program_test {

template <class F> bool WaitFor(F cond, int timeoutMs = 15000) { return orvanta::test::WaitUntil(cond, timeoutMs); }

inline QString Executable() { return orvanta::test::BinDir() + "/orvanta"; }

// SIGTERM to a started program; never to pid 0 (that would be this whole process group).
inline void Terminate(QProcess *p) {
    if (p->processId() > 0)
        ::kill(pid_t(p->processId()), SIGTERM);
}

// The standard output of a short helper program.
inline QString Output(const QString &program, const QStringList &args, int timeoutMs = 5000) {
    QProcess q;
    q.start(program, args);
    q.waitForFinished(timeoutMs);
    return QString::fromLocal8Bit(q.readAllStandardOutput());
}

inline bool HaveXdoTool() { return !QStandardPaths::findExecutable("xdotool").isEmpty(); }

// The visible X windows of a process whose title matches the pattern (a regular expression).
inline QStringList Windows(QProcess *p, const QString &titlePattern) {
    return Output("xdotool", {"search", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", titlePattern})
        .split('\n', Qt::SkipEmptyParts);
}

// Whether a visible window of the process has exactly this title.
inline bool HasWindowTitled(QProcess *p, const QString &title) {
    for (const QString &id : Windows(p, "."))
        if (Output("xdotool", {"getwindowname", id}).trimmed() == title)
            return true;
    return false;
}

// Answers the first visible window of the process titled exactly `title` with a key, as a user
// would.
inline bool PressKeyIn(QProcess *p, const QString &title, const QString &key) {
    for (const QString &id : Windows(p, "."))
        if (Output("xdotool", {"getwindowname", id}).trimmed() == title) {
            // (xdotool may report an error for a window that closed at the key press.)
            QProcess::execute("xdotool", {"windowfocus", "--sync", id});
            QProcess::execute("xdotool", {"key", "--window", id, key});
            return true;
        }
    return false;
}

class ProgramTest : public orvanta::test::UserStateTest {
protected:
    void TearDown() override {
        for (auto &p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QProcess *Start(const QStringList &args, QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
                    const QString &workingFolder = QString()) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        if (!workingFolder.isEmpty())
            p->setWorkingDirectory(workingFolder);
        p->start(Executable(), args);
        EXPECT_TRUE(p->waitForStarted(10000));
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }

    // A started instance is running once it wrote "ProgramLocation" and listens.
    bool WaitUntilRunning(QProcess *p) {
        return WaitFor([&] {
            return p->state() == QProcess::Running && !RegReadString(kRegKeyValues, "ProgramLocation").isEmpty() &&
                   QFileInfo::exists(platform::InstanceChannel::ServerName());
        });
    }

    // Ends an instance the normal way (its main window closes) and returns its exit code.
    int Stop(QProcess *p, int timeoutMs = 15000) {
        Terminate(p);
        EXPECT_TRUE(WaitFor([&] { return p->state() == QProcess::NotRunning; }, timeoutMs));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        return p->exitCode();
    }

    // A later start that hands its arguments over and ends.
    void HandOver(const QStringList &args, const QString &workingFolder = QString()) {
        QProcess *later = Start(args, QProcessEnvironment::systemEnvironment(), workingFolder);
        EXPECT_TRUE(WaitFor([&] { return later->state() == QProcess::NotRunning; }));
        EXPECT_EQ(later->exitCode(), 0);
    }

    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace program_test
