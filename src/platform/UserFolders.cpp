/*
 * Resolves the per-user folders from XDG variables and $HOME each time it is called. Each folder
 * falls back from its variable to a fixed subfolder of $HOME and comes back empty when neither is
 * an absolute path. The runtime folder instead falls back to Qt's temporary folder.
 */
#include "platform/UserFolders.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

// Unset and relative values both count as absent. cleanPath drops a trailing slash and "..", so
// "/data/x/" becomes "/data/x".
QString AbsoluteEnv(const char *name) {
    const QString v = qEnvironmentVariable(name);
    return (!v.isEmpty() && QDir::isAbsolutePath(v)) ? QDir::cleanPath(v) : QString();
}

// The folder the variable names, else the one below $HOME; empty when neither is absolute.
QString HomeFolder(const char *variable, const char *belowHome) {
    const QString dir = AbsoluteEnv(variable);
    if (!dir.isEmpty())
        return dir;
    const QString home = AbsoluteEnv("HOME");
    return home.isEmpty() ? QString() : home + QLatin1String(belowHome);
}

} // namespace

QString ProgramFilePath() {
    // canonicalFilePath follows the /proc link to the real file and returns an empty string when
    // it cannot be resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ConfigHome() { return HomeFolder("XDG_CONFIG_HOME", "/.config"); }

QString CacheHome() { return HomeFolder("XDG_CACHE_HOME", "/.cache"); }

QString RoamingAppDataPath() { return HomeFolder("XDG_DATA_HOME", "/.local/share"); }

QString OrvantaConfigFolder() {
    const QString config = ConfigHome();
    return config.isEmpty() ? QString() : config + QStringLiteral("/Tamsorel/Orvanta");
}

QString RuntimeFolder() {
    const QString dir = AbsoluteEnv("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;
    return QDir::tempPath();
}

} // namespace platform
