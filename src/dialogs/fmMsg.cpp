/*
 * Builds and runs the general message box. TfrmMsg sizes its form around an unwrapped label,
 * places the check box and a centred row of the requested buttons relative to the bottom edge, and
 * paints the icon itself. ShowMsg packs its arguments into a MsgRequest and passes it to the
 * asker, the dialog by default, through AskUnlessSilenced. RunMsgDialog passes the dialog's result
 * on unchanged.
 */
#include "dialogs/fmMsg.h"

#include "dialogs/DialogSupport.h"
#include "dialogs/MsgTypes.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {

constexpr int kClientWidth = 515;
constexpr int kDesignHeight = 171;
constexpr int kLabelLeft = 58;
constexpr int kLabelTop = 16;
constexpr int kLabelWidth = 440;
constexpr int kCheckTop = 111;  // at the design height
constexpr int kBandHeight = 35;
constexpr int kCellWidth = 81;

} // namespace

QString MsgCheckBoxCaption(MsgButtons buttons) {
    // Example: OK and Yes without No or Cancel still gets the "show" caption, while Yes and No
    // alone gets the "ask" caption.
    if ((buttons & mbOK) && !(buttons & (mbNo | mbCancel)))
        return QStringLiteral("Do not show this message again.");
    return QStringLiteral("Do not ask me again.");
}

TfrmMsg::TfrmMsg(const MsgRequest &request, QWidget *parent) : QDialog(parent), icon_(request.icon) {
    setWindowTitle(request.caption);
    SetDialogFrame(this, DialogFrame::Message);

    QString text = request.message;
    // Line breaks become single newlines before the label measures its size hint.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblMsg_ = new QLabel(text, this);
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    lblMsg_->setWordWrap(false);
    lblMsg_->setTextFormat(Qt::PlainText);
    lblMsg_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label does not wrap; a line wider than its 440 pixels widens the label and the form
    // rather than being cut.
    const QSize textSize = lblMsg_->sizeHint();
    const int labelWidth = std::max(kLabelWidth, textSize.width());
    // At 440 the two sides meet, because 58 + 440 + 17 is 515, so the form widens by exactly as
    // much as the text passes 440; a 500-pixel line gives a 575-pixel form.
    const int width = std::max(kClientWidth, kLabelLeft + labelWidth + 17);
    // A zero or negative client height becomes 1 pixel; every vertical position below is measured
    // from this height.
    const int height = std::max(request.clientHeight, 1);
    lblMsg_->setGeometry(kLabelLeft, kLabelTop, labelWidth, std::max(textSize.height(), 13));

    // The check box keeps its distance from the bottom edge: on a form 200 pixels high it sits at
    // 111 + 29 = 140.
    chkShowAgain_ = AddShowAgainBox(this, MsgCheckBoxCaption(request.buttons), kLabelLeft,
                                    kCheckTop + (height - kDesignHeight));

    static const struct { MsgButtons bit; const char *caption; const char *name; int result; } kCells[4] = {
        {mbOK, "&OK", "btnOK", mrOk},
        {mbYes, "&Yes", "btnYes", mrYes},
        {mbNo, "&No", "btnNo", mrNo},
        {mbCancel, "&Cancel", "btnCancel", mrCancel},
    };
    int shown = 0;
    for (const auto &c : kCells)
        shown += (request.buttons & c.bit) ? 1 : 0;
    // Example: Yes and No on a 515-wide form give rowLeft (515 - 162) / 2 = 176. Yes then sits at
    // 179 and No at 260, each 75 wide and centred in an 81-pixel cell, and 6 pixels below the top
    // of the 35-pixel band.
    const int rowLeft = (width - shown * kCellWidth) / 2;
    const int bandTop = height - kBandHeight;
    int cell = 0;
    QPushButton *first = nullptr;
    for (int i = 0; i < 4; ++i) {
        if (!(request.buttons & kCells[i].bit))
            continue;
        auto *b = new QPushButton(QString::fromLatin1(kCells[i].caption), this);
        b->setObjectName(QString::fromLatin1(kCells[i].name));
        b->setGeometry(rowLeft + cell * kCellWidth + (kCellWidth - 75) / 2, bandTop + (kBandHeight - 23) / 2, 75, 23);
        b->setAutoDefault(true);
        const int result = kCells[i].result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        // Slots follow the table, not the row, so each accessor finds its button at a fixed index
        // and absent buttons stay null.
        buttons_[i] = b;
        if (!first)
            first = b;
        ++cell;
    }
    setFixedSize(width, height);
    // The first shown button in table order (OK, Yes, No, Cancel) becomes the default and takes
    // the focus; with no buttons, none does.
    if (first) {
        first->setDefault(true);
        first->setFocus();
    }
    // Releasing Escape answers No whatever has the focus and whatever the buttons.
    InstallClosingKeys(this, mrNo, false);
}

// Closes with mrCancel rather than QDialog's own rejected code.
void TfrmMsg::reject() { done(mrCancel); }

void TfrmMsg::paintEvent(QPaintEvent *event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    // Loaded on every paint, so the icon is there again after the dialog was covered.
    MsgIconImage(icon_).paint(&p, QRect(12, 10, 32, 32));
}

MsgAnswer RunMsgDialog(const MsgRequest &request) {
    const SilenceableAnswer answer = AskWithDialog<TfrmMsg>(request);
    return MsgAnswer{answer.result, answer.ticked};
}

int ShowMsg(int clientHeight, const QString &message, MsgButtons buttons, MsgIcon icon,
            const QString &key, const QString &valueName, const QString &caption, const MsgAsker &ask) {
    // A silenced message answers Yes when offered, else OK. No call passes a set without Yes
    // or OK; the silenced message then counts as cancelled.
    const int silenced = (buttons & mbYes) ? mrYes : (buttons & mbOK) ? mrOk : mrCancel;
    const MsgRequest request{clientHeight, message, buttons, icon, key, valueName, caption};
    return AskUnlessSilenced(key, valueName, silenced, [&] {
        const MsgAnswer given = ask ? ask(request) : RunMsgDialog(request);
        return SilenceableAnswer{given.result, given.doNotShowAgain};
    });
}
