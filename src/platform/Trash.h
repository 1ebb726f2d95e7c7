#pragma once
// The freedesktop.org trash: moving a file into the user's trash so that a file manager can
// restore it. A file on the home file system goes into the home trash ($XDG_DATA_HOME/Trash);
// a file on another mount goes into that mount's top-directory trash ($topdir/.Trash/$uid when
// the administrator made a sticky .Trash there, else $topdir/.Trash-$uid). The info file is
// written first and the file is then renamed into the trash, so it never exists in two places
// and is never copied. When no trash can take the file it stays where it is: there is no
// fallback to deleting it.

#include <QString>

namespace platform {

struct TrashOutcome {
    bool Moved = false;
    QString TrashedPath;  // where the file is now (files/<name> of the trash used)
    QString InfoPath;     // its .trashinfo file
    QString Reason;       // why it was not moved; empty when it was
};

TrashOutcome MoveToTrash(const QString &path);

// The home trash folder: $XDG_DATA_HOME/Trash (~/.local/share/Trash when unset); empty when
// no absolute folder can be named.
QString HomeTrashFolder();

} // namespace platform
