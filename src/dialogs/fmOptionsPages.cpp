// The controls of the options dialog: the page list, the six pages and the buttons, placed
// at fixed positions in the 545 x 553 client area.

#include "dialogs/fmOptions.h"

#include "dialogs/ColorSwatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace {

// Page group boxes sit at (128, 6), 413 x 512, to the right of the page list, which spans x 6 to
// 122 (6 + 116), leaving a 6 px gap.
constexpr int kPageLeft = 128;
constexpr int kPageTop = 6;
constexpr int kPageWidth = 413;
constexpr int kPageHeight = 512;
constexpr int kIndent = 24;       // controls under a section heading
constexpr int kValueLeft = 210;   // spin edits, lists, swatches, track bars
// Each check box is 20 px high, so stepping 23 px leaves 3 px between rows.
constexpr int kCheckStep = 23;
// A track row holds its caption at y, the bar at y + 17 (26 high) and the end words at y + 43; 60
// px leaves room below them.
constexpr int kTrackStep = 60;

// Every key used on the pages must have an entry in the option table; the assertion stops a debug
// build on a missing one.
const OptionInfo &Info(const char *key) {
    const OptionInfo *info = FindOptionInfo(QLatin1String(key));
    Q_ASSERT(info);
    return *info;
}

QString Caption(const char *key) { return QString::fromUtf8(Info(key).caption); }

// Places the controls of one page from top to bottom.
class PageBuilder {
public:
    // BuildPages makes each page's font bold, and child widgets inherit it. The builder keeps a
    // non-bold copy so that Adopt can give each control the normal weight.
    explicit PageBuilder(QGroupBox *page) : page_(page), normal_(page->font()) { normal_.setBold(false); }

    // The page's caption is bold; what stands on it is not.
    template <class W> W *Adopt(W *w) {
        // Returns the same pointer, so a `new` expression can be wrapped inline.
        w->setFont(normal_);
        return w;
    }

    // The top of the next row. It lets controls made outside the builder, such as the folder edit,
    // line up with the rows.
    int y() const { return y_; }

    // A section heading: its label with a horizontal rule beside it.
    void Section(const QString &title) {
        // Every section after the first gets 6 px of extra space above it. The first starts at
        // kFirstTop, below the group box title.
        if (y_ > kFirstTop)
            y_ += 6;
        auto *label = Adopt(new QLabel(title, page_));
        label->adjustSize();
        label->move(12, y_);
        auto *rule = new QFrame(page_);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        // The rule starts 6 px right of the label and stops 12 px short of the page's right edge.
        // For a label 50 px wide, left = 68 and width = 413 - 12 - 68 = 333. It sits at the
        // label's vertical middle.
        const int left = 12 + label->width() + 6;
        rule->setGeometry(left, y_ + label->height() / 2, kPageWidth - 12 - left, 2);
        y_ += label->height() + 6;
    }

    // The option key becomes the object name. The box starts checked only when the default text is
    // exactly "true".
    QCheckBox *Check(const char *key, int column = 0, bool advance = true) {
        auto *box = Adopt(new QCheckBox(Caption(key), page_));
        box->setObjectName(QLatin1String(key));
        box->setChecked(QLatin1String(Info(key).defaultText) == QLatin1String("true"));
        // Column 1 starts 186 px to the right (x 210). A lone column-0 box that advances runs to 3
        // px short of the page edge (width 386). Otherwise the width is 180, so a pair fits on one
        // row.
        const int left = kIndent + column * 186;
        box->setGeometry(left, y_, column == 0 && advance ? kPageWidth - left - 3 : 180, 20);
        // With advance false, y stays put, so the next box lands on the same row.
        if (advance)
            y_ += kCheckStep;
        return box;
    }

    // Two check boxes side by side.
    void CheckPair(const char *left, const char *right) {
        // The left box keeps the row and the right box moves y down, so the pair takes one row.
        Check(left, 0, false);
        Check(right, 1, true);
    }

    // The default 3 px offset lowers the text to line up with a 22 px control on the same row.
    // adjustSize gives the label its text width, so callers can read its right edge.
    QLabel *Label(const QString &text, int x, int yOffset = 3, const char *name = nullptr) {
        auto *label = Adopt(new QLabel(text, page_));
        if (name)
            label->setObjectName(QLatin1String(name));
        label->adjustSize();
        label->move(x, y_ + yOffset);
        return label;
    }

    // A spin edit right of its caption; returns it. lastRight() is its right edge.
    QSpinBox *Spin(const char *key, int width = 80) {
        const OptionInfo &o = Info(key);
        QLabel *caption = Label(Caption(key), kIndent);
        // The value column is at x 210, unless the caption reaches past it: a caption ending at
        // 230 puts the spin at 238.
        const int left = std::max(kValueLeft, caption->geometry().right() + 8);
        auto *spin = Adopt(new QSpinBox(page_));
        spin->setObjectName(QLatin1String(key));
        spin->setRange(o.minValue, o.maxValue);
        // A step of zero or less in the table becomes 1.
        spin->setSingleStep(o.step > 0 ? o.step : 1);
        // The default text is parsed as an integer. QSpinBox clamps it into the option's range.
        spin->setValue(QString::fromLatin1(o.defaultText).toInt());
        spin->setGeometry(left, y_, width, 22);
        // Kept so that a note can be placed right after the spin on the same row, as the General
        // and Slide Show pages do.
        lastRight_ = left + width;
        y_ += 28;
        return spin;
    }

    QComboBox *List(const char *key, int width, const char *labelName = nullptr) {
        const OptionInfo &o = Info(key);
        // labelName, when given, becomes the caption's object name.
        QLabel *caption = Label(Caption(key), kIndent, 3, labelName);
        const int left = std::max(kValueLeft, caption->geometry().right() + 8);
        auto *list = Adopt(new QComboBox(page_));
        list->setObjectName(QLatin1String(key));
        list->setEditable(false);
        for (const char *item : o.items)
            list->addItem(QString::fromLatin1(item));
        // After the items are added, the first one is current. A default text that matches no item
        // leaves it that way.
        list->setCurrentText(QString::fromLatin1(o.defaultText));
        list->setGeometry(left, y_, width, 22);
        y_ += 28;
        return list;
    }

    // A track bar under its caption, with the words at its ends and its "Reset" button.
    QSlider *Track(const char *key, const char *low, const char *high) {
        const OptionInfo &o = Info(key);
        // The caption sits at the row top (offset 0) so that the bar can go 17 px below it.
        Label(Caption(key), kIndent, 0);
        const int left = kIndent + 12;
        const int top = y_ + 17;
        auto *bar = new QSlider(Qt::Horizontal, page_);
        bar->setObjectName(QLatin1String(key));
        bar->setRange(o.minValue, o.maxValue);
        bar->setTickInterval(o.step);
        bar->setTickPosition(QSlider::TicksBelow);
        bar->setSingleStep(1);
        bar->setPageStep(o.step);
        bar->setValue(QString::fromLatin1(o.defaultText).toInt());
        bar->setGeometry(left, top, 150, 26);
        // The end words use a 10 px font. They are not adopted and get this font explicitly.
        QFont small = normal_;
        small.setPixelSize(10);
        auto *lowLabel = new QLabel(QString::fromLatin1(low), page_);
        lowLabel->setFont(small);
        lowLabel->adjustSize();
        lowLabel->move(left, top + 26);
        auto *highLabel = new QLabel(QString::fromLatin1(high), page_);
        highLabel->setFont(small);
        highLabel->adjustSize();
        // The high word is right-aligned to the bar's end. The bar spans x 36 to 186, so a 24 px
        // word goes at x 162.
        highLabel->move(left + 150 - highLabel->width(), top + 26);
        auto *reset = Adopt(new QPushButton(QStringLiteral("Reset"), page_));
        // The name is "btn" plus the key without its first three characters, so "trkKeyMoveSpeed"
        // gives "btnKeyMoveSpeed".
        reset->setObjectName(QStringLiteral("btn") + QString::fromLatin1(key).mid(3));
        reset->setGeometry(left + 150 + 12, top + 1, 60, 23);
        // Not auto-default, so focusing it does not take Enter away from OK, which is made the
        // default at the end of BuildPages.
        reset->setAutoDefault(false);
        y_ += kTrackStep;
        return bar;
    }

    // A colour swatch with its caption and its "Change Color..." button.
    ColorSwatch *Swatch(const char *key, const char *buttonName) {
        const OptionInfo &o = Info(key);
        // The caption is lowered 4 px to centre it on the 23 px button row. The default text is
        // read as an integer colour value.
        Label(Caption(key), kIndent, 4);
        auto *swatch = new ColorSwatch(page_);
        swatch->setObjectName(QLatin1String(key));
        swatch->setColorValue(QString::fromLatin1(o.defaultText).toInt());
        swatch->move(kValueLeft, y_);
        auto *change = Adopt(new QPushButton(QStringLiteral("Change Color..."), page_));
        change->setObjectName(QLatin1String(buttonName));
        // The button starts 31 px right of the swatch's left edge, on the same row.
        change->setGeometry(kValueLeft + 31, y_, 110, 23);
        change->setAutoDefault(false);
        y_ += 30;
        return swatch;
    }

    // Places a button on the current row without moving y; the caller skips past the row
    // afterwards.
    QPushButton *Button(const QString &text, const char *name, int x, int width) {
        auto *b = Adopt(new QPushButton(text, page_));
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y_, width, 23);
        b->setAutoDefault(false);
        return b;
    }

    // Negative values move back up. The pages use this to put a note beside a spin edit after the
    // spin has already advanced the row.
    void Skip(int pixels) { y_ += pixels; }
    int lastRight() const { return lastRight_; }

private:
    // The first row starts 26 px down, below the group box title.
    static constexpr int kFirstTop = 26;
    QGroupBox *page_;
    QFont normal_;
    int y_ = kFirstTop;
    int lastRight_ = 0;
};

} // namespace

// Builds the page list, then six group boxes stacked at the same spot with only the first visible,
// then fills each box with its own PageBuilder. The four dialog buttons along the bottom come
// last.
void TfrmOptions::BuildPages() {
    static const char *const kPageNames[6] = {"General", "Keys & Mouse", "Picture Quality",
                                              "Interface", "Slide Show", "Other"};
    // The list's items get a fixed 25 px height, and uniform sizes let the list skip measuring
    // each item.
    lbMenu_ = new QListWidget(this);
    lbMenu_->setObjectName(QStringLiteral("lbMenu"));
    lbMenu_->setGeometry(6, 9, 116, 509);
    lbMenu_->setUniformItemSizes(true);
    for (const char *name : kPageNames) {
        auto *item = new QListWidgetItem(QString::fromLatin1(name), lbMenu_);
        item->setSizeHint(QSize(110, 25));
    }

    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < 6; ++i) {
        // A group box title treats "&" as a mnemonic marker, so it is doubled: "Keys & Mouse"
        // becomes "Keys && Mouse" and shows one ampersand. The list items keep the single "&".
        auto *page = new QGroupBox(QString::fromLatin1(kPageNames[i]).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        // Named grp0 to grp5 in list order.
        page->setObjectName(QStringLiteral("grp") + QString::number(i));
        page->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
        page->setFont(bold);
        page->setVisible(i == 0);
        pages_.push_back(page);
    }
    { // General
        PageBuilder b(pages_[0]);
        b.Section(QStringLiteral("General"));
        b.Check("chkMultiSessions");
        b.Check("chkRecursiveBrowse");
        b.Check("chkDeleteToRecycleBin");
        // Skip(4) adds space above the spin. The spin advances 28, Skip(-28) goes back to its row
        // so the note lands 6 px right of the spin, and Skip(28) returns below.
        b.Skip(4);
        b.Spin("spnMaxPicturesAtOnce");
        b.Skip(-28);
        b.Label(QStringLiteral("(0 = not limited)"), b.lastRight() + 6);
        b.Skip(28);
        b.Spin("spnPicturesColumns");
        b.Section(QStringLiteral("Run"));
        b.Check("chkRunAtStartUp");
        b.Check("chkLoadPicturesOnRun");
        // A read-only folder field at x 42 (24 + 18), indented under the Run check boxes. Browse
        // follows at x 308 (42 + 266), ends at 383 inside the 413 px page, and Skip(28) then moves
        // past both.
        auto *folder = b.Adopt(new QLineEdit(pages_[0]));
        folder->setObjectName(QStringLiteral("edtRunAtStartUpFolder"));
        folder->setReadOnly(true);
        folder->setGeometry(kIndent + 18, b.y(), 260, 22);
        b.Button(QStringLiteral("Browse..."), "btnBrowseFolder", kIndent + 18 + 266, 75);
        b.Skip(28);
    }
    { // Keys & Mouse
        PageBuilder b(pages_[1]);
        b.Section(QStringLiteral("Mouse"));
        b.Check("chkJustClickToInqudre");
        // 2 px of extra space between the check box and the first track row.
        b.Skip(2);
        b.Track("trkMouseMoveSpeedH", "Slow", "Fast");
        b.Track("trkMouseMoveSpeedV", "Slow", "Fast");
        b.Track("trkWheelZoomSpeed", "Slow", "Fast");
        b.Section(QStringLiteral("Keys"));
        b.Check("chkInvertUpDownKeys");
        b.Check("chkInvertLeftRightKeys");
        b.Skip(2);
        b.Track("trkKeyMoveSpeed", "Slow", "Fast");
        b.Track("trkKeyZoomSpeed", "Slow", "Fast");
    }
    { // Picture Quality
        PageBuilder b(pages_[2]);
        b.Section(QStringLiteral("Resolution"));
        // The resolution list is 100 px wide, and its caption gets its own object name.
        b.List("cmbMapSize", 100, "lblMapSize");
        b.Check("chkUseBestMapSize");
        b.Section(QStringLiteral("Filter"));
        b.List("cmbDefaultFilter", 180);
        b.List("cmbPicturesMipMapMin", 180);
        b.List("cmbPicturesMipMapMag", 180);
        b.Skip(4);
        b.Track("trkPicturesBrightness", "Low", "High");
        b.Track("trkPictureGamma", "Low", "High");
        b.Section(QStringLiteral("Orientation"));
        b.Check("chkAutoRotate");
    }
    { // Interface
        PageBuilder b(pages_[3]);
        b.Section(QStringLiteral("Information"));
        b.Check("chkShowPictureSize");
        b.Check("chkShowPictureFullPath");
        b.Swatch("shpTextColor", "btnChangeTextColor");
        b.Section(QStringLiteral("Screen buttons"));
        // Each pair shares a row: the first key in column 0, the second 186 px to the right.
        b.CheckPair("chkShowPreviousNext", "chkShowFullScreen");
        b.CheckPair("chkShowBrowsePictures", "chkShowZoomButtons");
        b.Section(QStringLiteral("Other"));
        b.CheckPair("chkShowExit", "chkShowMousePointer");
        b.CheckPair("chkShowPictureSelector", "chkShowLoadingText");
        b.Section(QStringLiteral("Background"));
        b.Check("chkShowBackgroundSky");
        b.Swatch("shpBackgroundColor", "btnChangeBackgroundColor");
    }
    { // Slide Show
        PageBuilder b(pages_[4]);
        b.Section(QStringLiteral("Timing"));
        b.Spin("spnSlideChangeTime");
        // The same step back as on the General page puts "Seconds" beside the spin edit.
        b.Skip(-28);
        b.Label(QStringLiteral("Seconds"), b.lastRight() + 6);
        b.Skip(28);
    }
    { // Other
        PageBuilder b(pages_[5]);
        b.Section(QStringLiteral("Other"));
        b.Spin("spnPictureTile");
        b.Skip(4);
        b.Track("trkDistanceToObject", "Near", "Far");
        // The cache-size spin edit is 90 px wide instead of 80.
        b.Spin("spnMapCacheSize", 90);
    }

    // Bottom buttons at y 524, 23 high, ending at 547 inside the 553 px client area. They are
    // spaced 81 px apart (75 + 6), so the last ends at 537.
    auto button = [this](const char *text, const char *name, int x) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 524, 75, 23);
        return b;
    };
    btnOk_ = button("OK", "btnOk", 219);
    btnCancel_ = button("Cancel", "btnCancel", 300);
    btnApply_ = button("Apply", "btnApply", 381);
    btnHelp_ = button("Help", "btnHelp", 462);
    // OK is the button Enter presses.
    btnOk_->setDefault(true);
}
