#include "explore/ComparisonWindow.h"

#include <utility>

#include <QPainter>

#include "gdi/CDC.h"
#include "qt/paint/QtPainterSurface.h"
#include "view/SonalyxView.h"

namespace {

// The main view's header, settings and samples, lent for one paint: the buffers stay
// the main view's (not allocated here, so never freed here).
void BorrowSignal(CSpectrumComparisonView& to, const CSonalyxView& from)
{
    to.m_nFftPos = from.m_nFftPos;
    to.m_nWinType = from.m_nWinType;
    to.m_dFreqMax = from.m_dFreqMax;
    to.m_dDbMax = from.m_dDbMax;
    to.m_nChannels = from.m_nChannels;
    to.m_nSampleRate = from.m_nSampleRate;
    to.m_nBitsPerSample = from.m_nBitsPerSample;
    to.m_nDataBytes = from.m_nDataBytes;
    to.m_nRiffSize = from.m_nRiffSize;
    to.m_nBlockAlign = from.m_nBlockAlign;
    to.m_nBytesPerSample = from.m_nBytesPerSample;
    to.m_nByteRate = from.m_nByteRate;
    to.m_nFrames = from.m_nFrames;
    to.m_dDuration = from.m_dDuration;
    to.m_pLeft = from.m_pLeft;
    to.m_pRight = from.m_pRight;
    to.m_bAllocated = FALSE;
    to.m_bLoaded = from.m_bLoaded;
}

} // namespace

ComparisonWindow::ComparisonWindow(std::function<CSonalyxView*()> source, QWidget* parent)
    : QWidget(parent, Qt::Window), m_source(std::move(source))
{
    setWindowTitle(QStringLiteral("窓関数の比較"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kWidth, kHeight);
}

void ComparisonWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const CSonalyxView* view = m_source ? m_source() : nullptr;
    if (view == nullptr)
        return;
    BorrowSignal(m_comparison, *view);
    QtPainterSurface surface(painter);
    CDC dc(&surface);
    m_comparison.OnDraw(&dc);
}
