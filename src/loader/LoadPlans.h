#pragma once
// The pictures of each source as load items, in wall order: what a load takes from the command
// line (or a later start's hand-off), the open dialog, folders and drops, and the wall itself
// for a reload. Pure functions of their input and the file system.

#include "loader/Loader.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The hand-off key's values (names folded to lower case: "count", "f1", ...). Each picture file
// runs the start-of-load step and counts k of n in the progress; a folder's pictures follow with
// their own count, the step before the first. Entries that are missing, empty, missing on disk
// or no picture files are passed over. An empty or non-positive Count gives nothing; a Count
// that is no number raises the conversion error.
QList<LoadItem> HandOffItems(const QMap<QString, QString> &handOff, bool recursive);

// Files chosen in the open dialog, in the dialog's order: the picture files, counted k of n over
// all chosen; the start-of-load step before the first file only, and only when it is a picture.
QList<LoadItem> ChosenFileItems(const QStringList &files);

// Files and folders dropped, browsed or loaded at start-up: the picture files, each folder expanded
// into its pictures; the start-of-load step before the first picture, progress over them all.
QList<LoadItem> PathItems(const QStringList &paths, bool recursive);

// The wall's own files for a reload: those still on disk, counted k of n over all.
QList<LoadItem> ReloadItems(const QStringList &paths);
