/*
 * Shares one byte budget among threads, with holdings recorded per thread id under one mutex. A
 * Job installs its share as the thread's current one and, on destruction, releases what the thread
 * holds and restores the previous share, so Jobs must end in reverse order on the thread that made
 * them.
 */
#include "memory/MemoryShare.h"

#include "memory/MemoryBudget.h"

namespace {

thread_local MemoryShare* t_share = nullptr;

} // namespace

MemoryShare::MemoryShare(std::int64_t totalBytes, MemoryLimit limit) : m_total(totalBytes), m_limit(limit) {}

MemoryCheck MemoryShare::Take(std::int64_t needBytes)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // This reference outlives the wait below: map nodes stay put while other threads insert or
    // erase theirs.
    std::int64_t& mine = m_held[std::this_thread::get_id()];
    if (needBytes <= mine)
        return {.needBytes = needBytes};
    if (needBytes > m_total)
        return {.needBytes = needBytes, .availableBytes = m_total, .limit = m_limit};
    if (mine == 0)
        m_freed.wait(hold, [&] { return m_heldBytes == 0 || needBytes <= m_total - m_heldBytes; });
    m_heldBytes += needBytes - mine;
    mine = needBytes;
    return {.needBytes = needBytes};
}

std::int64_t MemoryShare::HeldBytes()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_heldBytes;
}

void MemoryShare::Release()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_held.find(std::this_thread::get_id());
        if (it == m_held.end())
            return;
        m_heldBytes -= it->second;
        m_held.erase(it);
    }
    // Waiters need different amounts, so all are woken to test again.
    m_freed.notify_all();
}

MemoryShare::Job::Job(MemoryShare* share) : m_share(share), m_previous(t_share)
{
    t_share = share;
}

MemoryShare::Job::~Job()
{
    if (m_share != nullptr)
        m_share->Release();
    t_share = m_previous;
}

MemoryShare* MemoryShare::OfThisThread()
{
    return t_share;
}
