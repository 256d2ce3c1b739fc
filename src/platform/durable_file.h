// Small POSIX helpers for replacing a file so that a crash or a full disk
// never leaves a half-written one behind. Errors come back as the system's
// own text (strerror).
#pragma once

#include <QString>

namespace hd::durable {

// The path a save must really write: symbolic links are followed to the
// last one's target, which may not exist yet. False on a loop or an error.
bool final_target(const QString &path, QString &out, QString *error);

// Removes what an interrupted earlier save left at `path`. Nothing there is
// fine; a folder in the way, or a file that cannot be removed, is an error,
// which names the leftover by its file name (the caller names the folder).
bool remove_stale(const QString &path, QString *error);

// Creates `path`, which must not exist, with 0666 less the umask, or only
// for its owner when `private_bits` (until set_mode gives it its final bits).
bool create_new(const QString &path, bool private_bits, QString *error);

// Sets the permission bits exactly, whatever the umask.
bool set_mode(const QString &path, int mode, QString *error);

// Flushes a file's data, or a folder's entries (after a rename), to disk.
bool sync_file(const QString &path, QString *error);
bool sync_folder(const QString &path, QString *error);

// The folder part of a path ("." when there is none), and the name after it.
QString folder_of(const QString &path);
QString name_of(const QString &path);

}  // namespace hd::durable
