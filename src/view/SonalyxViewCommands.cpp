// The view's command map and the three settings commands. Each opens its dialog on
// copies of the settings; only OK writes them back and repaints. The position is
// shown while the thumb moves and put back on Cancel.
#include "view/SonalyxDoc.h"
#include "dialog/CDialogSite.h"
#include "dialogs/DlgFftPos.h"
#include "dialogs/DlgRng.h"
#include "dialogs/DlgWinSel.h"
#include "res/resource.h"
#include "view/SonalyxView.h"

BEGIN_MESSAGE_MAP(CSonalyxView, CView)
    ON_COMMAND(ID_WAVE_LOAD, OnWaveLoad)
    ON_COMMAND(ID_CALC_WINDOW, OnCalcWindow)
    ON_COMMAND(ID_DRAW_RANGE, OnDrawRange)
    ON_COMMAND(ID_CALC_FFTPOS, OnCalcFftPos)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CSonalyxDoc* CSonalyxView::GetDocument() const { return dynamic_cast<CSonalyxDoc*>(m_pDocument); }

void CSonalyxView::OnCalcWindow()
{
    CDlgWinSel dlg;
    dlg.m_nWinSel = m_nWinType;
    if (dlg.DoModal() == IDOK) {
        m_nWinType = dlg.m_nWinSel;
        Changed();
    }
}

void CSonalyxView::OnDrawRange()
{
    CDlgRng dlg;
    dlg.m_dSpecMax = m_dDbMax;
    dlg.m_dFreqAxisMax = m_dFreqMax;
    if (dlg.DoModal() == IDOK) {
        m_dDbMax = dlg.m_dSpecMax;
        m_dFreqMax = dlg.m_dFreqAxisMax;
        Changed();
    }
}

void CSonalyxView::OnCalcFftPos()
{
    CDlgFftPos dlg;
    dlg.m_nPos = m_nFftPos;
    // The view follows the thumb while it moves; Cancel puts the old position back.
    const std::int32_t nOldPos = m_nFftPos;
    // A frame set to the sample in the overview: OK puts it on the percent, Cancel back.
    const std::optional<std::int64_t> oldAtSample = m_longAnalysis.atSample;
    dlg.SetChangeHandler([this, &dlg](int nID) {
        if (nID == IDC_SLIDER_FFTPOS && dlg.GetSite() != nullptr)
            SetFftPos(dlg.GetSite()->GetSliderPos(nID));
    });
    if (dlg.DoModal() == IDOK) {
        m_nFftPos = dlg.m_nPos;
        if (!m_longAnalysis.IsAverage())
            m_longAnalysis.atSample.reset();
        Changed();
    } else if (m_nFftPos != nOldPos || m_longAnalysis.atSample != oldAtSample) {
        m_nFftPos = nOldPos;
        m_longAnalysis.atSample = oldAtSample;
        Changed();
    }
}
