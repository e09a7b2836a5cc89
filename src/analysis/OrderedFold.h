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

    // Hands in a block's partial and folds every partial now in order. Returns a folded
    // partial to fill again (empty when none is spare).
    Partial Deliver(int block, Partial partial)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_waiting.emplace(block, std::move(partial));
        while (!m_waiting.empty() && m_waiting.begin()->first == m_folded) {
            m_fold(m_waiting.begin()->second);
            m_spares.push_back(std::move(m_waiting.begin()->second));
            m_waiting.erase(m_waiting.begin());
            ++m_folded;
        }
        m_moved.notify_all();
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
    bool m_stopped = false;
};

} // namespace analysis
