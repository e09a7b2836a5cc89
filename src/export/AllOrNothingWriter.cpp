#include "export/AllOrNothingWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "export/PendingTemporary.h"

namespace exporting {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit

FileWriteResult Failed(FileWriteStep step, int error) { return {step, error}; }

// Follows symbolic links of the last component to the name that is finally written.
// A link to a name that does not exist yet gives that name.
bool ResolveLinks(QByteArray& path, int& error)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            if (errno == ENOENT)
                return true;
            error = errno;
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        if (length < 0 || static_cast<size_t>(length) >= sizeof target) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const QByteArray next(target, static_cast<qsizetype>(length));
        if (next.startsWith('/')) {
            path = next;
        } else {
            const qsizetype slash = path.lastIndexOf('/');
            path = slash < 0 ? next : path.left(slash + 1) + next;
        }
    }
    error = ELOOP;
    return false;
}

QByteArray DirectoryOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

bool WriteFully(int fd, const QByteArray& bytes, int& error)
{
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// A FIFO whose reader has gone must give EPIPE, not end the process.
bool WriteFullyWithoutSigpipe(int fd, const QByteArray& bytes, int& error)
{
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const bool ok = WriteFully(fd, bytes, error);
    if (!ok && error == EPIPE) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

FileWriteResult WriteInPlace(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Failed(FileWriteStep::Create, errno);
    int error = 0;
    const bool written = WriteFullyWithoutSigpipe(fd, bytes, error);
    if (::close(fd) != 0 && written)
        return Failed(FileWriteStep::Close, errno);
    return written ? FileWriteResult{} : Failed(FileWriteStep::Write, error);
}

// EINVAL: a file system that has nothing to synchronise; the data is as written.
bool Synchronise(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

// A regular file that cannot be replaced but may be written: its bytes are overwritten,
// the file (owner, links, mount) stays. bytes is complete before the file is touched.
FileWriteResult OverwriteRegularFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Failed(FileWriteStep::Create, errno);
    const auto fail = [fd](FileWriteStep step, int error) {
        ::close(fd);
        return Failed(step, error);
    };
    if (::ftruncate(fd, 0) != 0)
        return fail(FileWriteStep::Truncate, errno);
    int error = 0;
    if (!WriteFully(fd, bytes, error))
        return fail(FileWriteStep::Write, error);
    if (!Synchronise(fd))
        return fail(FileWriteStep::Sync, errno);
    if (::close(fd) != 0)
        return Failed(FileWriteStep::Close, errno);
    return {};
}

// Why a new file beside the target, or the rename over it, may fail where the target
// itself can still be written: a directory the user may not write to, a sticky
// directory and another user's file, a file mounted over, another file system.
bool ReplacementRefused(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EBUSY || error == EXDEV;
}

bool MayWrite(const QByteArray& path) { return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0; }

// For tests only: the time a complete temporary waits before it is synchronised and
// renamed, so that a test can interrupt the process in that moment.
void HoldCompleteTemporaryForTests()
{
    const char* value = std::getenv("SONALYX_TEST_HOLD_TEMPORARY_MS");
    if (value == nullptr)
        return;
    const long ms = std::strtol(value, nullptr, 10);
    if (ms <= 0 || ms > 60000)
        return;
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

// A new name beside target, hidden, that no other file has. Only the start of target's
// name goes into it, so that a target as long as the directory allows still gets one.
int CreateTemporary(const QByteArray& target, PendingTemporary& temporary)
{
    constexpr qsizetype kBaseBytes = 32;
    static std::atomic<unsigned> counter{0};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray base = target.mid(slash + 1, kBaseBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long tag = static_cast<unsigned long>(::getpid()) * 1000003UL +
                                  static_cast<unsigned long>(std::time(nullptr)) + counter++;
        const QByteArray name = target.left(slash + 1) + "." + base + "." +
                                QByteArray::number(static_cast<qulonglong>(tag), 36) + ".tmp";
        // Mode 0666 under the umask, as a file the program created directly.
        const int fd = temporary.Create(name.constData(), 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

FileWriteResult ReplaceFile(const QByteArray& target, const QByteArray& bytes, const struct stat* existing)
{
    // Where no new file can be made beside an existing target, or put in its place, the
    // target is written in place, as long as the user may write it.
    const auto inPlaceOr = [&](FileWriteStep step, int error) {
        if (existing != nullptr && ReplacementRefused(error) && MayWrite(target))
            return OverwriteRegularFile(target, bytes);
        return Failed(step, error);
    };
    PendingTemporary temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
        return inPlaceOr(FileWriteStep::Create, errno);
    const auto abandon = [&](FileWriteStep step, int error) {
        temporary.Remove();
        return Failed(step, error);
    };
    int error = 0;
    if (existing != nullptr)
        (void)::fchmod(fd, existing->st_mode & 07777);  // keep the old file's permissions
    if (!WriteFully(fd, bytes, error)) {
        ::close(fd);
        return abandon(FileWriteStep::Write, error);
    }
    HoldCompleteTemporaryForTests();
    if (!Synchronise(fd)) {
        error = errno;
        ::close(fd);
        return abandon(FileWriteStep::Sync, error);
    }
    if (::close(fd) != 0)
        return abandon(FileWriteStep::Close, errno);
    if (temporary.RenameTo(target.constData()) != 0) {
        error = errno;
        temporary.Remove();
        return inPlaceOr(FileWriteStep::Rename, error);
    }
    // The rename itself reaches the disk with the directory.
    const int dir = ::open(DirectoryOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace

FileWriteResult WriteAllOrNothing(const QByteArray& path, const QByteArray& bytes)
{
    QByteArray target = path;
    int error = 0;
    if (!ResolveLinks(target, error))
        return Failed(FileWriteStep::Resolve, error);
    struct stat st {};
    if (::stat(target.constData(), &st) != 0) {
        if (errno != ENOENT)
            return Failed(FileWriteStep::Resolve, errno);
        return ReplaceFile(target, bytes, nullptr);
    }
    if (!S_ISREG(st.st_mode))
        return WriteInPlace(target, bytes);
    // As the shell's ">" and cp: a file the user may not write is not replaced either.
    if (!MayWrite(target))
        return Failed(FileWriteStep::Access, errno);
    return ReplaceFile(target, bytes, &st);
}

AllOrNothingWriter::AllOrNothingWriter(const QByteArray& path) : m_path(path), m_target(path)
{
    int error = 0;
    if (!ResolveLinks(m_target, error))
        return;
    struct stat st {};
    const bool existing = ::stat(m_target.constData(), &st) == 0;
    // A device or FIFO is written in place, and a file the user may not write is refused:
    // both at Commit, by WriteAllOrNothing.
    if ((existing && (!S_ISREG(st.st_mode) || !MayWrite(m_target))) || (!existing && errno != ENOENT))
        return;
    m_temporary = new PendingTemporary;
    m_fd = CreateTemporary(m_target, *m_temporary);
    if (m_fd >= 0 && existing)
        (void)::fchmod(m_fd, st.st_mode & 07777);  // keep the old file's permissions
}

AllOrNothingWriter::~AllOrNothingWriter()
{
    Abandon();
    delete m_temporary;
}

void AllOrNothingWriter::Abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_temporary != nullptr)
        m_temporary->Remove();
}

void AllOrNothingWriter::Append(const QByteArray& bytes)
{
    int error = 0;
    if (m_fd >= 0 && !WriteFully(m_fd, bytes, error))
        Abandon();  // Commit writes the whole, and says why it cannot
}

FileWriteResult AllOrNothingWriter::Commit(const std::function<QByteArray()>& whole)
{
    if (m_fd >= 0) {
        HoldCompleteTemporaryForTests();
        const bool synchronised = Synchronise(m_fd);
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (synchronised && closed && m_temporary->RenameTo(m_target.constData()) == 0) {
            const int dir = ::open(DirectoryOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                (void)::fsync(dir);
                ::close(dir);
            }
            return {};
        }
    }
    Abandon();
    return WriteAllOrNothing(m_path, whole());
}

bool IsSameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.constData(), &sa) != 0 || ::stat(b.constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace exporting
