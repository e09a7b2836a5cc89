// A temporary file in the making that SIGINT, SIGTERM or SIGHUP must not leave behind.
#pragma once

#include <sys/types.h>

#include <string>

namespace exporting {

// While a PendingTemporary holds a name, a handler of SIGINT, SIGTERM and SIGHUP removes
// that file before the signal takes its usual course (the previous handler, or the end of
// the process). The name is created and renamed with those signals held off, so that a
// signal either finds the file and removes it or finds it gone. SIGKILL cannot be caught:
// a killed process may still leave its temporary. A signal the process ignores stays
// ignored.
class PendingTemporary {
public:
    PendingTemporary() = default;
    ~PendingTemporary();
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;

    // Creates name with O_CREAT | O_EXCL and mode; the open descriptor, or -1 with errno.
    int Create(const char* name, mode_t mode);
    // Renames the file to target; 0, or -1 with errno (the file then stays to be removed).
    int RenameTo(const char* target);
    // Removes the file, if it was created and not renamed.
    void Remove();

private:
    void Disarm();

    std::string m_name;    // the file created and not yet renamed or removed; empty: none
    int m_slot = -1;       // the entry the handler reads the name from; -1: none free
};

} // namespace exporting
