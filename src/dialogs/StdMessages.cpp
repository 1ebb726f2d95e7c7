/*
 * Shows one plain-text Qt message box, captioned Orvanta, in one of three kinds, and maps the
 * button pressed to the program's mr result codes.
 */
#include "dialogs/StdMessages.h"

#include <QMessageBox>

int ShowStdMessage(StdMessageKind kind, const QString &text, QWidget *parent) {
    QString shown = text;
    // CRLF breaks become single newlines, so each one shows as one line break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Orvanta"));
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);
    switch (kind) {
    case StdMessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case StdMessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case StdMessageKind::WarningYesNo:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Escape, or closing the box, answers No.
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    const int r = box.exec();
    // Plain and Error boxes give mrOk whatever exec() returned.
    if (kind != StdMessageKind::WarningYesNo)
        return mrOk;
    return r == QMessageBox::Yes ? mrYes : mrNo;
}
