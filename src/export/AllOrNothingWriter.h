// Writing an output file so that a failure never leaves a cut file behind.
#pragma once

#include <QByteArray>
#include <functional>

#include "export/FileWriteResult.h"

namespace exporting {

// Writes bytes to the file named by path (its bytes as given, not re-encoded).
// A regular file, or a name that does not exist yet, is written to a new file in the
// same directory, flushed to disk and renamed over it: on any failure the new file is
// removed and the old one stays byte for byte. A symbolic link is followed and the file
// it points to is replaced; the link stays. A device or FIFO (or a link to one) is
// written in place, since replacing it would destroy the node.
FileWriteResult WriteAllOrNothing(const QByteArray& path, const QByteArray& bytes);

// True when both names exist and are the same file (links followed, hard links too).
bool IsSameFile(const QByteArray& a, const QByteArray& b);

class PendingTemporary;

// The same for an output made piece by piece (a long batch's rows): Append writes each
// piece to the new file beside the target as it comes, so that little is left to write
// at the end, and Commit synchronises it and renames it over the target. Where no new
// file can be had or a piece cannot be written (a device, a FIFO, a full disk), Commit
// writes the whole output with WriteAllOrNothing, as if it had been given at once, and
// says what that says. Destroyed uncommitted, the new file is removed.
class AllOrNothingWriter {
public:
    explicit AllOrNothingWriter(const QByteArray& path);
    ~AllOrNothingWriter();
    AllOrNothingWriter(const AllOrNothingWriter&) = delete;
    AllOrNothingWriter& operator=(const AllOrNothingWriter&) = delete;

    void Append(const QByteArray& bytes);
    // whole: every piece appended, in order, made only where the pieces could not be written.
    FileWriteResult Commit(const std::function<QByteArray()>& whole);

private:
    void Abandon();

    QByteArray m_path;
    QByteArray m_target;  // links followed
    PendingTemporary* m_temporary = nullptr;
    int m_fd = -1;        // the new file while every piece has gone into it; -1: none
};

} // namespace exporting
