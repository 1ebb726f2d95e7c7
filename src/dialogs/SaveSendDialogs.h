#pragma once
// The save dialog of "Save Picture As...", and the file URL that "Send to" > "Web Browser" and
// "Mail Recipient" hand on.

#include "util/FileOps.h"

#include <QString>

class QWidget;

// The save dialog dlgSavePicture set up as PrepareSaveDialog says: proposed name, default
// extension, the one filter, asks before overwriting, resizable. Empty when cancelled.
QString ChooseSaveFile(const SaveDialogSetup &setup, QWidget *parent);

// The URL of the picture's file; empty, after the source-not-found message, when there is no
// such file.
QString PictureFileUrl(const QString &source, FilePrompts &prompts);
