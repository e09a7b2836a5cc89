// Counts the paints a widget finishes (after its own paint handler has run), for the
// benchmarks that time an input to the finished repaint.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

class BenchPaintCounter : public QObject {
public:
    explicit BenchPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    long count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // Let the widget paint first, then count it as finished.
        static_cast<QWidget*>(watched)->removeEventFilter(this);
        QApplication::sendEvent(watched, event);
        watched->installEventFilter(this);
        ++count;
        return true;
    }
};
