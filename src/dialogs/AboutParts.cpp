/*
 * Builds the pieces the About and Credits boxes share: crimson bands painted as a flat fill, a
 * bottom band whose Close button calls the dialog's reject(), clickable link labels, and the three
 * product-site link rows. Every widget is created with a parent, so the box that holds them owns
 * and destroys them. Placement is absolute: callers pass widths, heights and row spacing, and
 * AddProductLinkRows returns the next free y so more content can follow below the rows.
 */
#include "dialogs/AboutParts.h"

#include "util/Links.h"
#include "util/ShellOps.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

CrimsonBand::CrimsonBand(const QString &caption, QWidget *parent) : QWidget(parent) {
    // An empty caption leaves caption_ null, so captionLabel() returns nullptr on the bottom band.
    if (!caption.isEmpty()) {
        caption_ = new QLabel(caption, this);
        QFont f = font();
        f.setPixelSize(16);
        caption_->setFont(f);
        QPalette pal = caption_->palette();
        pal.setColor(QPalette::WindowText, kBandTextColor);
        caption_->setPalette(pal);
        caption_->adjustSize();
        // The caption sits 8 px in from the left and 2 px down inside the 25 px band.
        caption_->move(8, 2);
    }
}

void CrimsonBand::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), kBandColor);
}

CrimsonBand *AddTopBand(QWidget *box, const QString &caption, int width) {
    auto *band = new CrimsonBand(caption, box);
    band->setGeometry(0, 0, width, kBandHeight);
    return band;
}

QPushButton *AddCloseBand(QDialog *box, int width, int height) {
    auto *band = new CrimsonBand(QString(), box);
    // The band's top is height minus the band height; for a 394 px box that is y 369.
    band->setGeometry(0, height - kBandHeight, width, kBandHeight);
    auto *close = new QPushButton(QStringLiteral("Close"), band);
    close->setObjectName(QStringLiteral("btnClose"));
    // The 59 x 22 button sits 8 px from the right edge and is centred vertically: (25 - 22) / 2 =
    // 1. In a 500 px box its x is 500 - 59 - 8 = 433.
    close->setGeometry(width - 59 - 8, (kBandHeight - 22) / 2, 59, 22);
    // Both dialogs in this program override reject() to close with mrCancel, so this button ends
    // the box as Cancel.
    QObject::connect(close, &QPushButton::clicked, box, &QDialog::reject);
    return close;
}

LinkLabel::LinkLabel(const QString &text, std::function<void()> action, QWidget *parent)
    : QLabel(text, parent), action_(std::move(action)) {
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
    adjustSize();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    // Only a left release that is still inside the label counts, so pressing and then dragging off
    // cancels the click. The signal goes out before the action runs.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        if (action_)
            action_();
    }
}

int AddProductLinkRows(QWidget *parent, int top, int captionX, int linkX, int rowHeight,
                       const std::function<void(const QString &)> &open) {
    const QString home = ProductSiteLink(kPathHomePage);
    const QString mail = QString::fromLatin1(kSupportMailAddress);
    const QString newsletter = ProductSiteLink(kPathNewsletter);
    // Each action copies its text and the opener, so it stays valid after this function returns
    // and the table and the reference parameter are gone.
    const struct { const char *caption; const char *name; QString text; std::function<void()> action; } rows[] = {
        {"Home page:", "lblHomePage", home, [home, open] { open(home); }},
        {"Support e-mail:", "lblSupportMail", mail, [mail, open] { open(ComposeMailText(mail, QString(), QString())); }},
        {"Newsletter:", "lblNewsletter", newsletter, [newsletter, open] { open(newsletter); }},
    };
    int y = top;
    for (const auto &r : rows) {
        auto *caption = new QLabel(QString::fromLatin1(r.caption), parent);
        caption->adjustSize();
        caption->move(captionX, y);
        auto *link = new LinkLabel(r.text, r.action, parent);
        link->setObjectName(QLatin1String(r.name));
        link->move(linkX, y);
        y += rowHeight;
    }
    // This is top plus three row heights; for example, 124 + 3 * 18 = 178.
    return y;
}
