#pragma once
// Files of the user's own caches: read without ever blocking on a pipe or a device under a file's
// name, written to folders only the user can enter, through temporary names that are renamed
// into place so readers see a whole file or none.

#include <QByteArray>

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// Opens the file for reading (close-on-exec, never blocking, plus extraFlags such as
// O_NOFOLLOW); the descriptor when it is a regular file, with its facts in st; -1 otherwise.
int OpenRegularFile(const QByteArray &path, struct stat &st, int extraFlags = 0);

// Reads exactly size bytes at offset; false on an error or an early end.
bool ReadAllAt(int fd, void *out, size_t size, off_t offset);

// Writes every byte; false on an error.
bool WriteAll(int fd, const void *data, size_t size);

// Creates the folder and its missing parents, each new one with mode 0700.
bool MakePrivateFolders(const QByteArray &folder);

// A name for a temporary file that no other thread or process picks: prefix, the process id, a
// counter and a random number.
QByteArray UniqueTemporaryName(const QByteArray &prefix);

} // namespace platform
