/*
 * Tests how options move between the option table, a dialog's controls, the global SettingsList of
 * "key=value" lines, the global gVars fields and a stored file. FakeDialog implements
 * OptionControls with one control per table entry, set to its default. SaveOptionsToList turns
 * controls into lines, LoadOptionsFromList turns lines into controls, and ApplySettingsList turns
 * lines into gVars. LoadStoredSettingsList reads the file back, and FindOptionValue looks up a
 * single line. Since gVars and SettingsList are shared by every test, the fixture resets both
 * around each test.
 */
#include "settings/Options.h"

#include "platform/RegistryStore.h"
#include "settings/gRegistry.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <vector>

namespace {

// A stand-in for the options dialog: one control per option, in dialog order, at its default.
class FakeDialog : public OptionControls {
public:
    // State of one control; its kind decides which member the accessors use: checked for check
    // boxes, number for track bars, spin edits and colour swatches, text for every other kind.
    // minValue and maxValue matter only for a track bar's clamping.
    struct Control {
        QString name;
        OptionControlKind kind;
        QString text;
        int number = 0;
        bool checked = false;
        int minValue = 0, maxValue = 0;
    };
    // Controls follow OptionTable's order, so index i is the i-th option. A default text checks a
    // box only if it is exactly "true", and numeric kinds use QString::toInt.
    FakeDialog() {
        for (const OptionInfo &o : OptionTable()) {
            Control c{QString::fromLatin1(o.key), o.kind, {}, 0, false, o.minValue, o.maxValue};
            const QString d = QString::fromLatin1(o.defaultText);
            switch (o.kind) {
            case OptionControlKind::CheckBox: c.checked = d == "true"; break;
            case OptionControlKind::TrackBar:
            case OptionControlKind::SpinEdit:
            case OptionControlKind::ColorSwatch: c.number = d.toInt(); break;
            default: c.text = d; break;
            }
            controls.push_back(c);
        }
    }
    // Linear, case-sensitive lookup by name. An unknown name throws std::out_of_range, so a
    // mistyped key fails the test instead of touching some other control.
    Control &operator[](const QString &name) {
        for (Control &c : controls)
            if (c.name == name)
                return c;
        throw std::out_of_range(name.toStdString());
    }
    int OptionControlCount() const override { return int(controls.size()); }
    OptionControlKind ControlKind(int i) const override { return controls[i].kind; }
    QString ControlName(int i) const override { return controls[i].name; }
    QString ControlText(int i) const override { return controls[i].text; }
    void SetControlText(int i, const QString &t) override { controls[i].text = t; }
    int ControlInt(int i) const override { return controls[i].number; }
    // Only track bars clamp; spin edits keep any value. For example, trkKeyZoomSpeed loaded as 95
    // reads back as 90 in LoadOptionsFromListSetsControlsByKind.
    void SetControlInt(int i, int v) override {
        // A track bar shows a value outside its range at the nearest end, as a real one does.
        Control &c = controls[i];
        if (c.kind == OptionControlKind::TrackBar)
            v = std::clamp(v, c.minValue, c.maxValue);
        c.number = v;
    }
    bool ControlChecked(int i) const override { return controls[i].checked; }
    void SetControlChecked(int i, bool v) override { controls[i].checked = v; }

    // Public so tests can set a control's state directly, bypassing SetControlInt's clamping.
    std::vector<Control> controls;
};

// Resetting in TearDown as well as SetUp keeps a test's values in these globals from reaching
// tests that run later, including those of other fixtures.
class OptionsTest : public orvanta::test::UserStateTest {
protected:
    void SetUp() override {
        gVars = TVars();
        SettingsList.clear();
    }
    void TearDown() override {
        gVars = TVars();
        SettingsList.clear();
    }
};

// The original options come first, in dialog order; options added later follow them.
constexpr size_t kOriginalOptions = 39;
// The expected list size in several tests is kOriginalOptions + kAddedOptions, so a new option in
// the table means raising this count.
constexpr size_t kAddedOptions = 2;  // chkAutoRotate, spnMapCacheSize

TEST_F(OptionsTest, TableCoversEveryOptionInDialogOrder) {
    const auto table = OptionTable();
    ASSERT_EQ(table.size(), kOriginalOptions + kAddedOptions);
    EXPECT_STREQ(table.front().key, "chkMultiSessions");
    EXPECT_STREQ(table[7].key, "edtRunAtStartUpFolder");
    EXPECT_STREQ(table[kOriginalOptions - 1].key, "trkDistanceToObject");
    // Added after the original options: on the Picture Quality page, checked by default.
    const OptionInfo &rotate = table[kOriginalOptions];
    EXPECT_STREQ(rotate.key, "chkAutoRotate");
    EXPECT_EQ(rotate.page, 2);
    EXPECT_EQ(rotate.kind, OptionControlKind::CheckBox);
    EXPECT_STREQ(rotate.defaultText, "true");
    EXPECT_STREQ(rotate.caption, "Rotate pictures as the camera held them");
    // The size of the map cache: on the Other page, in MB, 0 for none; it reloads no picture.
    const OptionInfo &cache = table[kOriginalOptions + 1];
    EXPECT_STREQ(cache.key, "spnMapCacheSize");
    EXPECT_EQ(cache.page, 5);
    EXPECT_EQ(cache.kind, OptionControlKind::SpinEdit);
    EXPECT_STREQ(cache.defaultText, "1024");
    EXPECT_EQ(cache.minValue, 0);
    EXPECT_EQ(cache.maxValue, 100000);
    EXPECT_STREQ(cache.caption, "Keep prepared pictures on disk (MB):");
    EXPECT_FALSE(cache.reloadsPictures);
    // Counts options whose field is std::monostate, meaning no gVars field stands behind them; the
    // bool from holds_alternative adds as 0 or 1.
    int listOnly = 0;
    for (const OptionInfo &o : table)
        listOnly += std::holds_alternative<std::monostate>(o.field);
    EXPECT_EQ(listOnly, 4);  // chkRecursiveBrowse, chkRunAtStartUp, chkLoadPicturesOnRun, edtRunAtStartUpFolder
}

TEST_F(OptionsTest, DefaultsListHoldsTheDefaultLines) {
    FakeDialog dialog;
    // One line per control in table order, so index kOriginalOptions is the chkAutoRotate line and
    // the last line is spnMapCacheSize.
    SaveOptionsToList(dialog);
    ASSERT_EQ(SettingsList.size(), int(kOriginalOptions + kAddedOptions));
    EXPECT_EQ(SettingsList[int(kOriginalOptions)], "chkAutoRotate=true");
    EXPECT_EQ(SettingsList.last(), "spnMapCacheSize=1024");
    for (const char *line : {"chkShowPictureSize=true", "trkPicturesBrightness=60", "cmbDefaultFilter=Lanczos",
                             "spnSlideChangeTime=3", "shpBackgroundColor=15112563", "edtRunAtStartUpFolder=",
                             "cmbPicturesMipMapMin=Linear", "cmbMapSize=512", "shpTextColor=16777215"})
        EXPECT_TRUE(SettingsList.contains(QString::fromLatin1(line))) << line;
    // Applying the defaults list changes no field.
    gVars.trkKeyMoveSpeed = 77;
    // trkKeyMoveSpeed was set to 77 first, so reading 50 afterwards shows the defaults list is
    // written over current fields.
    ApplySettingsList();
    EXPECT_EQ(gVars.trkKeyMoveSpeed, 50);
    EXPECT_EQ(gVars.cmbDefaultFilter, sfiLanczos);
    EXPECT_EQ(gVars.shpBackgroundColor, 15112563);
    EXPECT_TRUE(gVars.chkAutoRotate);
    EXPECT_EQ(gVars.spnMapCacheSize, 1024);
    // Changed, they are stored and applied like every other option.
    SettingsList[int(kOriginalOptions)] = "chkAutoRotate=false";
    SettingsList.last() = "spnMapCacheSize=0";
    ApplySettingsList();
    EXPECT_FALSE(gVars.chkAutoRotate);
    EXPECT_EQ(gVars.spnMapCacheSize, 0);
}

// With no lines, neither ApplySettingsList nor LoadOptionsFromList touches anything: the field
// stays 9 and the control stays 7.
TEST_F(OptionsTest, EmptyListChangesNothing) {
    gVars.spnPicturesColumns = 9;
    ApplySettingsList();
    EXPECT_EQ(gVars.spnPicturesColumns, 9);
    FakeDialog dialog;
    dialog["spnPicturesColumns"].number = 7;
    LoadOptionsFromList(dialog);
    EXPECT_EQ(dialog["spnPicturesColumns"].number, 7);
}

// The expected values show that only lowercase "true" counts as true ("True" and "yes" read as
// false). Decimal numbers are taken without range checks ("-3", "95"), while text that is not a
// whole int gives the listed values. Combo values and keys match without regard to case.
TEST_F(OptionsTest, ApplySettingsListConversions) {
    struct Case { const char *line; std::function<bool()> holds; };
    const Case cases[] = {
        {"chkShowPictureSize=True", [] { return gVars.chkShowPictureSize == false; }},
        {"chkShowPictureFullPath=true", [] { return gVars.chkShowPictureFullPath == true; }},
        {"chkDeleteToRecycleBin=yes", [] { return gVars.chkDeleteToRecycleBin == false; }},
        {"chkJustClickToInqudre=", [] { return gVars.chkJustClickToInqudre == true; }},  // empty: unchanged
        {"trkKeyMoveSpeed=fast", [] { return gVars.trkKeyMoveSpeed == 50; }},
        {"trkKeyZoomSpeed=95", [] { return gVars.trkKeyZoomSpeed == 95; }},
        {"spnMaxPicturesAtOnce=12.5", [] { return gVars.spnMaxPicturesAtOnce == 100; }},
        {"spnPicturesColumns=-3", [] { return gVars.spnPicturesColumns == -3; }},
        {"trkWheelZoomSpeed=99999999999", [] { return gVars.trkWheelZoomSpeed == 50; }},
        {"cmbMapSize=2048", [] { return gVars.cmbMapSize == 2048; }},
        {"cmbDefaultFilter=lanczos", [] { return gVars.cmbDefaultFilter == sfiLanczos; }},
        {"cmbDefaultFilter=Mitchell", [] { return gVars.cmbDefaultFilter == sfiMitchell; }},
        {"cmbPicturesMipMapMin=Linear mipmap nearest", [] { return gVars.cmbPicturesMipMapMin == mmiLinearMipmapNearest; }},
        {"cmbPicturesMipMapMag=Nearest", [] { return gVars.cmbPicturesMipMapMag == mgiNearest; }},
        {"shpTextColor=-16777216", [] { return gVars.shpTextColor == -16777216; }},
        {"SHPBACKGROUNDCOLOR=255", [] { return gVars.shpBackgroundColor == 255; }},  // keys without case
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh TVars for each case, so a check sees the effect of its own line only.
        gVars = TVars();
        SettingsList = {QString::fromLatin1(c.line)};
        ApplySettingsList();
        EXPECT_TRUE(c.holds());
    }
}

// The unparseable first line does not stop the others, and for the repeated key the first line's
// 20 wins over the later 30.
TEST_F(OptionsTest, BadValueDoesNotStopLaterLinesAndFirstLineWins) {
    SettingsList = {"trkKeyMoveSpeed=fast", "trkKeyZoomSpeed=20", "trkKeyZoomSpeed=30", "spnSlideChangeTime=12"};
    ApplySettingsList();
    EXPECT_EQ(gVars.trkKeyMoveSpeed, 50);
    EXPECT_EQ(gVars.trkKeyZoomSpeed, 20);
    EXPECT_EQ(gVars.spnSlideChangeTime, 12);
}

// The value is everything after the first "=", so "/p=q/" keeps its inner sign. "E" comes back for
// a missing or unusable key. Unlike ApplySettingsList, keys here compare case-sensitively. An
// empty value returns "", which differs from "E".
TEST_F(OptionsTest, FindOptionValueRules) {
    SettingsList = {"a=short key", "x==y", "edtRunAtStartUpFolder=/p=q/", "Key=upper", "key=lower", "noequals"};
    EXPECT_EQ(FindOptionValue("edtRunAtStartUpFolder"), "/p=q/");
    EXPECT_EQ(FindOptionValue("a"), "E");  // the "=" must stand at the third character or later
    EXPECT_EQ(FindOptionValue("key"), "lower");  // case-sensitive
    EXPECT_EQ(FindOptionValue("Key"), "upper");
    EXPECT_EQ(FindOptionValue("missing"), "E");
    SettingsList = {"chkMultiSessions="};
    EXPECT_EQ(FindOptionValue("chkMultiSessions"), "");
}

TEST_F(OptionsTest, LoadOptionsFromListSetsControlsByKind) {
    // "word" is not a number, so trkKeyMoveSpeed keeps 50. "lanczos" is copied into the combo's
    // text as written, and the "E" value leaves the edit's text alone.
    SettingsList = {"chkShowPictureSize=True", "cmbDefaultFilter=lanczos", "trkKeyMoveSpeed=word",
                    "trkKeyZoomSpeed=95", "spnSlideChangeTime=12", "edtRunAtStartUpFolder=E",
                    "shpTextColor=255", "chkShowExit=false"};
    FakeDialog dialog;
    dialog["edtRunAtStartUpFolder"].text = "/kept/";
    LoadOptionsFromList(dialog);
    EXPECT_FALSE(dialog["chkShowPictureSize"].checked);
    EXPECT_EQ(dialog["cmbDefaultFilter"].text, "lanczos");
    EXPECT_EQ(dialog["trkKeyMoveSpeed"].number, 50);
    EXPECT_EQ(dialog["trkKeyZoomSpeed"].number, 90);  // the track bar shows the nearest end
    EXPECT_EQ(dialog["spnSlideChangeTime"].number, 12);
    EXPECT_EQ(dialog["edtRunAtStartUpFolder"].text, "/kept/");  // "E" means no stored value
    EXPECT_EQ(dialog["shpTextColor"].number, 255);
    EXPECT_FALSE(dialog["chkShowExit"].checked);
    // The field keeps 95 while the dialog stores 90 the next time the list is rebuilt.
    ApplySettingsList();
    EXPECT_EQ(gVars.trkKeyZoomSpeed, 95);
    SaveOptionsToList(dialog);
    EXPECT_EQ(FindOptionValue("trkKeyZoomSpeed"), "90");
    EXPECT_EQ(FindOptionValue("spnSlideChangeTime"), "12");
    EXPECT_EQ(FindOptionValue("shpTextColor"), "255");
}

// Checking chkRunAtStartUp writes the quoted executable path as the "Orvanta" value under
// kRegKeyRun and creates the autostart file; unchecking removes both.
TEST_F(OptionsTest, SaveOptionsToListWritesOrDeletesTheLogonEntry) {
    FakeDialog dialog;
    dialog["chkRunAtStartUp"].checked = true;
    SaveOptionsToList(dialog);
    const QString exec = RegReadString(kRegKeyRun, "Orvanta");
    ASSERT_TRUE(exec.startsWith('"') && exec.endsWith('"')) << exec.toStdString();
    // mid strips the surrounding quotes, so the path in between must name an executable file.
    EXPECT_TRUE(QFileInfo(exec.mid(1, exec.size() - 2)).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(platform::RegistryStore::AutostartFile()));
    dialog["chkRunAtStartUp"].checked = false;
    SaveOptionsToList(dialog);
    EXPECT_EQ(RegReadString(kRegKeyRun, "Orvanta"), "");
    EXPECT_FALSE(QFileInfo::exists(platform::RegistryStore::AutostartFile()));
    SaveOptionsToList(dialog);  // silent when there is nothing to delete
    // After three saves the list still has one line per option, so each save replaces SettingsList
    // rather than appending to it.
    EXPECT_EQ(SettingsList.size(), int(kOriginalOptions + kAddedOptions));
}

TEST_F(OptionsTest, ListPersistsAcrossRuns) {
    FakeDialog dialog;
    dialog["spnSlideChangeTime"].number = 12;
    dialog["cmbDefaultFilter"].text = "Mitchell";
    dialog["edtRunAtStartUpFolder"].text = QString::fromUtf8("/home/ü/Bilder=neu/");
    SaveOptionsToList(dialog);
    // Saving also writes options.txt under the config directory. After the globals are cleared,
    // LoadStoredSettingsList reads it back, and non-ASCII text and "=" inside a value round-trip
    // unchanged.
    ASSERT_TRUE(QFileInfo::exists(dirs.config() + "/Tamsorel/Orvanta/options.txt"));
    // The next run.
    SettingsList.clear();
    gVars = TVars();
    LoadStoredSettingsList();
    ApplySettingsList();
    EXPECT_EQ(SettingsList.size(), int(kOriginalOptions + kAddedOptions));
    EXPECT_EQ(gVars.spnSlideChangeTime, 12);
    EXPECT_EQ(gVars.cmbDefaultFilter, sfiMitchell);
    EXPECT_EQ(FindOptionValue("edtRunAtStartUpFolder"), QString::fromUtf8("/home/ü/Bilder=neu/"));
}

TEST_F(OptionsTest, DamagedStoredListIsHarmless) {
    QDir().mkpath(dirs.config() + "/Tamsorel/Orvanta");
    QFile f(StoredSettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file mixes a CRLF line end, invalid bytes with an embedded NUL, a non-numeric value, a
    // bare "=", a blank line and a last line with no newline. The first line still sets 30, so the
    // "\r" does not spoil the number; the bad spnPictureTile value leaves 5; and the unterminated
    // last line is still applied.
    static const char damaged[] = "trkKeyMoveSpeed=30\r\n\xff\xfe\x00garbage\nspnPictureTile=x\n=\n\nchkShowExit=false";
    // sizeof damaged - 1 drops only the closing NUL, and the explicit length keeps the embedded
    // \x00 that a C-string write would stop at.
    f.write(damaged, sizeof damaged - 1);
    f.close();
    LoadStoredSettingsList();
    ApplySettingsList();
    EXPECT_EQ(gVars.trkKeyMoveSpeed, 30);
    EXPECT_EQ(gVars.spnPictureTile, 5);
    EXPECT_FALSE(gVars.chkShowExit);
    // No stored list at all.
    QFile::remove(StoredSettingsFile());
    LoadStoredSettingsList();
    EXPECT_TRUE(SettingsList.isEmpty());
}

// Accepted: one optional sign followed by decimal digits within 32-bit int range. Spaces, decimal
// points, hex, doubled signs, empty text and 2147483648 are rejected.
TEST(ParseDecimalInt, Cases) {
    int v = 0;
    struct C { const char *text; bool ok; int value; };
    for (const C &c : {C{"12", true, 12}, C{"-7", true, -7}, C{"+5", true, 5}, C{"", false, 0},
                       C{" 1", false, 0}, C{"1 ", false, 0}, C{"1.0", false, 0}, C{"0x10", false, 0},
                       C{"+-1", false, 0}, C{"2147483647", true, 2147483647}, C{"2147483648", false, 0}}) {
        // v is reset to -99 before each case, so a success check only passes if the parser
        // actually wrote the value.
        v = -99;
        EXPECT_EQ(ParseDecimalInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

} // namespace
