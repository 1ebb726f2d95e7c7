#pragma once
// Input made for real through the X server (XTEST, driven by xdotool): keys held as the window
// system itself reports them, and keys and clicks that reach the application the way a user's
// do. Test programs that use it must run alone (ctest RUN_SERIAL): the X server's key state and
// pointer are shared by every client on the display.

#include <QStringList>
#include <Qt>

namespace orvanta::test {

// Runs xdotool with the arguments and waits for it; true when it ran and succeeded.
bool XdoTool(const QStringList &args);

// Holds a modifier key down for the object's life ("Shift_L", "Control_L", "Alt_L"); the
// constructor returns once the window system reports the modifier, the destructor once it
// reports it released again.
class HeldKey {
public:
    HeldKey(const char *keyName, Qt::KeyboardModifier modifier);
    ~HeldKey();
    HeldKey(const HeldKey &) = delete;
    HeldKey &operator=(const HeldKey &) = delete;
    // Releases the key now (the destructor then does nothing).
    void Release();

private:
    QString key_;
    Qt::KeyboardModifier modifier_;
    bool held_ = false;
};

} // namespace orvanta::test
