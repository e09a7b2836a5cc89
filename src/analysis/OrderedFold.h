// Partial results of fixed blocks of work, handed out to the cores as they come free, and
// folded into the total in block order: the total (a sum of doubles) is then the same to
// the last digit on every run, whichever thread ran which block and however many ran.
// A block starts only while fewer than `window` blocks before it wait to be folded, which
// bounds the partials held at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace analysis {

template <class Partial>
class OrderedFold {
public:
    OrderedFold(int window, std::function<void(Partial&)> fold) : m_window(window), m_fold(std::move(fold)) {}

    // Waits until block may start; false once stopped.
    bool Admit(int block)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_moved.wait(hold, [&] { return m_stopped || block < m_folded + m_window; });
        return !m_stopped;
    }

    // Hands in a block's partial and folds every partial now in order: one thread folds at
    // a time, outside the lock, while the others hand in theirs and go on. Returns a
    // folded partial to fill again (empty when none is spare).
    Partial Deliver(int block, Partial partial)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_waiting.emplace(block, std::move(partial));
        if (!m_folding) {
            m_folding = true;
            while (!m_waiting.empty() && m_waiting.begin()->first == m_folded) {
                Partial next = std::move(m_waiting.begin()->second);
                m_waiting.erase(m_waiting.begin());
                hold.unlock();
                m_fold(next);
                hold.lock();
                m_spares.push_back(std::move(next));
                ++m_folded;
                m_moved.notify_all();
            }
            m_folding = false;
        }
        if (m_spares.empty())
            return Partial{};
        Partial spare = std::move(m_spares.back());
        m_spares.pop_back();
        return spare;
    }

    // Wakes and turns away every thread waiting to start a block (on a failure).
    void Stop()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = true;
        m_moved.notify_all();
    }

    int Folded() const
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_folded;
    }

private:
    const int m_window;
    std::function<void(Partial&)> m_fold;
    mutable std::mutex m_lock;
    std::condition_variable m_moved;
    std::map<int, Partial> m_waiting;
    std::vector<Partial> m_spares;
    int m_folded = 0;
    bool m_folding = false;
    bool m_stopped = false;
};

} // namespace analysis
