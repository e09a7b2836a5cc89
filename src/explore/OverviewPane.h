// The whole file at a glance, beside the view: its spectrogram above the min/max
// waveform of the analysed channel, with the analysed frame marked. A click or drag
// moves the frame to that moment; the wheel with Ctrl zooms in time around the
// pointer and a drag with the middle button pans. The pictures are computed on other
// threads (a quiet BackgroundJob) as soon as a file is loaded and drawn as they grow; the
// view's paint never waits for them. It keeps no signal: it reads the main view's record
// or the source the view shows, and stops reading before the view frees it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "source/SignalSource.h"
#include "base/AfxTypes.h"

class BackgroundJob;
class CSonalyxView;

class OverviewPane : public QWidget {
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 300;
    // The shortest stretch a zoom shows, in frames.
    static constexpr std::int64_t kMinSpanFrames = 1024;

    // source gives the main view, or nullptr once it is gone.
    OverviewPane(std::function<CSonalyxView*()> source, QWidget* parent);
    ~OverviewPane() override;

    // The view is about to paint: a new file, window kind or channel starts the pictures
    // again; a moved frame repaints the mark.
    void Follow();

    // Whether the pictures of the stretch shown are complete (tests, benchmarks).
    bool IsReady() const;
    // The waveform's highest sample of each column, against the full scale (tests).
    const std::vector<float>& WaveformHigh() const { return m_waveHigh; }
    std::int64_t FromFrame() const { return m_fromFrame; }
    std::int64_t ToFrame() const { return m_toFrame; }
    // Shows frames [from, to) of the signal, within it and no shorter than kMinSpanFrames.
    void SetStretch(std::int64_t from, std::int64_t to);
    // The sample under x in the pane.
    std::int64_t FrameAt(int x) const;
    // Moves the view's frame to start at frame, as a click does.
    void MoveFrameTo(std::int64_t frame);
    QSize sizeHint() const override;
    // What the pane shows under (x, y): time, frequency and level; empty off the spectrogram
    // or where its levels are not yet known.
    QString ReadingAt(int x, int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Job;
    // What the pictures show; any change starts them again.
    struct Subject {
        std::uint64_t load = 0;  // the view's load number: a new signal whatever its address
        const void* samples = nullptr;  // the record's left channel or the source shown; null: nothing loaded
        std::int64_t frames = 0;
        int rateHz = 0;
        int kind = 0;
        ChannelChoice::Kind channelKind = ChannelChoice::Kind::Index;
        int channelIndex = 0;
        std::int64_t from = 0;
        std::int64_t to = 0;
        int columns = 0;
        int rows = 0;
        bool logFrequency = false;
        friend bool operator==(const Subject&, const Subject&) = default;
    };
    Subject SubjectNow(const CSonalyxView& view) const;
    void Start(const CSonalyxView& view, const Subject& subject);
    void Stop();
    void Progress(std::uint64_t generation);

    std::function<CSonalyxView*()> m_source;
    CSonalyxView* m_pHooked = nullptr;  // the view whose buffers the job reads; never followed
    std::shared_ptr<OverviewPane*> m_alive;  // what the view's hook reaches the pane through
    std::unique_ptr<Job> m_job;
    BackgroundJob* m_pWorker;  // runs the job; a child of the pane
    std::uint64_t m_generation = 0;
    Subject m_subject;
    std::int64_t m_fromFrame = 0;
    std::int64_t m_toFrame = 0;
    std::int64_t m_frameStart = -1;  // the analysed samples
    std::int64_t m_frameLength = 0;
    // The spectrogram's colours so far, top row first, and the waveform.
    std::vector<COLORREF> m_pixels;
    std::vector<float> m_rowLevels;  // the levels the pixels show, column after column, row 0 lowest
    int m_pixelColumnsDone = 0;
    std::vector<float> m_waveLow;
    std::vector<float> m_waveHigh;
    bool m_bDragging = false;
    bool m_bPanning = false;
    int m_nPanFromX = 0;
    std::int64_t m_panFrom = 0;
    int m_nWheelRemainder = 0;
};
