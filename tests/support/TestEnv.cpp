/*
 * Builds the isolated environment for a whole program and for single tests. MakeTempFolder creates
 * a unique folder under the current TMPDIR, or /tmp when that is unset or empty. UserDirs records
 * the six user-folder variables, creates its subfolders and points the variables at them; its
 * destructor restores or unsets each variable and deletes the tree. TempDir is a lighter temporary
 * folder with the same clean-up. WaitUntil polls a condition while pumping the Qt event loop, and
 * InstallProgramUserDirs keeps one UserDirs alive until program exit.
 */
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::test {
namespace {

// Same order as the paths array in the constructor: index i of both names the same variable and
// folder.
const char *const kVars[6] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                              "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

QString MakeTempFolder(const char *prefix) {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed for " + tmpl);
    return QString::fromStdString(tmpl);
}

} // namespace

UserDirs::UserDirs() {
    root_ = MakeTempFolder("orvanta-test-");
    for (int i = 0; i < 6; ++i) {
        const char *v = std::getenv(kVars[i]);
        // Saved before any setenv, so the destructor can tell an unset variable from one set to an
        // empty string.
        saved_[i] = {kVars[i], v != nullptr, v ? v : ""};
    }
    // TMPDIR is repointed last, so every later MakeTempFolder, including each TempDir, creates its
    // folder inside this tree's tmp/.
    const QString paths[6] = {home(), config(), data(), cache(), runtime(), tmp()};
    for (int i = 0; i < 6; ++i) {
        QDir().mkpath(paths[i]);
        ::chmod(paths[i].toLocal8Bit().constData(), 0700);
        ::setenv(kVars[i], paths[i].toLocal8Bit().constData(), 1);
    }
}

UserDirs::~UserDirs() {
    for (const Saved &s : saved_) {
        if (s.had)
            ::setenv(s.name.c_str(), s.value.c_str(), 1);
        else
            ::unsetenv(s.name.c_str());
    }
    // Folders made read-only by a test must not stop the clean-up.
    QDir root(root_);
    if (root.exists()) {
        std::system(("chmod -R u+rwx '" + root_.toStdString() + "' 2>/dev/null").c_str());
        root.removeRecursively();
    }
}

QString SourceDir() {
    const char *v = std::getenv("ORVANTA_SOURCE_DIR");
    return v ? QString::fromLocal8Bit(v) : QString(ORVANTA_TEST_SOURCE_DIR);
}

QString BinDir() {
    const char *v = std::getenv("ORVANTA_BIN_DIR");
    return v ? QString::fromLocal8Bit(v) : QString(ORVANTA_TEST_BIN_DIR);
}

QString CorpusDir() {
    return QFileInfo(SourceDir() + "/tests/corpus").canonicalFilePath();
}

TempDir::TempDir() : path_(MakeTempFolder("t-")) {}

TempDir::~TempDir() {
    std::system(("chmod -R u+rwx '" + path_.toStdString() + "' 2>/dev/null").c_str());
    QDir(path_).removeRecursively();
}

bool WaitUntil(const std::function<bool()> &cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        // Checked only after cond() fails, so a condition that already holds returns true even
        // with a zero timeout.
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void InstallProgramUserDirs() {
    // A function-local static, created on the first call only and destroyed at program exit, which
    // restores the environment.
    static std::unique_ptr<UserDirs> dirs;
    if (!dirs)
        dirs = std::make_unique<UserDirs>();
}

} // namespace orvanta::test
