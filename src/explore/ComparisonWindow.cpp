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
    // What a load writes, by the view's own list, so that a new field is never left out.
    CSonalyxView::ForEachLoadedMember([&](const char*, auto member, auto) { to.*member = from.*member; });
    // The analysed channel (a mix or a channel beyond two included) stands in for the left.
    to.m_pLeft = const_cast<double*>(from.AnalysedSignal());
    to.m_pRight = from.m_pRight;
    to.m_sDecodedFormat = from.m_sDecodedFormat;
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
