// What became of writing one output file: the step that failed and its errno.
#pragma once

namespace exporting {

// Access: an existing file the user may not write (its mode or ACL).
enum class FileWriteStep { None, Resolve, Access, Create, Truncate, Write, Sync, Close, Rename };

struct FileWriteResult {
    FileWriteStep failedStep = FileWriteStep::None;
    int error = 0;  // errno of the failed step

    explicit operator bool() const { return failedStep == FileWriteStep::None; }
};

} // namespace exporting
