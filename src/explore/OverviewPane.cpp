/*
 * Computes a waveform and a spectrogram of a stretch of the signal on a worker and paints as much
 * of them as has arrived. Follow compares a Subject built from the view with the one last started;
 * a difference makes Start cancel the old job and begin another. The worker fills the Job and
 * announces each step, and Progress, back on the pane's thread, turns the new columns into pixels
 * that paintEvent draws. Mouse and wheel input either moves the view's frame or changes the
 * stretch, which goes through Follow again. Stop has to join the worker before the Job or the
 * samples it reads are freed.
 */
#include "explore/OverviewPane.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/LongAnalysis.h"
#include "analysis/SpectrogramColumns.h"
#include "analysis/SpectrogramRows.h"
#include "analysis/WaveformColumns.h"
#include "explore/BackgroundJob.h"
#include "gdi/CDC.h"
#include "plot/OverviewPicture.h"
#include "plot/SpectrogramPalette.h"
#include "qt/paint/QtPainterSurface.h"
#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

namespace {

constexpr double kLowDb = -120.0;
constexpr double kHighDb = 0.0;
constexpr int kMaxLength = 1 << 14;
constexpr int kChunks = 16;  // the spectrogram shows in this many steps

// The channel the view analyses: the one chosen, when the signal has it.
ChannelChoice AnalysedChannel(const CSonalyxView& view)
{
    // A default ChannelChoice stands in when the signal lacks the chosen channel, so the Subject
    // holds the fallback and not the view's setting.
    return view.HasChannel(view.Channel()) ? view.Channel() : ChannelChoice{};
}

// What the pictures read: the record's buffers for the first two channels and their
// mix, the view's samples of the chosen channel beyond them (the record keeps two); or
// the source the view shows instead of the record, with the chosen channel.
struct OverviewSignal {
    CSonalyxView::AnalysedRecord record;  // keeps the shown source alive too
    const SignalSource* shown = nullptr;

    const SignalSource& Source() const { return shown != nullptr ? *shown : record.source; }
};

// Returned by value and captured by value in the worker's lambda, so the worker holds its own
// record and does not ask the view for anything while it runs.
OverviewSignal SignalOf(const CSonalyxView& view)
{
    OverviewSignal signal{view.AnalysedRecordSource(), nullptr};
    if (view.ShowsSourceInPlace()) {
        signal.shown = &view.ShownSource();
        signal.record.channel = view.AnalysedChannel();
    }
    return signal;
}

// The samples the pictures are of, or null for none.
const void* SamplesOf(const CSonalyxView& view)
{
    // The address serves as an identity in the Subject and as a test for null; the samples
    // themselves are read through SignalOf.
    if (!view.m_bLoaded)
        return nullptr;
    if (view.ShowsSourceInPlace())
        return &view.ShownSource();
    return view.m_pLeft;
}

// The rows from 0 Hz, or on a log scale from its floor, to half the rate.
template <class Subject>
analysis::SpectrogramRowScale RowScaleOf(const Subject& s)
{
    const double topHz = s.rateHz / 2.0;
    if (!s.logFrequency)
        return {topHz};
    // The floor is used only when the top lies more than a decade above it. Otherwise the scale
    // covers three decades below the top: a top of 50 Hz would then start at 0.05 Hz.
    return {topHz, topHz > PlotAxes::kLogFloorHz * 10.0 ? PlotAxes::kLogFloorHz : topHz / 1000.0, true};
}

} // namespace

// One computation: the worker writes here, the pane reads what it has announced.
struct OverviewPane::Job {
    // The flags are what makes the plain vectors below readable from the other thread: the worker
    // writes the data first and raises the flag after, and the pane reads the flag first and then
    // only the columns it covers.
    std::atomic<int> columnsDone{0};
    std::atomic<bool> waveDone{false};
    analysis::SpectrogramRequest request;
    std::vector<float> levels;  // columns x bins
    analysis::WaveformColumns wave;
};

OverviewPane::OverviewPane(std::function<CSonalyxView*()> source, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_alive(std::make_shared<OverviewPane*>(this)),
      m_pWorker(new BackgroundJob(this, this))
{
    setObjectName(QStringLiteral("OverviewPane"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 120);
    resize(kWidth, kHeight);
}

QSize OverviewPane::sizeHint() const { return {kWidth, kHeight}; }

OverviewPane::~OverviewPane()
{
    // The view may be gone already, or outlive the pane: its hook finds no pane from now on.
    m_alive.reset();
    // The worker writes into m_job, which is destroyed with the members, while m_pWorker as a
    // child goes only later in the QWidget destructor. The join therefore has to happen here.
    Stop();
}

OverviewPane::Subject OverviewPane::SubjectNow(const CSonalyxView& view) const
{
    const OverviewPicture::Layout layout = OverviewPicture::LayoutFor(width(), height());
    Subject s;
    s.load = view.LoadNumber();
    s.samples = SamplesOf(view);
    s.frames = view.m_bLoaded ? view.SignalFrames() : 0;
    s.rateHz = view.m_nSampleRate;
    s.kind = view.m_nWinType;
    const ChannelChoice channel = AnalysedChannel(view);
    s.channelKind = channel.kind;
    s.channelIndex = channel.index;
    // At least one column and one row, so that a pane too small for its layout still gives sizes
    // that can be allocated and divided by.
    s.columns = std::max(1, static_cast<int>(layout.spectrogram.right - layout.spectrogram.left));
    s.rows = std::max(1, static_cast<int>(layout.spectrogram.bottom - layout.spectrogram.top));
    s.from = m_fromFrame;
    s.to = m_toFrame;
    s.logFrequency = view.GetPlotAxes().logFrequency;
    return s;
}

void OverviewPane::Follow()
{
    CSonalyxView* view = m_source ? m_source() : nullptr;
    if (view == nullptr)
        return;
    // The hook is set once for each view, and holds the pane weakly, so it does nothing after the
    // destructor has reset m_alive. Clearing the Subject makes the next Follow start afresh.
    if (m_pHooked != view) {
        m_pHooked = view;
        // The next load may put its samples where these were: it is a new signal whatever its address.
        view->m_fnBeforeBuffersFreed = [alive = std::weak_ptr<OverviewPane*>(m_alive)] {
            if (const std::shared_ptr<OverviewPane*> pane = alive.lock()) {
                (*pane)->Stop();
                (*pane)->m_subject = Subject{};
            }
        };
    }
    // A new signal is shown whole. The stretch has to be set before SubjectNow, which copies it
    // into the Subject; a zoom within the same load number is kept.
    const bool newSignal = view->LoadNumber() != m_subject.load;
    if (newSignal) {
        m_fromFrame = 0;
        m_toFrame = view->m_bLoaded ? view->SignalFrames() : 0;
    }
    const Subject now = SubjectNow(*view);
    // The second condition tries again when the Subject is unchanged but no job is held, as after
    // the worker refused to start. A finished job stays in m_job, so complete pictures are not
    // computed twice.
    if (!(now == m_subject) || (!m_job && now.samples != nullptr && !IsReady()))
        Start(*view, now);
    // What the view analyses: its frame, or the span it averages.
    analysis::SampleSpan analysed{-1, 0};
    if (view->m_bLoaded) {
        // Of the signal shown: a file read in place may hold more frames than the record counts.
        SignalFacts facts = view->RecordSource().Facts();
        facts.frames = view->SignalFrames();
        analysed = analysis::AnalysedSamples(view->EffectiveLongAnalysis(), facts, view->m_nFftPos);
    }
    if (analysed.start != m_frameStart || analysed.count != m_frameLength) {
        m_frameStart = analysed.start;
        m_frameLength = analysed.count;
        update();
    }
}

// Cancel comes before the reset because the worker holds a raw pointer to the Job.
void OverviewPane::Stop()
{
    if (!m_job)
        return;
    m_pWorker->Cancel();  // joins the worker
    m_job.reset();
}

void OverviewPane::Start(const CSonalyxView& view, const Subject& subject)
{
    Stop();
    m_subject = subject;
    // Progress calls still queued from the job before carry the old number and are dropped, even
    // though m_job may hold a new job by the time they run.
    ++m_generation;
    // Columns not yet computed show the palette's lowest entry, and their levels are minus
    // infinity. Both arrays have columns x rows elements but different orders: pixels row after
    // row, levels column after column.
    m_pixels.assign(static_cast<std::size_t>(subject.columns) * static_cast<std::size_t>(subject.rows),
                    SpectrogramPalette::Entry(0));
    m_rowLevels.assign(m_pixels.size(), -std::numeric_limits<float>::infinity());
    m_pixelColumnsDone = 0;
    m_waveLow.clear();
    m_waveHigh.clear();
    update();
    // Returning here leaves the emptied pictures and no job, as when nothing is loaded.
    if (subject.samples == nullptr || subject.to <= subject.from || subject.rateHz <= 0)
        return;

    auto job = std::make_unique<Job>();
    const OverviewSignal signal = SignalOf(view);
    analysis::SpectrogramRequest& r = job->request;
    r.windowKind = subject.kind;
    r.channel = signal.record.channel;
    r.fromFrame = subject.from;
    r.toFrame = subject.to;
    r.columns = subject.columns;
    // A log axis spends its rows on the low frequencies: the finest bins there.
    r.fftLength = subject.logFrequency ? kMaxLength
                                       : analysis::SpectrogramLengthForRows(subject.rows, subject.rateHz, subject.rateHz / 2.0, kMaxLength);
    // Sized in full before the worker starts and not resized afterwards, so the pane can read
    // finished columns while the worker writes later ones in the same vector.
    job->levels.resize(static_cast<std::size_t>(r.columns) * static_cast<std::size_t>(r.fftLength / 2 + 1));

    // The pointer stays valid when the unique_ptr moves into m_job below, since only ownership
    // changes hands.
    Job* j = job.get();
    const std::uint64_t generation = m_generation;
    QPointer<OverviewPane> self(this);
    // Called on the worker. The queued connection makes Progress run in the pane's own thread,
    // where the pixels and the widget may be touched.
    const auto announce = [self, generation] {
        QMetaObject::invokeMethod(
            self.data(), [self, generation] { if (self) self->Progress(generation); }, Qt::QueuedConnection);
    };
    auto work = [j, signal, announce](BackgroundJob::Progress& progress) {
        const SignalSource& source = signal.Source();
        const ChannelChoice& channel = signal.record.channel;
        analysis::WaveformResult wave = analysis::ComputeWaveformColumns(source, channel, j->request.fromFrame, j->request.toFrame,
                                                                         j->request.columns, &progress.cancel);
        if (wave.cancelled || wave.error != SourceError::None)
            return;
        j->wave = std::move(wave.columns);
        // Set after the columns have been moved in; the other way round, Progress could copy a
        // half-written waveform.
        j->waveDone = true;
        announce();
        const int bins = j->request.fftLength / 2 + 1;
        // Rounded up, so that the steps number at most kChunks: 450 columns give (450 + 15) / 16 =
        // 29 a step, fifteen full steps and a last one of 15. Fewer than 16 columns go one at a
        // time.
        const int step = std::max(1, (j->request.columns + kChunks - 1) / kChunks);
        analysis::SpectrogramHooks hooks;
        hooks.cancel = &progress.cancel;
        for (int first = 0; first < j->request.columns; first += step) {
            const int count = std::min(step, j->request.columns - first);
            const analysis::SpectrogramError e = analysis::ComputeSpectrogramColumns(
                source, j->request, first, count, j->levels.data() + static_cast<std::size_t>(first) * static_cast<std::size_t>(bins),
                hooks);
            if (e != analysis::SpectrogramError::None)
                return;
            // The release pairs with the acquire in Progress: whoever reads this count also sees
            // the levels of the columns before it.
            j->columnsDone.store(first + count, std::memory_order_release);
            announce();
        }
    };
    BackgroundJob::Look look;
    look.quiet = true;  // the pictures grow as they come; the window never waits for them
    m_job = std::move(job);
    const auto guarded = [work](BackgroundJob::Progress& progress) {
        try {
            work(progress);
        } catch (const std::exception&) {  // no memory for the columns: the pictures stay as far as they came
        }
    };
    // Without a job the Subject stays as it is, and the next Follow finds it not ready and starts
    // again.
    if (!m_pWorker->Start(guarded, nullptr, nullptr, look))
        m_job.reset();
}

// Takes over all that is done by now, not just the step that was announced. When two steps finish
// before the first call runs, that call converts both and the second finds no new columns.
void OverviewPane::Progress(std::uint64_t generation)
{
    if (generation != m_generation || !m_job)
        return;
    Job& j = *m_job;
    // The copy is made once for each job, as Start empties m_waveLow. The test of the flag comes
    // first, since j.wave may be read only after it is set.
    if (j.waveDone.load(std::memory_order_acquire) && m_waveLow.empty()) {
        m_waveLow = j.wave.low;
        m_waveHigh = j.wave.high;
    }
    const int done = j.columnsDone.load(std::memory_order_acquire);
    const int bins = j.request.fftLength / 2 + 1;
    const int rows = m_subject.rows;
    const int columns = m_subject.columns;
    const double binHz = static_cast<double>(m_subject.rateHz) / j.request.fftLength;
    const analysis::SpectrogramRowScale scale = RowScaleOf(m_subject);
    for (int c = m_pixelColumnsDone; c < done; ++c) {
        float* levels = m_rowLevels.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(rows);
        analysis::SpectrogramColumnRows(j.levels.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bins), bins,
                                        binHz, rows, scale, levels);
        // Row 0 is the lowest frequency but the picture starts at the top, so the rows are turned
        // over: with 200 rows and 450 columns, row 0 of column 10 goes to pixel 199 * 450 + 10 =
        // 89560.
        for (int r = 0; r < rows; ++r)
            m_pixels[static_cast<std::size_t>(rows - 1 - r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)] =
                SpectrogramPalette::ColourOf(levels[static_cast<std::size_t>(r)], kLowDb, kHighDb);
    }
    m_pixelColumnsDone = std::max(m_pixelColumnsDone, done);
    update();
}

bool OverviewPane::IsReady() const
{
    // The waveform is tested too, because a Subject with no columns would otherwise match a count
    // of zero.
    return m_subject.samples != nullptr && m_pixelColumnsDone == m_subject.columns && !m_waveLow.empty();
}

void OverviewPane::SetStretch(std::int64_t from, std::int64_t to)
{
    const std::int64_t frames = m_subject.frames;
    if (frames <= 0)
        return;
    // The length is fixed first and the start moved to suit, so a stretch pushed past an end keeps
    // its length: of 100000 frames, [99000, 101000) becomes [98000, 100000). A signal shorter than
    // kMinSpanFrames is shown whole, the lower bound being its own length.
    const std::int64_t span = std::clamp(to - from, std::min(kMinSpanFrames, frames), frames);
    from = std::clamp<std::int64_t>(from, 0, frames - span);
    if (from == m_fromFrame && from + span == m_toFrame)
        return;
    m_fromFrame = from;
    m_toFrame = from + span;
    // The changed stretch makes the Subject differ, which starts the pictures again; the load
    // number is normally the same, so Follow does not reset the zoom.
    Follow();
}

std::int64_t OverviewPane::FrameAt(int x) const
{
    // Only the stretch is filled in, to map x with the same layout that paintEvent draws by.
    OverviewModel model;
    model.fromFrame = m_fromFrame;
    model.toFrame = m_toFrame;
    return OverviewPicture::FrameAtX(OverviewPicture::LayoutFor(width(), height()), model, x);
}

void OverviewPane::MoveFrameTo(std::int64_t frame)
{
    CSonalyxView* view = m_source ? m_source() : nullptr;
    if (view == nullptr || !view->m_bLoaded || view->m_nFrames <= 0)
        return;
    view->SetFrameAtSample(frame);
}

void OverviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Needed because WA_OpaquePaintEvent tells Qt not to clear the background.
    painter.fillRect(rect(), Qt::white);
    OverviewModel model;
    model.loaded = m_subject.samples != nullptr;
    model.fromFrame = m_fromFrame;
    model.toFrame = m_toFrame;
    model.sampleRateHz = m_subject.rateHz;
    model.pixels = m_pixels.data();
    model.columns = m_subject.columns;
    model.rows = m_subject.rows;
    model.columnsDone = m_pixelColumnsDone;
    model.waveLow = &m_waveLow;
    model.waveHigh = &m_waveHigh;
    model.frameStart = m_frameStart;
    model.frameLength = m_frameLength;
    const analysis::SpectrogramRowScale scale = RowScaleOf(m_subject);
    model.logFrequency = scale.log;
    model.lowHz = scale.lowHz;
    model.lowDb = kLowDb;
    model.highDb = kHighDb;
    QtPainterSurface surface(painter);
    CDC dc(&surface);
    OverviewPicture::Draw(dc, model, width(), height());
}

void OverviewPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bDragging = true;
        MoveFrameTo(FrameAt(event->position().toPoint().x()));
    } else if (event->button() == Qt::MiddleButton) {
        m_bPanning = true;
        m_nPanFromX = event->position().toPoint().x();
        // The start at the time of the press; the whole drag is measured from it.
        m_panFrom = m_fromFrame;
    }
    event->accept();
}

void OverviewPane::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_bDragging && (event->buttons() & Qt::LeftButton)) {
        MoveFrameTo(FrameAt(x));
    } else if (m_bPanning && (event->buttons() & Qt::MiddleButton)) {
        const OverviewPicture::Layout layout = OverviewPicture::LayoutFor(width(), height());
        const double perPixel = static_cast<double>(m_toFrame - m_fromFrame) /
                                std::max(1, static_cast<int>(layout.spectrogram.right - layout.spectrogram.left));
        // Counted from the press and not from the last move, so roundings do not add up. With
        // 45000 frames over 450 pixels, dragging 30 to the right shifts the stretch by -3000
        // frames, and the picture follows the pointer.
        const auto shift = static_cast<std::int64_t>(std::llround((m_nPanFromX - x) * perPixel));
        SetStretch(m_panFrom + shift, m_panFrom + shift + (m_toFrame - m_fromFrame));
    }
    event->accept();
}

void OverviewPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bDragging = false;
    if (event->button() == Qt::MiddleButton)
        m_bPanning = false;
    event->accept();
}

void OverviewPane::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Each notch away from the user shows a fifth less time around the pointer.
    m_nWheelRemainder += event->angleDelta().y();
    // Fine wheels send parts of a notch, which are saved up: three deltas of 50 make one notch and
    // leave 30. The division rounds towards zero, so the other direction works alike.
    const int notches = m_nWheelRemainder / 120;
    m_nWheelRemainder -= notches * 120;
    if (notches != 0) {
        const std::int64_t at = FrameAt(static_cast<int>(event->position().x()));
        const double factor = std::pow(0.8, notches);
        // Both ends move towards the pointer's frame by the same factor, so it stays under the
        // pointer: at 5000 in [0, 10000), one notch gives [1000, 9000). A negative count widens
        // the stretch, and SetStretch holds it to the signal.
        const double from = static_cast<double>(at) - static_cast<double>(at - m_fromFrame) * factor;
        const double to = static_cast<double>(at) + static_cast<double>(m_toFrame - at) * factor;
        auto first = static_cast<std::int64_t>(std::llround(from));
        auto last = static_cast<std::int64_t>(std::llround(to));
        if (last - first < kMinSpanFrames) {
            // Keep the pointer's frame where it is when the shortest span is reached.
            first = at - (at - m_fromFrame) * kMinSpanFrames / std::max<std::int64_t>(1, m_toFrame - m_fromFrame);
            last = first + kMinSpanFrames;
        }
        SetStretch(first, last);
    }
    event->accept();
}

QString OverviewPane::ReadingAt(int x, int y) const
{
    const OverviewPicture::Layout layout = OverviewPicture::LayoutFor(width(), height());
    const RECT& s = layout.spectrogram;
    const int columns = m_subject.columns;
    const int rows = m_subject.rows;
    if (x < s.left || x >= s.right || y < s.top || y >= s.bottom || columns <= 0 || rows <= 0 || m_subject.rateHz <= 0)
        return {};
    const int column = std::clamp(static_cast<int>((x - s.left) * static_cast<std::int64_t>(columns) / std::max(1, static_cast<int>(s.right - s.left))),
                                  0, columns - 1);
    // Columns beyond this still hold the filler from Start, not a measured level.
    if (column >= m_pixelColumnsDone)
        return {};
    // Counted up from the bottom, as m_rowLevels is: the lowest pixel line, y = bottom - 1, gives
    // row 0.
    const int row = std::clamp(static_cast<int>((s.bottom - 1 - y) * static_cast<std::int64_t>(rows) / std::max(1, static_cast<int>(s.bottom - s.top))),
                               0, rows - 1);
    const analysis::SpectrogramRowScale scale = RowScaleOf(m_subject);
    const double hz = scale.log || scale.lowHz != 0.0 ? scale.RowHz(row, rows) : analysis::SpectrogramRowHz(row, rows, scale.topHz);
    const double seconds = static_cast<double>(FrameAt(x)) / m_subject.rateHz;
    const float level = m_rowLevels[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row)];
    return QString::fromStdString(OverviewReadingText(seconds, hz, level));
}

bool OverviewPane::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString text = ReadingAt(help->pos().x(), help->pos().y());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Handled even without a text, so that QWidget does not put up a tip of its own.
        return true;
    }
    return QWidget::event(e);
}

void OverviewPane::resizeEvent(QResizeEvent*)
{
    // The size decides the columns and rows of the Subject, so a resize that changes them computes
    // the pictures anew and does not stretch the old ones.
    Follow();
}
