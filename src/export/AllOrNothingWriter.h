// Writing an output file so that a failure never leaves a cut file behind.
#pragma once

#include <QByteArray>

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

} // namespace exporting
