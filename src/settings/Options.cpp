/*
 * Keeps every option as a "key=value" line in the global SettingsList and moves values between
 * that list, the typed gVars fields, the options dialog and a file. kOptions ties each key to its
 * dialog page, control kind, optional gVars member pointer, default text, drop-down items and
 * range. LoadStoredSettingsList fills the list from disk, ApplySettingsList copies it into gVars,
 * LoadOptionsFromList shows it in the dialog, and SaveOptionsToList rebuilds it from the dialog
 * and stores it. Every lookup by key scans the list from the start, so the first matching line
 * wins.
 */
#include "settings/Options.h"

#include "platform/RegistryStore.h"
#include "platform/UserFolders.h"
#include "settings/gRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <charconv>
#include <exception>

// Shared by every function here; only LoadStoredSettingsList and SaveOptionsToList replace its
// contents, and the rest only read it.
QStringList SettingsList;

namespace {

using K = OptionControlKind;

// These are the drop-down texts for cmbMapSize. Its field is int32_t, so ApplySettingsList parses
// the chosen text as a number ("1024" gives 1024) rather than storing its index.
constexpr std::array<const char *, 4> kMapSizes{"256", "512", "1024", "2048"};
// Item order is value order: ApplySettingsList stores the index of the matching text, so "Lanczos"
// becomes 5, the value of sfiLanczos.
constexpr std::array<const char *, 7> kFilters{"Nearest", "Draft",  "Linear",  "Cosine",
                                               "Spline",  "Lanczos", "Mitchell"};
constexpr std::array<const char *, 6> kMinFilters{"Nearest", "Linear", "Nearest mipmap nearest",
                                                  "Linear mipmap nearest", "Nearest mipmap linear",
                                                  "Linear mipmap linear"};
constexpr std::array<const char *, 2> kMagFilters{"Nearest", "Linear"};
// The empty item list used by every row that is not a drop-down.
constexpr std::span<const char *const> kNoItems{};

// The three uint8_t fields take an index into their items, the int32_t fields take a decimal
// number, and the bool fields take true or false. A monostate field, written {}, keeps the option
// in SettingsList only, where it is read through FindOptionValue. Range and step are zero where
// the control kind has none.
const OptionInfo kOptions[] = {
    // General
    {"chkMultiSessions", 0, K::CheckBox, &TVars::chkMultiSessions, "false", kNoItems, 0, 0, 0, "Open picture in a separate process"},
    {"chkRecursiveBrowse", 0, K::CheckBox, {}, "false", kNoItems, 0, 0, 0, "Include pictures in subfolders when I browse, view or drop folders"},
    {"chkDeleteToRecycleBin", 0, K::CheckBox, &TVars::chkDeleteToRecycleBin, "true", kNoItems, 0, 0, 0, "Send picture to Recycle Bin when I delete it"},
    {"spnMaxPicturesAtOnce", 0, K::SpinEdit, &TVars::spnMaxPicturesAtOnce, "100", kNoItems, 0, 999999, 10, "Maximum pictures to view at once:"},
    {"spnPicturesColumns", 0, K::SpinEdit, &TVars::spnPicturesColumns, "5", kNoItems, 0, 999999, 1, "Repartite pictures in columns:"},
    {"chkRunAtStartUp", 0, K::CheckBox, {}, "false", kNoItems, 0, 0, 0, "Automatically run the Orvanta when I log on to Windows"},
    {"chkLoadPicturesOnRun", 0, K::CheckBox, {}, "false", kNoItems, 0, 0, 0, "Load pictures on run from this folder:"},
    {"edtRunAtStartUpFolder", 0, K::TextField, {}, "", kNoItems, 0, 0, 0, ""},
    // Keys & Mouse
    {"chkJustClickToInqudre", 1, K::CheckBox, &TVars::chkJustClickToInqudre, "true", kNoItems, 0, 0, 0, "Zoom when I click on a non-selected picture"},
    {"trkMouseMoveSpeedH", 1, K::TrackBar, &TVars::trkMouseMoveSpeedH, "50", kNoItems, 10, 90, 5, "Mouse horizontal moving speed:"},
    {"trkMouseMoveSpeedV", 1, K::TrackBar, &TVars::trkMouseMoveSpeedV, "50", kNoItems, 10, 90, 5, "Mouse vertical moving speed:"},
    {"trkWheelZoomSpeed", 1, K::TrackBar, &TVars::trkWheelZoomSpeed, "50", kNoItems, 10, 90, 5, "Wheel zoom moving speed:"},
    {"chkInvertUpDownKeys", 1, K::CheckBox, &TVars::chkInvertUpDownKeys, "false", kNoItems, 0, 0, 0, "Invert up/down direction keys"},
    {"chkInvertLeftRightKeys", 1, K::CheckBox, &TVars::chkInvertLeftRightKeys, "false", kNoItems, 0, 0, 0, "Invert left/right direction keys"},
    {"trkKeyMoveSpeed", 1, K::TrackBar, &TVars::trkKeyMoveSpeed, "50", kNoItems, 10, 90, 5, "Direction keys moving speed:"},
    {"trkKeyZoomSpeed", 1, K::TrackBar, &TVars::trkKeyZoomSpeed, "50", kNoItems, 10, 90, 5, "Keys [+ -] zoom speed:"},
    // Picture Quality
    {"cmbMapSize", 2, K::DropDownList, &TVars::cmbMapSize, "512", kMapSizes, 0, 0, 0, "Fixed map size:", true},
    {"chkUseBestMapSize", 2, K::CheckBox, &TVars::chkUseBestMapSize, "false", kNoItems, 0, 0, 0, "Auto managed map size", true},
    {"cmbDefaultFilter", 2, K::DropDownList, &TVars::cmbDefaultFilter, "Lanczos", kFilters, 0, 0, 0, "Default:", true},
    {"cmbPicturesMipMapMin", 2, K::DropDownList, &TVars::cmbPicturesMipMapMin, "Linear", kMinFilters, 0, 0, 0, "Mipmap min:", true},
    {"cmbPicturesMipMapMag", 2, K::DropDownList, &TVars::cmbPicturesMipMapMag, "Linear", kMagFilters, 0, 0, 0, "Mipmap mag:", true},
    {"trkPicturesBrightness", 2, K::TrackBar, &TVars::trkPicturesBrightness, "60", kNoItems, 10, 90, 5, "Pictures brightness:", true},
    {"trkPictureGamma", 2, K::TrackBar, &TVars::trkPictureGamma, "50", kNoItems, 10, 90, 5, "Pictures gamma:", true},
    // Interface
    {"chkShowPictureSize", 3, K::CheckBox, &TVars::chkShowPictureSize, "true", kNoItems, 0, 0, 0, "Show picture size"},
    {"chkShowPictureFullPath", 3, K::CheckBox, &TVars::chkShowPictureFullPath, "false", kNoItems, 0, 0, 0, "Show picture full path"},
    {"shpTextColor", 3, K::ColorSwatch, &TVars::shpTextColor, "16777215", kNoItems, 0, 0, 0, "Text color:"},
    {"chkShowPreviousNext", 3, K::CheckBox, &TVars::chkShowPreviousNext, "true", kNoItems, 0, 0, 0, "Previous/Next"},
    {"chkShowFullScreen", 3, K::CheckBox, &TVars::chkShowFullScreen, "true", kNoItems, 0, 0, 0, "Full screen"},
    {"chkShowBrowsePictures", 3, K::CheckBox, &TVars::chkShowBrowsePictures, "true", kNoItems, 0, 0, 0, "Browse pictures"},
    {"chkShowZoomButtons", 3, K::CheckBox, &TVars::chkShowZoomButtons, "true", kNoItems, 0, 0, 0, "Zoom buttons"},
    {"chkShowExit", 3, K::CheckBox, &TVars::chkShowExit, "true", kNoItems, 0, 0, 0, "Show EXIT"},
    {"chkShowMousePointer", 3, K::CheckBox, &TVars::chkShowMousePointer, "true", kNoItems, 0, 0, 0, "Show mouse pointer"},
    {"chkShowPictureSelector", 3, K::CheckBox, &TVars::chkShowPictureSelector, "true", kNoItems, 0, 0, 0, "Show picture selection"},
    {"chkShowLoadingText", 3, K::CheckBox, &TVars::chkShowLoadingText, "true", kNoItems, 0, 0, 0, "Show loading text"},
    {"chkShowBackgroundSky", 3, K::CheckBox, &TVars::chkShowBackgroundSky, "true", kNoItems, 0, 0, 0, "Show background sky"},
    {"shpBackgroundColor", 3, K::ColorSwatch, &TVars::shpBackgroundColor, "15112563", kNoItems, 0, 0, 0, "Background color:"},
    // Slide Show
    {"spnSlideChangeTime", 4, K::SpinEdit, &TVars::spnSlideChangeTime, "3", kNoItems, 1, 3600, 1, "Change slide every:"},
    // Other
    {"spnPictureTile", 5, K::SpinEdit, &TVars::spnPictureTile, "5", kNoItems, 2, 10, 1, "Picture tailing:"},
    {"trkDistanceToObject", 5, K::TrackBar, &TVars::trkDistanceToObject, "50", kNoItems, 10, 90, 5, "Default distance from pictures:"},
    // Added after the original options (their lines follow the original ones in the list)
    {"chkAutoRotate", 2, K::CheckBox, &TVars::chkAutoRotate, "true", kNoItems, 0, 0, 0, "Rotate pictures as the camera held them", true},
    {"spnMapCacheSize", 5, K::SpinEdit, &TVars::spnMapCacheSize, "1024", kNoItems, 0, 100000, 128, "Keep prepared pictures on disk (MB):"},
};

// The value of the first line whose key equals key without regard to case; false when none.
bool FindValueNoCase(const QString &key, QString &value) {
    // Unlike FindOptionValue, this accepts a key of any length, even an empty one before a leading
    // "=". It also ignores case, so "CHKSHOWEXIT=false" still sets chkShowExit.
    for (const QString &line : SettingsList) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            // Everything after the first "=" is the value, so a value may itself contain "=".
            value = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

// Produces the text forms that ApplySettingsList and SetControl read back. Check boxes give "true"
// or "false"; track bars, spin edits and colour swatches give a decimal number (16777215 stays
// "16777215"); text fields and drop-downs give the shown text.
QString EncodeControl(OptionControls &dialog, int i) {
    switch (dialog.ControlKind(i)) {
    case K::CheckBox: return dialog.ControlChecked(i) ? QStringLiteral("true") : QStringLiteral("false");
    case K::TrackBar:
    case K::SpinEdit:
    case K::ColorSwatch: return QString::number(dialog.ControlInt(i));
    case K::TextField:
    case K::DropDownList: return dialog.ControlText(i);
    case K::Other: break;
    }
    // Reached for K::Other, which the callers skip, and for a kind value outside the enumerators.
    return QString();
}

void SetControl(OptionControls &dialog, int i, const QString &value) {
    int number = 0;
    switch (dialog.ControlKind(i)) {
    case K::TextField:
    case K::DropDownList: dialog.SetControlText(i, value); break;
    // Only the exact lower-case "true" checks the box; "True" or "1" clears it.
    case K::CheckBox: dialog.SetControlChecked(i, value == QStringLiteral("true")); break;
    case K::TrackBar:
    case K::ColorSwatch:
    case K::SpinEdit:
        // A value that is not a decimal int ("12px", empty, or out of range) leaves the control as
        // it was.
        if (ParseDecimalInt(value, number))
            dialog.SetControlInt(i, number);
        break;
    case K::Other: break;
    }
}

} // namespace

// Returns a view over the whole static table, valid for the life of the program.
std::span<const OptionInfo> OptionTable() { return kOptions; }

// The comparison is case-sensitive, unlike the list lookup in ApplySettingsList; the result is
// nullptr when no row has the key.
const OptionInfo *FindOptionInfo(const QString &key) {
    for (const OptionInfo &o : kOptions)
        if (key == QLatin1String(o.key))
            return &o;
    return nullptr;
}

// The text goes through Latin-1 so std::from_chars can work on bytes; a character outside Latin-1
// becomes a non-digit and the parse fails.
bool ParseDecimalInt(const QString &text, int &value) {
    const QByteArray s = text.toLatin1();
    const char *b = s.constData();
    const char *e = b + s.size();
    // std::from_chars takes no leading plus, so one "+" is skipped by hand. "+-5" is refused here
    // because from_chars would otherwise accept the "-5" left after the plus.
    if (b != e && *b == '+') {
        ++b;
        if (b != e && *b == '-')
            return false;
    }
    // Empty text and a lone "+" both end here.
    if (b == e)
        return false;
    int v = 0;
    const auto r = std::from_chars(b, e, v, 10);
    // Rejects overflow ("2147483648" gives result_out_of_range), text with no digits, and trailing
    // characters such as the space in "5 ". Leading spaces fail too, since from_chars skips none.
    if (r.ec != std::errc() || r.ptr != e)
        return false;
    // value is written only on success, so a caller can preset a fallback in it.
    value = v;
    return true;
}

QString FindOptionValue(const QString &key) {
    for (const QString &line : SettingsList) {
        const int eq = line.indexOf(QLatin1Char('='));
        // A first "=" at index 0 or 1 means a key shorter than two characters, and such lines are
        // skipped. A line without "=" gives -1 and is skipped as well.
        if (eq < 2)
            continue;
        // The whole key is compared exactly, with case, and the first matching line wins.
        if (QStringView(line).left(eq) == key)
            return line.mid(eq + 1);
    }
    // This is the sentinel for a missing key; callers compare against it.
    return QStringLiteral("E");
}

// A bool field becomes 0 or 1 and a uint8_t field its item index, so every reloading option fits
// in one int vector.
std::vector<int> ReloadingOptionValues() {
    std::vector<int> values;
    for (const OptionInfo &o : kOptions) {
        if (!o.reloadsPictures)
            continue;
        // The visit lambda is generic over the variant, and the if constexpr drops the monostate
        // case at compile time because it has no member to read.
        std::visit([&values](auto field) {
            if constexpr (!std::is_same_v<decltype(field), std::monostate>)
                values.push_back(int(gVars.*field));
        }, o.field);
    }
    return values;
}

// True only for the exact text "true"; the "E" returned for a missing line counts as false.
bool RecursiveBrowseOption() { return FindOptionValue(QStringLiteral("chkRecursiveBrowse")) == QStringLiteral("true"); }

QString StartUpFolderOption() {
    if (FindOptionValue(QStringLiteral("chkLoadPicturesOnRun")) != QStringLiteral("true"))
        return QString();
    const QString folder = FindOptionValue(QStringLiteral("edtRunAtStartUpFolder"));
    // "E" is the reader's answer for a missing line.
    if (folder == QStringLiteral("E") || folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    return folder;
}

void ApplySettingsList() {
    // An empty list leaves every field at its current value rather than resetting it to the
    // default.
    if (SettingsList.isEmpty())
        return;
    try {
        for (const OptionInfo &o : kOptions) {
            // List-only options have no field to set.
            if (std::holds_alternative<std::monostate>(o.field))
                continue;
            QString value;
            // An empty value, which a blank TextField saves, also leaves the field unchanged.
            if (!FindValueNoCase(QLatin1String(o.key), value) || value.isEmpty())
                continue;
            if (auto f = std::get_if<bool TVars::*>(&o.field)) {
                // Any text other than the exact "true" sets false.
                gVars.*(*f) = value == QStringLiteral("true");
            } else if (auto f = std::get_if<int32_t TVars::*>(&o.field)) {
                int number = 0;
                if (ParseDecimalInt(value, number))
                    gVars.*(*f) = number;
            } else if (auto f = std::get_if<uint8_t TVars::*>(&o.field)) {
                // The text must match one of the row's items exactly, and no match leaves the
                // field as it was. For cmbDefaultFilter, "Mitchell" stores 6.
                for (size_t n = 0; n < o.items.size(); ++n)
                    if (value == QLatin1String(o.items[n])) {
                        gVars.*(*f) = uint8_t(n);
                        break;
                    }
            }
        }
    } catch (const std::exception &) {
        // Fields already set keep their new values.
    }
}

void SaveOptionsToList(OptionControls &dialog) {
    try {
        // The list is rebuilt from scratch, so a line for any option not among the dialog's
        // controls is lost.
        SettingsList.clear();
        for (int i = 0; i < dialog.OptionControlCount(); ++i) {
            if (dialog.ControlKind(i) == K::Other)
                continue;
            // The control's name becomes the key, and it must match a kOptions key for
            // ApplySettingsList to find the line.
            SettingsList.append(dialog.ControlName(i) + QLatin1Char('=') + EncodeControl(dialog, i));
        }
        StoreSettingsList();
        // The value is read back from the list just rebuilt, so the dialog's current check box
        // decides. The entry written is the program path in double quotes, under the value name
        // "Orvanta".
        if (FindOptionValue(QStringLiteral("chkRunAtStartUp")) == QStringLiteral("true"))
            RegWriteString(kRegKeyRun, QStringLiteral("Orvanta"),
                           QLatin1Char('"') + platform::ProgramFilePath() + QLatin1Char('"'));
        else
            RegDeleteValue(kRegKeyRun, QStringLiteral("Orvanta"));
    } catch (const std::exception &) {
        // The lines appended so far stay.
    }
}

void LoadOptionsFromList(OptionControls &dialog) {
    if (SettingsList.isEmpty())
        return;
    for (int i = 0; i < dialog.OptionControlCount(); ++i) {
        if (dialog.ControlKind(i) == K::Other)
            continue;
        // The lookup is exact-case; a control with no line keeps its current state.
        const QString value = FindOptionValue(dialog.ControlName(i));
        if (value != QStringLiteral("E"))
            SetControl(dialog, i, value);
    }
}

QString StoredSettingsFile() {
    const QString folder = platform::OrvantaConfigFolder();
    // Returns empty when no config folder is known, and both loading and storing then give up.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/options.txt");
}

void LoadStoredSettingsList() {
    // The list is cleared first, so any failure below leaves it empty.
    SettingsList.clear();
    QFile f(StoredSettingsFile());
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    // An options file is a few kilobytes; anything far larger is not ours.
    if (f.size() > (1 << 20))
        return;
    const QString text = QString::fromUtf8(f.readAll());
    // Splitting on "\n" and chopping one "\r" reads both LF and CRLF files. Blank lines are
    // dropped, including the empty piece after the last newline.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            SettingsList.append(line);
    }
}

bool StoreSettingsList() {
    const QString file = StoredSettingsFile();
    // mkpath creates the config folder and any missing parents, and it also succeeds when the
    // folder already exists.
    if (file.isEmpty() || !QDir().mkpath(platform::OrvantaConfigFolder()))
        return false;
    // QSaveFile writes to a temporary file and only commit replaces the target, so a failed write
    // leaves the old file intact.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (const QString &line : SettingsList)
        text += line.toUtf8() + '\n';
    out.write(text);
    return out.commit();
}
