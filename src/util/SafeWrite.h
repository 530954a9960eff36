#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

// Writes that either happen whole or leave the old bytes. Every system call is
// checked: a buffered writer that reports success after a failed write (a full
// disk) would replace a file by an empty one.
namespace SafeWrite {

// Writes all size bytes to fd, going on after short writes and interrupted
// calls. False, with errno set, when a write fails.
bool WriteAll(int fd, const char *data, qsizetype size);

// Replaces the file at path (through a symbolic link: its target) with bytes: a
// new file beside it is written, synced and renamed over the old one, and the
// folder is synced. The file keeps its permissions (and its owner where allowed);
// a new file gets 0666 less the umask. On failure the file keeps its old bytes,
// nothing is left behind and errno says why. On success, written (when given)
// gets the status of the new file.
bool ReplaceFile(const QString &path, const QByteArray &bytes, struct stat *written = nullptr);

// The steps of ReplaceFile that tests can make fail, as if their system call had
// failed with EIO: a full disk or a broken device cannot be had on demand.
enum class Step { Create, Write, Sync, Close, Rename };
void FailStepForTesting(std::optional<Step> step);

} // namespace SafeWrite
