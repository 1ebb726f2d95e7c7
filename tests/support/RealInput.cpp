/*
 * Drives real keyboard input through xdotool. XdoTool runs one invocation and reports a timeout or
 * a failed exit as a non-fatal gtest failure. HeldKey presses a modifier key when it is built and
 * lifts it in Release, which the destructor also calls. Each step then polls the modifiers the
 * window system reports, through WaitUntil, before returning.
 */
#include "RealInput.h"

#include "TestEnv.h"

#include <QGuiApplication>
#include <QProcess>

namespace orvanta::test {

bool XdoTool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "xdotool did not finish: " << args.join(' ').toStdString();
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "xdotool " << args.join(' ').toStdString() << " failed: "
                      << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

HeldKey::HeldKey(const char *keyName, Qt::KeyboardModifier modifier)
    : key_(QString::fromLatin1(keyName)), modifier_(modifier) {
    held_ = XdoTool({QStringLiteral("keydown"), key_});
    EXPECT_TRUE(WaitUntil([this] { return bool(QGuiApplication::queryKeyboardModifiers() & modifier_); }, 5000))
        << "the window system never reported " << keyName << " held";
}

HeldKey::~HeldKey() { Release(); }

void HeldKey::Release() {
    if (!held_)
        return;
    // Cleared before keyup is sent, so a second Release, including the one from the destructor,
    // does nothing.
    held_ = false;
    XdoTool({QStringLiteral("keyup"), key_});
    EXPECT_TRUE(WaitUntil([this] { return !(QGuiApplication::queryKeyboardModifiers() & modifier_); }, 5000));
}

} // namespace orvanta::test
