#include "export/PendingTemporary.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace exporting {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A few writers at a time (threads); a further one writes without the handler's cover.
constexpr int kSlots = 8;

struct Slot {
    std::atomic<bool> used{false};   // taken by a PendingTemporary
    std::atomic<bool> armed{false};  // name holds a file to remove
    char name[PATH_MAX + 1];
};

Slot g_slots[kSlots];
struct sigaction g_previous[kSignalCount];  // what each signal did before the handler
std::mutex g_installing;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags");

int IndexOf(int signal)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal)
            return i;
    return -1;
}

// Async-signal-safe only: unlink, sigaction, raise.
void RemovePendingAndPassOn(int signal)
{
    const int savedErrno = errno;
    for (Slot& slot : g_slots)
        if (slot.armed.load(std::memory_order_acquire))
            ::unlink(slot.name);
    // The signal is held off until the handler returns; then it meets what the process
    // had before: its own handler, or the default (the end of the process).
    const int index = IndexOf(signal);
    if (index >= 0) {
        ::sigaction(signal, &g_previous[index], nullptr);
        ::raise(signal);
    }
    errno = savedErrno;
}

// Puts the handler in place for every signal that does not have it; a program's own
// handler runs after it, a signal ignored stays ignored. Again on each use, since the
// handler gives way to the previous one once it has run.
void InstallHandler()
{
    const std::lock_guard<std::mutex> lock(g_installing);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0)
            continue;
        if (current.sa_handler == SIG_IGN || current.sa_handler == RemovePendingAndPassOn)
            continue;
        g_previous[i] = current;
        struct sigaction handler {};
        handler.sa_handler = RemovePendingAndPassOn;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &handler, nullptr);
    }
}

// Holds SIGINT, SIGTERM and SIGHUP off for the life of the object.
class SignalsHeldOff {
public:
    SignalsHeldOff()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    }
    ~SignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

private:
    sigset_t m_previous;
};

int TakeSlot()
{
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (g_slots[i].used.compare_exchange_strong(expected, true))
            return i;
    }
    return -1;
}

} // namespace

PendingTemporary::~PendingTemporary()
{
    Remove();
    if (m_slot >= 0) {
        g_slots[m_slot].armed.store(false, std::memory_order_release);
        g_slots[m_slot].used.store(false, std::memory_order_release);
    }
}

int PendingTemporary::Create(const char* name, mode_t mode)
{
    const std::size_t length = std::strlen(name);
    if (length > PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const SignalsHeldOff held;
    if (m_slot < 0) {
        m_slot = TakeSlot();
        if (m_slot >= 0)
            InstallHandler();
    }
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return fd;
    m_name = name;
    if (m_slot >= 0) {
        Slot& slot = g_slots[m_slot];
        std::memcpy(slot.name, name, length + 1);
        slot.armed.store(true, std::memory_order_release);
    }
    return fd;
}

void PendingTemporary::Disarm()
{
    m_name.clear();
    if (m_slot >= 0)
        g_slots[m_slot].armed.store(false, std::memory_order_release);
}

int PendingTemporary::RenameTo(const char* target)
{
    if (m_name.empty()) {
        errno = ENOENT;
        return -1;
    }
    const SignalsHeldOff held;
    if (::rename(m_name.c_str(), target) != 0)
        return -1;
    Disarm();
    return 0;
}

void PendingTemporary::Remove()
{
    if (m_name.empty())
        return;
    const SignalsHeldOff held;
    ::unlink(m_name.c_str());
    Disarm();
}

} // namespace exporting
