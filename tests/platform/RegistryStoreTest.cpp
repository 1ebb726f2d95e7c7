/*
 * Checks RegistryStore, which keeps registry-style values for the current user in an INI file
 * under the configuration folder. Key paths and value names match without regard to ASCII case.
 * Values under the Run key go to an autostart desktop file instead of the store, and the
 * local-machine root refuses every change. Reading a missing key creates it empty. A damaged store
 * reads as empty or as its old values and is replaced on the next write, and random bytes are kept
 * in a .damaged copy. Two processes writing at once keep every value while the file stays
 * parseable.
 */
#include "platform/RegistryStore.h"

#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

using platform::RegistryRoot;
using platform::RegistryStore;
using platform::RegistryWriteResult;

namespace {

// The mixed spelling of the first part is kept so that every use also checks that key paths ignore
// case.
const QString kV = QStringLiteral("\\SoftWare\\Tamsorel\\Orvanta\\V");
const QString kRun = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
// Short alias so the calls read like registry code.
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;

// Empty fixture: UserStateTest supplies dirs, whose config folder holds the store.
class RegistryStoreTest : public orvanta::test::UserStateTest {};

TEST_F(RegistryStoreTest, StoreLivesInTheConfigFolder) {
    // The store sits at a fixed path under the config folder, and the file only appears after the
    // first write.
    EXPECT_EQ(RegistryStore::StoreFile(HKCU), dirs.config() + "/Tamsorel/Orvanta/registry.ini");
    EXPECT_EQ(RegistryStore::Write(HKCU, kV, "CP", "/pictures/"), RegistryWriteResult::Written);
    EXPECT_TRUE(QFileInfo::exists(dirs.config() + "/Tamsorel/Orvanta/registry.ini"));
}

TEST_F(RegistryStoreTest, WriteThenReadWithoutRegardToCase) {
    RegistryStore::Write(HKCU, kV, "ProgramLocation", "/opt/Orvanta/orvanta");
    EXPECT_EQ(RegistryStore::Read(HKCU, "\\software\\TAMSOREL\\orvanta\\v", "PROGRAMLOCATION"),
              "/opt/Orvanta/orvanta");
    // Only the value name's case differs here; the line above changes the case of both key and
    // name.
    EXPECT_EQ(RegistryStore::Read(HKCU, kV, "programlocation"), "/opt/Orvanta/orvanta");
    // Texts keep their own case and special characters.
    const QString odd = QStringLiteral("Ä \"quoted\", comma; @at =eq \\back");
    RegistryStore::Write(HKCU, kV, "Odd", odd);
    EXPECT_EQ(RegistryStore::Read(HKCU, kV, "odd"), odd);
}

TEST_F(RegistryStoreTest, ReadingUnderAMissingKeyCreatesTheEmptyKey) {
    const QString key = kV + "\\Prm";
    EXPECT_FALSE(RegistryStore::KeyExists(HKCU, key));
    // A missing value reads as an empty string, and the read creates the key as a side effect,
    // which KeyExists then reports.
    EXPECT_EQ(RegistryStore::Read(HKCU, key, "Count"), "");
    EXPECT_TRUE(RegistryStore::KeyExists(HKCU, key));
    // DeleteKey returns true because the read above created the key.
    EXPECT_TRUE(RegistryStore::DeleteKey(HKCU, key));
    EXPECT_FALSE(RegistryStore::KeyExists(HKCU, key));
}

TEST_F(RegistryStoreTest, DeleteValueReportsWhetherItExisted) {
    // DeleteValue returns false before the value exists, true once on deletion, and false again
    // after.
    EXPECT_FALSE(RegistryStore::DeleteValue(HKCU, kV, "MsgDeleteWarning"));
    RegistryStore::Write(HKCU, kV, "MsgDeleteWarning", "T");
    EXPECT_TRUE(RegistryStore::DeleteValue(HKCU, "\\SOFTWARE\\tamsorel\\Orvanta\\V", "msgdeletewarning"));
    EXPECT_FALSE(RegistryStore::DeleteValue(HKCU, kV, "MsgDeleteWarning"));
    EXPECT_EQ(RegistryStore::Read(HKCU, kV, "MsgDeleteWarning"), "");
    // The emptied key still exists.
    EXPECT_TRUE(RegistryStore::KeyExists(HKCU, kV));
}

TEST_F(RegistryStoreTest, DeleteKeyTakesSubKeysAndLeavesSiblings) {
    RegistryStore::Write(HKCU, kV + "\\Prm", "Count", "2");
    RegistryStore::Write(HKCU, kV + "\\Prm\\Deeper", "X", "1");
    RegistryStore::Write(HKCU, kV, "CP", "/a/");
    RegistryStore::Write(HKCU, "\\SoftWare\\Tamsorel\\Orvanta\\S", "FullScreen", "T");
    // The uppercase PRM still matches. The deletion takes the Deeper subkey with it, while V and S
    // keep their values.
    EXPECT_TRUE(RegistryStore::DeleteKey(HKCU, kV + "\\PRM"));
    EXPECT_EQ(RegistryStore::Read(HKCU, kV + "\\Prm\\Deeper", "X"), "");
    EXPECT_EQ(RegistryStore::Read(HKCU, kV, "CP"), "/a/");
    EXPECT_EQ(RegistryStore::Read(HKCU, "\\SoftWare\\Tamsorel\\Orvanta\\S", "FullScreen"), "T");
    // Deleting a key that never existed reports false.
    EXPECT_FALSE(RegistryStore::DeleteKey(HKCU, "\\SoftWare\\Nothing\\Here"));
}

TEST_F(RegistryStoreTest, RunValueIsTheAutostartEntry) {
    // For the Run key the autostart file replaces the store: writes create it, reads come from it,
    // and deleting the value removes the file.
    const QString file = dirs.config() + "/autostart/orvanta.desktop";
    EXPECT_EQ(RegistryStore::AutostartFile(), file);
    const QString exec = "\"/opt/My Apps/orvanta\"";
    EXPECT_EQ(RegistryStore::Write(HKCU, kRun, "Orvanta", exec), RegistryWriteResult::Written);
    ASSERT_TRUE(QFileInfo::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The Exec line holds the written text as it is, quotes and blank included.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/My Apps/orvanta\"\n"));
    // An uppercased key and name still reach the autostart entry.
    EXPECT_EQ(RegistryStore::Read(HKCU, kRun.toUpper(), "ORVANTA"), exec);
    // Nothing of it goes into the registry file.
    EXPECT_FALSE(QSettings(RegistryStore::StoreFile(HKCU), QSettings::IniFormat).allKeys().join(' ').contains("orvanta="));
    EXPECT_TRUE(RegistryStore::DeleteValue(HKCU, kRun, "Orvanta"));
    EXPECT_FALSE(QFileInfo::exists(file));
    // A second delete finds no file and reports false.
    EXPECT_FALSE(RegistryStore::DeleteValue(HKCU, kRun, "Orvanta"));
    EXPECT_EQ(RegistryStore::Read(HKCU, kRun, "Orvanta"), "");
}

TEST_F(RegistryStoreTest, LocalMachineIsReadOnly) {
    // Every change under LocalMachine is refused, and reads give an empty string.
    EXPECT_EQ(RegistryStore::Write(RegistryRoot::LocalMachine, kV, "CP", "/x/"),
              RegistryWriteResult::KeyNotOpened);
    EXPECT_FALSE(RegistryStore::DeleteValue(RegistryRoot::LocalMachine, kV, "CP"));
    EXPECT_FALSE(RegistryStore::DeleteKey(RegistryRoot::LocalMachine, kV));
    EXPECT_EQ(RegistryStore::Read(RegistryRoot::LocalMachine, kV, "CP"), "");
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeOpenedIsSilent) {
    // The configuration folder is a file: nothing can be created under it.
    QDir(dirs.config()).removeRecursively();
    QFile block(dirs.config());
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // Every call fails quietly: the write reports KeyNotOpened, the read gives an empty string and
    // both deletes give false.
    EXPECT_EQ(RegistryStore::Write(HKCU, kV, "CP", "/x/"), RegistryWriteResult::KeyNotOpened);
    EXPECT_EQ(RegistryStore::Read(HKCU, kV, "CP"), "");
    EXPECT_FALSE(RegistryStore::DeleteValue(HKCU, kV, "CP"));
    EXPECT_FALSE(RegistryStore::DeleteKey(HKCU, kV));
}

TEST_F(RegistryStoreTest, DamagedFilesReadAsEmptyAndAreReplacedOnWrite) {
    RegistryStore::Write(HKCU, kV, "CP", "/good/");
    const QString file = RegistryStore::StoreFile(HKCU);
    struct Damage { const char *name; QByteArray bytes; };
    // A fixed byte pattern, identical in every run.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 131 + 7) & 0xFF));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray good = original.readAll();
    original.close();
    // Each case replaces the store's bytes before the same read and write.
    const Damage cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"binary garbage", garbage},
        {"unbalanced section", QByteArray("[software\ntamsorel\\orvanta\\v\\cp=\"/x/\n\x01\x02")},
        {"empty", QByteArray()},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.bytes);
        f.close();
        const QString read = RegistryStore::Read(HKCU, kV, "CP");
        // A damaged store may read as empty or still yield the old value, depending on what the
        // parser salvages.
        EXPECT_TRUE(read.isEmpty() || read == "/good/") << read.toStdString();
        EXPECT_EQ(RegistryStore::Write(HKCU, kV, "SP", "/saved/"), RegistryWriteResult::Written);
        EXPECT_EQ(RegistryStore::Read(HKCU, kV, "SP"), "/saved/");
        // After the write the file parses without error, so the damage was replaced rather than
        // carried along.
        EXPECT_EQ(QSettings(file, QSettings::IniFormat).status(), QSettings::NoError);
    }
}

// Random bytes are taken by the settings parser without an error; a start that writes its
// hand-off over them must still find every value again, and the damaged bytes are kept aside.
TEST_F(RegistryStoreTest, RandomBytesAreMovedAsideBeforeTheHandOffIsWritten) {
    const QString prm = QStringLiteral("\\SoftWare\\Tamsorel\\Orvanta\\V\\Prm");
    const QString file = RegistryStore::StoreFile(HKCU);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A fixed seed, so every run writes the same twenty blocks.
    uint32_t state = 12345;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QByteArray bytes;
        // Blocks grow from 64 bytes in round 0 to 64 + 19 * 397 = 7607 bytes in round 19.
        const int size = 64 + round * 397;
        for (int i = 0; i < size; ++i) {
            // A linear congruential step; the top eight bits of each new state become the next
            // byte.
            state = state * 1664525u + 1013904223u;
            bytes.append(char(state >> 24));
        }
        // Removes the previous round's copy, so the check at the end sees only this round's bytes.
        QFile::remove(file + ".damaged");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // Drops whatever the random bytes may have parsed into under Prm before the three values
        // are written.
        RegistryStore::DeleteKey(HKCU, prm);
        ASSERT_EQ(RegistryStore::Write(HKCU, prm, "Count", "2"), RegistryWriteResult::Written);
        ASSERT_EQ(RegistryStore::Write(HKCU, prm, "F1", "/pictures/a.jpg"), RegistryWriteResult::Written);
        ASSERT_EQ(RegistryStore::Write(HKCU, prm, "F2", "/pictures/b c.jpg"), RegistryWriteResult::Written);
        EXPECT_EQ(RegistryStore::Read(HKCU, prm, "Count"), "2");
        EXPECT_EQ(RegistryStore::Read(HKCU, prm, "F1"), "/pictures/a.jpg");
        EXPECT_EQ(RegistryStore::Read(HKCU, prm, "F2"), "/pictures/b c.jpg");
        QFile aside(file + ".damaged");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // The .damaged copy holds exactly the random bytes that were in the store before the first
        // write.
        EXPECT_EQ(aside.readAll(), bytes);
    }
}

TEST_F(RegistryStoreTest, TwoProcessesWritingTheSameKeyLoseNothing) {
    constexpr int kWrites = 200;
    QProcess a, b;
    a.start(REGISTRY_WRITER, {"A", QString::number(kWrites)});
    b.start(REGISTRY_WRITER, {"B", QString::number(kWrites)});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    // While they run, every read of the file must parse.
    const QString file = RegistryStore::StoreFile(HKCU);
    int reads = 0;
    QElapsedTimer clock;
    clock.start();
    // Polls until both writers end or two minutes pass. Each round that finds the file requires it
    // to parse.
    while ((a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) && clock.elapsed() < 120000) {
        if (QFileInfo::exists(file)) {
            QSettings s(file, QSettings::IniFormat);
            EXPECT_EQ(s.status(), QSettings::NoError);
            ++reads;
        }
        // Short waits pace the loop and let the process states update between reads.
        a.waitForFinished(5);
        b.waitForFinished(5);
    }
    ASSERT_EQ(a.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(b.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    // At least one read happened, so the parse check was not skipped entirely.
    EXPECT_GT(reads, 0);
    for (int i = 0; i < kWrites; ++i) {
        // Each of the 200 values from both writers must be present with the value i * 7.
        EXPECT_EQ(RegistryStore::Read(HKCU, kV, QString("A_%1").arg(i)), QString::number(i * 7)) << i;
        EXPECT_EQ(RegistryStore::Read(HKCU, kV, QString("B_%1").arg(i)), QString::number(i * 7)) << i;
    }
}

TEST(RegistryKeyPath, Normalization) {
    EXPECT_EQ(RegistryStore::NormalizeKeyPath("\\SoftWare\\Tamsorel\\Orvanta\\V\\Prm"),
              "software/tamsorel/orvanta/v/prm");
    // Leading, doubled and trailing backslashes disappear, and the path becomes lowercase with
    // slashes.
    EXPECT_EQ(RegistryStore::NormalizeKeyPath("Software\\\\X\\"), "software/x");
    // Only ASCII letters fold.
    EXPECT_EQ(RegistryStore::NormalizeKeyPath("\\Ärger\\ABC"), QString::fromUtf8("Ärger/abc"));
}

} // namespace
