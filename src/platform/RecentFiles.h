#pragma once
// The desktop's list of recently used files: $XDG_DATA_HOME/recently-used.xbel (freedesktop
// desktop bookmarks), which file managers and open dialogs show as "Recent". Orvanta adds the
// pictures it opens there.
//
// The list belongs to every program of the user, so recording is careful: the entries of other
// programs are kept as they are; the file is replaced atomically under a lock file, and written
// only when nobody changed it since it was read; a list that cannot be read as a bookmark file,
// that is larger than kRecentFilesMaxBytes, or that the user made a link or read-only (a common
// way to switch the list off) is left alone and nothing is recorded.

#include <QString>

namespace platform {

// The name and command line Orvanta registers itself with in an entry.
inline constexpr char kRecentApplicationName[] = "Orvanta";
inline constexpr char kRecentApplicationExec[] = "orvanta %u";

// At most this many entries carry Orvanta: beyond it, Orvanta leaves its oldest entries (an
// entry no other program registered is removed, otherwise only Orvanta's mark in it).
inline constexpr int kRecentFilesMaxOwnEntries = 500;
// A larger list is not read (and so not changed).
inline constexpr qint64 kRecentFilesMaxBytes = 16 * 1024 * 1024;

enum class RecentFileOutcome {
    Recorded,     // the entry was added or updated
    NotAFile,     // the path is not an absolute path of an existing regular file
    ListDisabled, // the list is a link, not a regular file, or not writable: left alone
    ListDamaged,  // the list is not a bookmark file or too large: left alone
    ListBusy,     // another writer held the lock or kept changing the list: nothing written
    WriteFailed,  // the folder or the new list could not be written: the old list stays
};

// $XDG_DATA_HOME/recently-used.xbel ($HOME/.local/share/... when unset); empty when neither
// gives an absolute folder.
QString RecentFilesPath();

// Records the file at `path` (absolute) with its MIME type, as opened now by Orvanta: adds an
// entry or updates the one already there (times, MIME type, Orvanta's count).
RecentFileOutcome RecordRecentFile(const QString &path, const QString &mimeType);

} // namespace platform
