/*
 * Builds and runs the delete confirmation. DelMsgText fits the file name into the question, and
 * TfrmDelMsg lays out a fixed 413 by 108 form with an icon, that text, the check box and Yes/No.
 * ShowDelMsg packs its arguments into a DelMsgRequest and passes it to the asker, the dialog by
 * default, through AskUnlessSilenced with Yes as the silenced answer. The icon depends on
 * recycleBin: the drawn delete picture sits in a label, which is hidden for the recycle bin, and
 * paintEvent paints the trash icon in the same spot instead.
 */
#include "dialogs/fmDelMsg.h"

#include "dialogs/DialogSupport.h"
#include "dialogs/MsgTypes.h"

#include "util/gUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int kClientWidth = 413;
constexpr int kClientHeight = 108;
constexpr int kLabelWidth = 323;


// The dialog's own delete picture: a sheet of paper struck through in red, on transparency.
QPixmap DeletePicture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(6, 2);
    sheet.lineTo(20, 2);
    sheet.lineTo(26, 8);
    sheet.lineTo(26, 30);
    sheet.lineTo(6, 30);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(20, 2, 20, 8);
    p.drawLine(20, 8, 26, 8);
    p.setPen(QPen(QColor(200, 20, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(9, 11, 23, 25);
    p.drawLine(23, 11, 9, 25);
    return pm;
}

// Prefers the desktop theme's trash icon and falls back to the style's standard one when the theme
// has none.
QIcon RecycleBinIcon() {
    const QIcon theme = QIcon::fromTheme(QStringLiteral("user-trash"));
    return theme.isNull() ? QApplication::style()->standardIcon(QStyle::SP_TrashIcon) : theme;
}

} // namespace


QString DelMsgText(bool recycleBin, const QString &path, const QFontMetrics &metrics, int labelWidth) {
    const QString opening = recycleBin ? QStringLiteral("Are you sure you want to send")
                                       : QStringLiteral("Are you sure you want to delete");
    const QString tail = recycleBin ? QStringLiteral(" to the Recycle Bin?") : QStringLiteral("?");
    const QString ellipsis = recycleBin ? QStringLiteral("...'") : QStringLiteral("...'?");
    QString namePart = QStringLiteral(" '") + ExtractFileName(path) + QLatin1Char('\'');
    // Example, with made-up widths: if " 'holiday.jpg'...'?" measures 330 pixels against 323, the
    // first pass chops the closing quote and the message becomes "...delete 'holiday.jpg...'?".
    // Each further pass chops one more character until the quoted part and the ellipsis fit. A
    // name that fits at once keeps the plain message with no ellipsis.
    QString message = opening + namePart + tail;
    // The first character dropped is the closing quote, which the ellipsis brings back. The
    // loop ends at the latest when the name part is gone, however narrow the label.
    while (!namePart.isEmpty() && metrics.horizontalAdvance(namePart + ellipsis) > labelWidth) {
        namePart.chop(1);
        // Only the name part and the ellipsis are measured; the opening and the Recycle Bin tail
        // are left to the label's word wrap across its 49-pixel height.
        message = opening + namePart + ellipsis + (recycleBin ? QStringLiteral(" to the Recycle Bin?") : QString());
    }
    return message;
}

TfrmDelMsg::TfrmDelMsg(const DelMsgRequest &request, QWidget *parent)
    : QDialog(parent), recycleBin_(request.recycleBin) {
    setWindowTitle(request.caption);
    SetDialogFrame(this, DialogFrame::Message);
    setFixedSize(kClientWidth, kClientHeight);

    imgDelIco_ = new QLabel(this);
    imgDelIco_->setObjectName(QStringLiteral("imgDelIco"));
    imgDelIco_->setGeometry(15, 16, 32, 32);
    imgDelIco_->setPixmap(DeletePicture());
    // Hidden for the recycle bin, where paintEvent draws the trash icon over the same 32-pixel
    // spot instead.
    imgDelIco_->setVisible(!recycleBin_);

    lblMsg_ = new QLabel(this);
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    lblMsg_->setGeometry(62, 16, kLabelWidth, 49);
    lblMsg_->setWordWrap(true);
    lblMsg_->setTextFormat(Qt::PlainText);
    lblMsg_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg_->setText(DelMsgText(recycleBin_, request.path, lblMsg_->fontMetrics(), kLabelWidth));

    chkShowAgain_ = AddShowAgainBox(this, QStringLiteral("Do not ask me again."), 62, 78);

    btnYes_ = new QPushButton(QStringLiteral("&Yes"), this);
    btnYes_->setObjectName(QStringLiteral("btnYes"));
    btnYes_->setGeometry(236, 74, 80, 23);
    btnNo_ = new QPushButton(QStringLiteral("&No"), this);
    btnNo_->setObjectName(QStringLiteral("btnNo"));
    btnNo_->setGeometry(323, 74, 80, 23);
    for (QPushButton *b : {btnYes_, btnNo_})
        b->setAutoDefault(true);
    // Both buttons are auto-default, so the focused one takes Enter; Yes starts as the default and
    // with the focus, so Enter alone answers Yes.
    btnYes_->setDefault(true);
    btnYes_->setFocus();
    connect(btnYes_, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo_, &QPushButton::clicked, this, [this] { done(mrNo); });

    // Releasing Escape answers No whatever has the focus.
    InstallClosingKeys(this, mrNo, false);
}

// Closes with mrNo rather than QDialog's own rejected code, so the caller sees a No answer.
void TfrmDelMsg::reject() { done(mrNo); }

void TfrmDelMsg::paintEvent(QPaintEvent *event) {
    QDialog::paintEvent(event);
    if (recycleBin_) {
        QPainter p(this);
        RecycleBinIcon().paint(&p, QRect(15, 15, 32, 32));
    }
}

DelMsgAnswer RunDelMsgDialog(const DelMsgRequest &request) {
    // The tick is passed on as doNotAskAgain whatever the result.
    const SilenceableAnswer answer = AskWithDialog<TfrmDelMsg>(request);
    return DelMsgAnswer{answer.result == mrYes ? mrYes : mrNo, answer.ticked};  // anything but Yes is No
}

int ShowDelMsg(bool recycleBin, const QString &path, const QString &key, const QString &valueName,
               const QString &caption, const DelMsgAsker &ask) {
    const DelMsgRequest request{recycleBin, path, key, valueName, caption};
    return AskUnlessSilenced(key, valueName, mrYes, [&] {
        // An empty asker falls back to the dialog as well, so a caller passing {} still gets the
        // question; the lambda hands the answer and the tick back to AskUnlessSilenced.
        const DelMsgAnswer given = ask ? ask(request) : RunDelMsgDialog(request);
        return SilenceableAnswer{given.result, given.doNotAskAgain};
    });
}
