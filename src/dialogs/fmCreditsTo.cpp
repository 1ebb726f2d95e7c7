/*
 * Builds the Credits box. Each library in kCredits gets a caption line with its web address as a
 * link below it, followed by the three product-site link rows and the bottom band with Close. The
 * height is not fixed in advance: it follows from the entries laid out, and the box is sized only
 * once the Close band's position is known. Like the About box, it closes as Cancel and is shown
 * one at a time through RunModalOneAtATime.
 */
#include "dialogs/fmCreditsTo.h"

#include "dialogs/AboutParts.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/MsgTypes.h"
#include "util/ShellOps.h"

#include <QPushButton>

namespace {

constexpr int kWidth = 520;
constexpr int kEntryStep = 36;

const CreditEntry kCredits[] = {
    {"The Qt Company and the Qt Project contributors", "Qt", "https://www.qt.io/"},
    {"The libjpeg-turbo Project and the Independent JPEG Group", "libjpeg-turbo", "https://libjpeg-turbo.org/"},
    {"The PNG Reference Library authors", "libpng", "http://www.libpng.org/pub/png/libpng.html"},
    {"Eric S. Raymond and the GIFLIB contributors", "giflib", "https://giflib.sourceforge.net/"},
    {"Sam Leffler, Silicon Graphics and the LibTIFF contributors", "libtiff", "https://libtiff.gitlab.io/libtiff/"},
    {"ImageMagick Studio LLC", "ImageMagick", "https://imagemagick.org/"},
    {"The OpenJPEG contributors", "OpenJPEG", "https://www.openjpeg.org/"},
};

} // namespace

// The span views the static table directly, so it stays valid for the whole run.
std::span<const CreditEntry> TfrmCreditsTo::Credits() { return kCredits; }

TfrmCreditsTo::TfrmCreditsTo(QWidget *parent, std::function<void(const QString &)> open) : QDialog(parent) {
    if (!open)
        open = [](const QString &link) { ShellOpen(link); };
    setObjectName(QStringLiteral("frmCreditsTo"));
    setWindowTitle(QStringLiteral("Orvanta"));
    SetDialogFrame(this, DialogFrame::InfoBox);
    AddTopBand(this, QStringLiteral("Credits To"), kWidth);

    // One entry per library: who made it and what it is, then its web address as a link that
    // opens its own text.
    int y = kBandHeight + 12;
    int index = 0;
    for (const CreditEntry &c : kCredits) {
        auto *line = new QLabel(QString::fromUtf8(c.authors) + QStringLiteral(": ") + QString::fromUtf8(c.library), this);
        line->adjustSize();
        line->move(20, y);
        const QString address = QString::fromLatin1(c.address);
        auto *link = new LinkLabel(address, [address, open] { open(address); }, this);
        // The pre-increment numbers the links lblCredit1 to lblCredit7 in table order.
        link->setObjectName(QStringLiteral("lblCredit") + QString::number(++index));
        link->move(36, y + 15);
        y += kEntryStep;
    }
    // With seven entries, y reaches 37 + 7 * 36 = 289. The rows therefore start at 297 and end at
    // 297 + 3 * 18 = 351.
    y = AddProductLinkRows(this, y + 8, 20, 115, 18, open);

    // This adds a 10 px gap and the bottom band: 351 + 10 + 25 = 386, which puts the Close band at
    // y 361.
    const int height = y + 10 + kBandHeight;
    btnClose_ = AddCloseBand(this, kWidth, height);
    setFixedSize(kWidth, height);

    setFocusPolicy(Qt::StrongFocus);
    InstallClosingKeys(this, mrCancel, true);
}

void TfrmCreditsTo::reject() { done(mrCancel); }

int ShowCredits(QWidget *parent, std::function<void(const QString &)> open) {
    return RunModalOneAtATime<TfrmCreditsTo>([&] { return std::make_unique<TfrmCreditsTo>(parent, std::move(open)); });
}
