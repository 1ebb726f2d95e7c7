/*
 * Thin wrappers that pass each registry call to RegistryStore, choosing the current-user or
 * local-machine root from a flag. Only a write or a whole-key replacement turns a WriteRefused
 * result into an OrvantaError. Every other result is returned or dropped as the store gives it.
 */
#include "settings/gRegistry.h"

#include "platform/Errors.h"
#include "platform/RegistryStore.h"

using platform::RegistryRoot;
using platform::RegistryStore;
using platform::RegistryWriteResult;

namespace {
RegistryRoot RootOf(bool localMachine) {
    // false, the default, picks the current user.
    return localMachine ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
}
} // namespace

void RegWriteString(const QString &keyPath, const QString &name, const QString &value,
                    bool localMachine) {
    // Any other write result, such as a key that could not be opened, returns normally with
    // nothing reported.
    if (RegistryStore::Write(RootOf(localMachine), keyPath, name, value) ==
        RegistryWriteResult::WriteRefused)
        throw OrvantaError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

QString RegReadString(const QString &keyPath, const QString &name, bool localMachine) {
    return RegistryStore::Read(RootOf(localMachine), keyPath, name);
}

bool RegDeleteValue(const QString &keyPath, const QString &name, bool localMachine) {
    return RegistryStore::DeleteValue(RootOf(localMachine), keyPath, name);
}

// Both whole-key calls take no flag and always use the current-user root.
QMap<QString, QString> RegReadKey(const QString &keyPath) {
    return RegistryStore::ReadKey(RegistryRoot::CurrentUser, keyPath);
}

void RegReplaceKey(const QString &keyPath, const QList<QPair<QString, QString>> &values) {
    // This error names the key path, where RegWriteString's error names the value.
    if (RegistryStore::ReplaceKey(RegistryRoot::CurrentUser, keyPath, values) == RegistryWriteResult::WriteRefused)
        throw OrvantaError(QStringLiteral("Failed to set data for '%1'").arg(keyPath));
}

bool RegDeleteKey(const QString &keyPath, bool localMachine) {
    return RegistryStore::DeleteKey(RootOf(localMachine), keyPath);
}
