/*
 * Maps backslash-separated registry key paths onto groups of an INI file read and written through
 * QSettings. Each public operation opens its own QSettings through OpenStore, which first checks
 * that the folder and file can be used and that the bytes look like settings text, and sets a
 * damaged file aside before any write. Key paths and value names are folded to ASCII lower case,
 * and each value is stored as "group/name". A marker entry keeps a created key in existence even
 * when it holds no values. The current user's Run value is redirected to an autostart desktop
 * file, and every change ends in Commit.
 */
#include "platform/RegistryStore.h"

#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {
namespace {

// Every key that was created holds this entry, so an emptied key still exists.
const QString kKeyMarker = QStringLiteral(".");
// Already in normalized form, so it is compared with the output of NormalizeKeyPath, not with a
// raw key path.
const QString kRunKey = QStringLiteral("software/microsoft/windows/currentversion/run");
const QString kRunValue = QStringLiteral("orvanta");

// Only A–Z are lowered, so case is ignored for ASCII letters alone: "Ä" and "ä" stay distinct
// names.
QString FoldAscii(const QString &s) {
    QString out = s;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

// An empty name stands for the key's unnamed value. Group "software/x" with name "" gives
// "software/x/@default", and with name "Mode" gives "software/x/mode".
QString ValueKey(const QString &group, const QString &name) {
    const QString n = FoldAscii(name);
    return group + QLatin1Char('/') + (n.isEmpty() ? QStringLiteral("@default") : n);
}

// Only the current user's Run key is redirected; a Run value under the local machine root stays in
// the INI file.
bool IsRunEntry(RegistryRoot root, const QString &group, const QString &name) {
    return root == RegistryRoot::CurrentUser && group == kRunKey && FoldAscii(name) == kRunValue;
}

// Whether the bytes can be a settings file as this store writes it: UTF-8 text without control
// characters, each line blank, a comment, a [section] or a key=value pair. The settings parser
// takes almost anything without an error, so random bytes would otherwise be read as keys and
// written back, and later writes could go astray among them.
bool LooksLikeSettingsText(const QByteArray &bytes) {
    // The whole buffer is decoded at once, so a stateless decoder is enough, and hasError catches
    // any invalid UTF-8 sequence.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    // Splitting on '\n' and chopping a trailing '\r' accepts both LF and CRLF line ends.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        for (QChar c : line)
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                return false;
        const QStringView t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        // A section line must end with ']'. Any other line needs '=' at index 1 or later, so "a=1"
        // passes while "=1" and "abc" fail.
        if (t.startsWith(QLatin1Char('[')) ? !t.endsWith(QLatin1Char(']')) : t.indexOf(QLatin1Char('=')) < 1)
            return false;
    }
    return true;
}

bool IsDamaged(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;  // a file that cannot be read is handled as unreadable, not as damaged
    return !LooksLikeSettingsText(f.readAll());
}

// One open store: the QSettings of one operation. Empty when the store cannot be opened.
std::unique_ptr<QSettings> OpenStore(RegistryRoot root, bool forWriting) {
    // Empty when the configuration folder is unknown, which makes every operation on the current
    // user fail as "not opened".
    const QString file = RegistryStore::StoreFile(root);
    if (file.isEmpty())
        return nullptr;
    // The local machine file is never opened for writing, so every write to it ends as
    // KeyNotOpened.
    if (root == RegistryRoot::LocalMachine && forWriting)
        return nullptr;
    const QFileInfo info(file);
    if (forWriting) {
        // The folder must exist and be writable so the file can be created or replaced, and an
        // existing file must itself be writable.
        if (!QDir().mkpath(info.absolutePath()))
            return nullptr;
        if (!QFileInfo(info.absolutePath()).isWritable() || (info.exists() && !info.isWritable()))
            return nullptr;
    }
    if (info.exists() && !info.isReadable())
        return nullptr;
    // The own text check runs before QSettings is built, because QSettings reports FormatError for
    // only a few inputs.
    const bool damaged = info.exists() && IsDamaged(file);
    auto s = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (damaged || s->status() == QSettings::FormatError) {
        if (!forWriting)
            return std::make_unique<QSettings>(QString(), QSettings::IniFormat); // reads as empty
        // A damaged file is kept aside for inspection and the store starts afresh, before
        // anything is written: nothing written now can be lost among the damaged bytes.
        s.reset();
        // An older ".damaged" copy is removed first so the rename can take its place. If the
        // rename still fails, the file is deleted so the new store starts empty.
        const QString aside = file + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(file, aside))
            QFile::remove(file);
        s = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return s;
}

// The empty group is the root and always exists. allKeys is recursive, so a key with only sub-keys
// or only the marker also counts as existing.
bool GroupExists(QSettings &s, const QString &group) {
    if (group.isEmpty())
        return true;
    s.beginGroup(group);
    const bool exists = !s.allKeys().isEmpty();
    s.endGroup();
    return exists;
}

bool Commit(QSettings &s) {
    // sync writes out the pending changes; any status other than NoError counts as a failed write.
    s.sync();
    return s.status() == QSettings::NoError;
}

// Creates the key (marker entry) when it does not exist yet; false when that write failed.
bool EnsureKey(QSettings &s, const QString &group) {
    if (GroupExists(s, group))
        return true;
    // The marker holds an empty string; ReadKey skips it, so it never shows up as a value.
    s.setValue(group + QLatin1Char('/') + kKeyMarker, QString());
    return Commit(s);
}

// --- the autostart entry ---------------------------------------------------------------

QString EscapeDesktopValue(const QString &v) {
    // Only backslash, newline, carriage return and tab are escaped. For example, "a\b" becomes
    // "a\\b", and spaces stay as they are.
    QString out;
    for (QChar c : v) {
        if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r')) out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t')) out += QStringLiteral("\\t");
        else out += c;
    }
    return out;
}

// Also accepts "\s" for a space. An unknown escape yields the character itself, and a lone
// trailing backslash is kept.
QString UnescapeDesktopValue(const QString &v) {
    QString out;
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[++i];
            if (n == QLatin1Char('n')) out += QLatin1Char('\n');
            else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
            else if (n == QLatin1Char('t')) out += QLatin1Char('\t');
            else if (n == QLatin1Char('s')) out += QLatin1Char(' ');
            else out += n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Returns the first Exec line inside the [Desktop Entry] section and ignores other sections. Gives
// nullopt when the file cannot be read or has no such line.
std::optional<QString> ReadAutostartExec() {
    QFile f(RegistryStore::AutostartFile());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.startsWith(QStringLiteral("Exec=")))
            return UnescapeDesktopValue(line.mid(5));
    }
    return std::nullopt;
}

// The whole file is rewritten on each call. QSaveFile writes to a temporary file and replaces the
// target only on commit, so a failure leaves the old entry in place.
RegistryWriteResult WriteAutostart(const QString &exec) {
    const QString file = RegistryStore::AutostartFile();
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath()))
        return RegistryWriteResult::KeyNotOpened;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return RegistryWriteResult::KeyNotOpened;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Orvanta\n");
    text += QStringLiteral("Exec=") + EscapeDesktopValue(exec) + QLatin1Char('\n');
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    out.write(text.toUtf8());
    return out.commit() ? RegistryWriteResult::Written : RegistryWriteResult::WriteRefused;
}

} // namespace

QString RegistryStore::NormalizeKeyPath(const QString &keyPath) {
    // Repeated or trailing backslashes produce empty parts, which are dropped: "\\A\\\\B\\"
    // becomes "a/b".
    const QStringList parts = FoldAscii(keyPath).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString RegistryStore::StoreFile(RegistryRoot root) {
    if (root == RegistryRoot::LocalMachine)
        return QStringLiteral("/etc/xdg/Tamsorel/Orvanta/registry.ini");
    const QString folder = OrvantaConfigFolder();
    // Empty when no configuration folder is known; OpenStore then refuses every operation.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/registry.ini");
}

QString RegistryStore::AutostartFile() {
    const QString config = ConfigHome();
    return config.isEmpty() ? QString() : config + QStringLiteral("/autostart/orvanta.desktop");
}

RegistryWriteResult RegistryStore::Write(RegistryRoot root, const QString &keyPath,
                                         const QString &name, const QString &value) {
    const QString group = NormalizeKeyPath(keyPath);
    // Checked before the store is opened, so the Run value never reaches the INI file.
    if (IsRunEntry(root, group, name))
        return WriteAutostart(value);
    auto s = OpenStore(root, true);
    if (!s)
        return RegistryWriteResult::KeyNotOpened;
    // The marker is added only to a new key. It goes out in the same sync as the value, so either
    // both reach the disk or neither does.
    if (!GroupExists(*s, group))
        s->setValue(group + QLatin1Char('/') + kKeyMarker, QString());
    s->setValue(ValueKey(group, name), value);
    return Commit(*s) ? RegistryWriteResult::Written : RegistryWriteResult::WriteRefused;
}

QString RegistryStore::Read(RegistryRoot root, const QString &keyPath, const QString &name) {
    const QString group = NormalizeKeyPath(keyPath);
    if (IsRunEntry(root, group, name)) {
        // Reading the Run value creates the autostart folder, in line with reads creating what
        // they look under.
        QDir().mkpath(QFileInfo(AutostartFile()).absolutePath());
        return ReadAutostartExec().value_or(QString());
    }
    // For the current user the store is opened for writing so the key can be created. If that open
    // fails, for example on a read-only file, the read falls back to a read-only open.
    if (root == RegistryRoot::CurrentUser) {
        if (auto w = OpenStore(root, true)) {
            EnsureKey(*w, group);
            return w->value(ValueKey(group, name)).toString();
        }
    }
    auto s = OpenStore(root, false);
    return s ? s->value(ValueKey(group, name)).toString() : QString();
}

bool RegistryStore::DeleteValue(RegistryRoot root, const QString &keyPath, const QString &name) {
    const QString group = NormalizeKeyPath(keyPath);
    if (IsRunEntry(root, group, name)) {
        // Returns false when no autostart file exists, just as a missing INI value does.
        const QString file = AutostartFile();
        return !file.isEmpty() && QFile::exists(file) && QFile::remove(file);
    }
    auto s = OpenStore(root, true);
    // The key is created before the value is looked up, so deleting a missing value still leaves
    // the key behind.
    if (!s || !EnsureKey(*s, group))
        return false;
    const QString key = ValueKey(group, name);
    // Nothing is written when the value is absent.
    if (!s->contains(key))
        return false;
    s->remove(key);
    return Commit(*s);
}

bool RegistryStore::DeleteKey(RegistryRoot root, const QString &keyPath) {
    const QString group = NormalizeKeyPath(keyPath);
    if (group.isEmpty())
        return false;
    bool removedRunEntry = false;
    // Deleting the Run key or any of its ancestors also removes the autostart file. For example,
    // group "software" matches because kRunKey starts with "software/".
    if (root == RegistryRoot::CurrentUser &&
        (kRunKey == group || kRunKey.startsWith(group + QLatin1Char('/')))) {
        const QString file = AutostartFile();
        removedRunEntry = QFile::exists(file) && QFile::remove(file);
    }
    auto s = OpenStore(root, true);
    // When the store cannot be opened or the group is absent, the result still reports whether the
    // autostart file was removed.
    if (!s)
        return removedRunEntry;
    if (!GroupExists(*s, group))
        return removedRunEntry;
    // remove on a group takes all its values and sub-keys with it.
    s->remove(group);
    return Commit(*s);
}

RegistryWriteResult RegistryStore::ReplaceKey(RegistryRoot root, const QString &keyPath,
                                              const QList<QPair<QString, QString>> &values) {
    const QString group = NormalizeKeyPath(keyPath);
    if (group.isEmpty())
        return RegistryWriteResult::KeyNotOpened;
    auto s = OpenStore(root, true);
    if (!s)
        return RegistryWriteResult::KeyNotOpened;
    // The removal and the new values go out in one sync, so the file is replaced once with the
    // final content.
    s->remove(group);
    if (!values.isEmpty()) {
        s->setValue(group + QLatin1Char('/') + kKeyMarker, QString());
        for (const auto &[name, value] : values)
            s->setValue(ValueKey(group, name), value);
    }
    return Commit(*s) ? RegistryWriteResult::Written : RegistryWriteResult::WriteRefused;
}

QMap<QString, QString> RegistryStore::ReadKey(RegistryRoot root, const QString &keyPath) {
    QMap<QString, QString> values;
    auto s = OpenStore(root, false);
    if (!s)
        return values;
    s->beginGroup(NormalizeKeyPath(keyPath));
    // childKeys lists only direct values, not sub-keys. The names come back already folded,
    // because ValueKey stored them that way.
    for (const QString &name : s->childKeys())
        if (name != kKeyMarker)
            values.insert(name, s->value(name).toString());
    s->endGroup();
    return values;
}

bool RegistryStore::KeyExists(RegistryRoot root, const QString &keyPath) {
    // Opened read-only, so checking for a key never creates one or moves a damaged file aside.
    auto s = OpenStore(root, false);
    return s && GroupExists(*s, NormalizeKeyPath(keyPath));
}

} // namespace platform
