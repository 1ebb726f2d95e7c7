/*
 * Builds the About box from fixed-position widgets on a 500 x 394 info frame and fills their texts
 * in FormActivate. FormActivate runs once at the end of construction and again on every show, so
 * the memory figures are read afresh each time. The version comes from ORVANTA_VERSION_TEXT,
 * padded to four parts. The box closes as Cancel through its Close band, the closing keys, or the
 * application-state handler, which fires once the application has been active and then leaves that
 * state while the box is visible. ShowAbout runs it through RunModalOneAtATime, so a second
 * request closes the open box instead of stacking another.
 */
#include "dialogs/fmAbout.h"

#include "dialogs/AboutParts.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/MsgTypes.h"
#include "util/MemoryStatus.h"
#include "util/ShellOps.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 394;

// The 100 x 30 logo: the product name on a teal ground.
QPixmap LogoPicture() {
    // The gradient fill covers the whole pixmap, so its initially undefined contents never show.
    QPixmap pm(100, 30);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 100, 30);
    g.setColorAt(0, kTitleColor);
    g.setColorAt(1, QColor(0, 150, 200));
    p.fillRect(pm.rect(), g);
    QFont f = QApplication::font();
    f.setPixelSize(17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("Orvanta"));
    return pm;
}

QLabel *AddLabel(QWidget *parent, const QString &text, int x, int y) {
    auto *label = new QLabel(text, parent);
    label->adjustSize();
    label->move(x, y);
    return label;
}

// The field is read-only and frameless on a white base, 18 px high, so a folder path reads as text
// that can still be selected and scrolled.
QLineEdit *AddFolderField(QWidget *parent, const char *name, int x, int y, int width) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    field->setFrame(false);
    field->setGeometry(x, y, width, 18);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, Qt::white);
    field->setPalette(pal);
    return field;
}

} // namespace

TfrmAbout::TfrmAbout(const QString &programFolder, const QString &appDataFolder, QWidget *parent,
                     std::function<void(const QString &)> open)
    : QDialog(parent), programFolder_(programFolder), appDataFolder_(appDataFolder) {
    // With no opener given, links go to ShellOpen.
    if (!open)
        open = [](const QString &link) { ShellOpen(link); };
    setObjectName(QStringLiteral("frmAbout"));
    SetDialogFrame(this, DialogFrame::InfoBox);
    setFixedSize(kWidth, kHeight);
    AddTopBand(this, QStringLiteral("About"), kWidth);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setGeometry(17, 42, 32, 32);
    icon->setPixmap(MsgIconImage(miApplication).pixmap(32, 32));

    lblTitle_ = new QLabel(QStringLiteral("Orvanta"), this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    QFont title = font();
    title.setPixelSize(16);
    title.setBold(true);
    lblTitle_->setFont(title);
    QPalette teal = lblTitle_->palette();
    teal.setColor(QPalette::WindowText, kTitleColor);
    lblTitle_->setPalette(teal);
    lblTitle_->adjustSize();
    lblTitle_->move(57, 47);

    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    QFont bold = font();
    bold.setBold(true);
    lblVersion_->setFont(bold);
    lblVersion_->setPalette(teal);
    lblVersion_->setWordWrap(true);
    lblVersion_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblVersion_->setGeometry(57, 68, 424, 48);

    // Link captions sit at x 57 and the links at x 150, 18 px apart, starting at y 124 and ending
    // at y 178.
    AddProductLinkRows(this, 124, 57, 150, 18, open);

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(14, 250, 100, 30);
    logo->setPixmap(LogoPicture());
    // A 2 px black vertical rule sits just right of the logo, which spans x 14 to 114.
    auto *line = new QFrame(this);
    line->setGeometry(114, 250, 2, 30);
    line->setAutoFillBackground(true);
    QPalette black = line->palette();
    black.setColor(QPalette::Window, Qt::black);
    line->setPalette(black);

    AddLabel(this, QStringLiteral("Memory available:"), 128, 248);
    lblMemory_ = AddLabel(this, QString(), 250, 248);
    lblMemory_->setObjectName(QStringLiteral("lblMemory"));
    AddLabel(this, QStringLiteral("System resources:"), 128, 266);
    lblResources_ = AddLabel(this, QString(), 250, 266);
    lblResources_->setObjectName(QStringLiteral("lblResources"));

    AddLabel(this, QStringLiteral("Application folder:"), 14, 300);
    edtAppFolder_ = AddFolderField(this, "edtAppFolder", 160, 299, 326);
    AddLabel(this, QStringLiteral("Application data folder:"), 14, 322);
    edtAppDataFolder_ = AddFolderField(this, "edtAppDataFolder", 160, 321, 326);

    btnClose_ = AddCloseBand(this, kWidth, kHeight);

    // Leaving for another program closes the box.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // wasActive_ requires the application to have been active first, so a state change that
        // arrives before the application gains focus does not close the box at once.
        if (state == Qt::ApplicationActive)
            wasActive_ = true;
        else if (wasActive_ && isVisible())
            reject();
    });

    setFocusPolicy(Qt::StrongFocus);
    InstallClosingKeys(this, mrCancel, true);
    // Fills the texts before the first show, so the getters return filled widgets even on a box
    // that is never shown.
    FormActivate();
}

QString TfrmAbout::GetAppVersion() {
    QStringList parts = QString::fromLatin1(ORVANTA_VERSION_TEXT).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

QString TfrmAbout::VersionText() {
    const QString version = GetAppVersion();
    return QStringLiteral("3D Picture Viewer (Version ") + version + QStringLiteral(" for Linux)") +
           QStringLiteral("\n") + QStringLiteral("Copyright \u00A9 Tamsorel. All rights reserved.") +
           QStringLiteral("\n") + QStringLiteral("Provided as is, without warranty of any kind.");
}

QString TfrmAbout::MemoryAvailableText() {
    const MemoryStatus s = ReadMemoryStatus();
    if (!s.valid)
        return QStringLiteral("N/A");
    QLocale locale;
    // The default options keep group separators, which the figure relies on.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    QString number = locale.toString(qlonglong(s.totalKb));
    // A locale without a group separator falls back to English grouping, so 1234567 still shows as
    // "1,234,567 KB".
    if (locale.groupSeparator().isEmpty())
        number = QLocale(QLocale::English).toString(qlonglong(s.totalKb));
    return number + QStringLiteral(" KB");
}

QString TfrmAbout::SystemResourcesText() {
    const MemoryStatus s = ReadMemoryStatus();
    // The percent sign is doubled for asprintf, so a load of 37 gives "37 %".
    return s.valid ? QString::asprintf("%d %%", s.loadPercent) : QStringLiteral("N/A");
}

void TfrmAbout::FormActivate() {
    setWindowTitle(QStringLiteral("Orvanta"));
    lblTitle_->setText(QStringLiteral("Orvanta"));
    lblVersion_->setText(VersionText());
    lblMemory_->setText(MemoryAvailableText());
    // The labels start empty and have no fixed width, so they are resized to fit each new text.
    lblMemory_->adjustSize();
    lblResources_->setText(SystemResourcesText());
    lblResources_->adjustSize();
    edtAppFolder_->setText(programFolder_);
    // Putting the cursor at 0 keeps the start of a long path visible in the 326 px field.
    edtAppFolder_->setCursorPosition(0);
    edtAppDataFolder_->setText(appDataFolder_);
    edtAppDataFolder_->setCursorPosition(0);
}

void TfrmAbout::showEvent(QShowEvent *event) {
    FormActivate();
    QDialog::showEvent(event);
    // When the application is already active on show, no ApplicationActive change will arrive, so
    // the flag is set here.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        wasActive_ = true;
}

// The box closes with mrCancel rather than QDialog::Rejected.
void TfrmAbout::reject() { done(mrCancel); }

void TfrmAbout::paintEvent(QPaintEvent *event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    // For the 500 px box, n = (500 - 36) / 36 = 12 columns of six 9 x 9 squares, placed at x = 36i
    // + 4 and y = 36j + 37. The grey rises from 255 - 2 * 11 = 233 in the leftmost column to 255
    // in the rightmost.
    const int n = (width() - 36) / 36;
    for (int i = 0; i < n; ++i) {
        const int grey = 255 - 2 * (n - 1 - i);
        for (int j = 0; j < 6; ++j)
            p.fillRect(36 * i + 4, 36 * j + 37, 9, 9, QColor(grey, grey, grey));
    }
}

int ShowAbout(const QString &programFolder, const QString &appDataFolder, QWidget *parent,
              std::function<void(const QString &)> open) {
    // The factory captures by reference and moves the opener into the box. It is called only when
    // no About box shown this way is open.
    return RunModalOneAtATime<TfrmAbout>(
        [&] { return std::make_unique<TfrmAbout>(programFolder, appDataFolder, parent, std::move(open)); });
}
