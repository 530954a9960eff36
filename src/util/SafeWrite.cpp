#include "util/SafeWrite.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace SafeWrite {
namespace {

std::optional<Step> failingStep;

// True, with errno set as the system call would set it, when a test makes step fail.
bool FailsOnPurpose(Step step)
{
    if (failingStep != step)
        return false;
    errno = EIO;
    return true;
}

// The file the bytes go to: path itself, or the file its symbolic links lead
// to. Empty when path is a link that leads nowhere: nothing is created through it.
QByteArray TargetOf(const QByteArray &path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved))
        return resolved;
    if (errno != ENOENT)
        return {};
    struct stat link{};
    if (::lstat(path.constData(), &link) == 0)
        return {}; // errno stays ENOENT
    return path;
}

QByteArray FolderOf(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : target.first(slash);
}

// A new file with a name of its own beside target. The mode is filtered by the umask.
int CreateBeside(const QByteArray &target, mode_t mode, QByteArray &tempPath)
{
    const qsizetype slash = target.lastIndexOf('/');
    // Short enough for any file system's name limit whatever the target's name.
    const QByteArray name = target.sliced(slash + 1).first(qMin<qsizetype>(target.size() - slash - 1, 200));
    const QByteArray folder = target.first(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + '.' + name + '.'
                   + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Owner first: a change of owner clears the set-user-ID and set-group-ID bits.
// Only root may give a file away; anyone else keeps the file as their own.
bool TakeOverOwnerAndMode(int fd, const struct stat &old)
{
    (void)::fchown(fd, old.st_uid, old.st_gid);
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Once the rename is done, the folder holds either the old or the new file, each
// whole; a failed sync of the folder loses neither, so it fails nothing.
void SyncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// The new file's status after the rename (which changes its ctime), when the
// path still leads to it.
struct stat StatusAfterRename(const QByteArray &target, const struct stat &beforeRename)
{
    struct stat now{};
    if (::stat(target.constData(), &now) == 0 && now.st_dev == beforeRename.st_dev
        && now.st_ino == beforeRename.st_ino)
        return now;
    return beforeRename;
}

// Closes fd and removes the unfinished file, keeping the errno of the failure.
bool Abandon(int fd, const QByteArray &tempPath)
{
    const int failure = errno;
    if (fd >= 0)
        ::close(fd);
    ::unlink(tempPath.constData());
    errno = failure;
    return false;
}

} // namespace

bool WriteAll(int fd, const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO; // a regular file that takes nothing cannot take the rest either
            return false;
        }
        done += n;
    }
    return true;
}

bool ReplaceFile(const QString &path, const QByteArray &bytes, struct stat *written)
{
    const QByteArray target = TargetOf(QFile::encodeName(path));
    if (target.isEmpty())
        return false;
    struct stat old{};
    const bool replacing = ::stat(target.constData(), &old) == 0;

    QByteArray tempPath;
    const int fd = FailsOnPurpose(Step::Create) ? -1 : CreateBeside(target, replacing ? 0600 : 0666, tempPath);
    if (fd < 0)
        return false;
    struct stat status{};
    if ((replacing && !TakeOverOwnerAndMode(fd, old)) || FailsOnPurpose(Step::Write)
        || !WriteAll(fd, bytes.constData(), bytes.size()) || FailsOnPurpose(Step::Sync)
        || ::fsync(fd) != 0 || ::fstat(fd, &status) != 0)
        return Abandon(fd, tempPath);
    // Write errors of some file systems (NFS) show only when the file is closed.
    if (::close(fd) != 0 || FailsOnPurpose(Step::Close) || FailsOnPurpose(Step::Rename)
        || ::rename(tempPath.constData(), target.constData()) != 0)
        return Abandon(-1, tempPath);
    SyncFolder(FolderOf(target));
    if (written)
        *written = StatusAfterRename(target, status);
    return true;
}

void FailStepForTesting(std::optional<Step> step) { failingStep = step; }

} // namespace SafeWrite
