#pragma once
// Orvanta's plain, error and warning message boxes (caption "Orvanta").

#include "dialogs/MsgTypes.h"

#include <QString>

class QWidget;

enum class StdMessageKind { Plain, Error, WarningYesNo };

// Returns mrOk, or mrYes / mrNo for the question (closing the box answers No).
int ShowStdMessage(StdMessageKind kind, const QString &text, QWidget *parent = nullptr);

