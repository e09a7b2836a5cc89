// Acts on a modal window that the code under test opens and waits in: polls for it,
// since the caller is blocked in its exec(). Every path ends that exec(): the window is
// closed after the act if the act left it open (an ASSERT in the act returns early),
// and at the deadline whatever modal window is up then is closed and the test fails.
// A watch that never saw its window fails the test when it goes out of scope.
//
//   WhenModal<QPrintDialog> watch([&](QPrintDialog* dialog) { ...; dialog->reject(); });
//   view.OnFilePrint();
#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace test {

inline void CloseModal(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

template <typename T>
class WhenModal {
public:
    static constexpr int kDeadlineMs = 5000;

    explicit WhenModal(std::function<void(T*)> act)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, act = std::move(act)] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* window = dynamic_cast<T*>(modal); window != nullptr && window->isVisible()) {
                m_timer.stop();
                m_seen = true;
                QPointer<QWidget> guard(window);
                act(window);
                if (guard && guard->isVisible())
                    CloseModal(guard);
                return;
            }
            if (m_clock.elapsed() > kDeadlineMs) {
                m_timer.stop();
                m_timedOut = true;
                ADD_FAILURE() << "no modal window of the awaited kind within " << kDeadlineMs << " ms";
                if (modal != nullptr)
                    CloseModal(modal);
            }
        });
        m_timer.start();
    }

    ~WhenModal()
    {
        m_timer.stop();
        if (!m_seen && !m_timedOut)
            ADD_FAILURE() << "the awaited modal window never opened";
    }

    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

    bool Seen() const { return m_seen; }

private:
    QElapsedTimer m_clock;
    bool m_seen = false;
    bool m_timedOut = false;
    QTimer m_timer;
};

} // namespace test
