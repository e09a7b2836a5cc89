// The view's command map and the three settings commands.
// Placeholder until the dialogs land; the shell work replaces this file.
#include "res/resource.h"
#include "view/SonalyxView.h"

BEGIN_MESSAGE_MAP(CSonalyxView, CView)
    ON_COMMAND(ID_WAVE_LOAD, OnWaveLoad)
END_MESSAGE_MAP()

CSonalyxDoc* CSonalyxView::GetDocument() const { return nullptr; }
void CSonalyxView::OnCalcWindow() {}
void CSonalyxView::OnDrawRange() {}
void CSonalyxView::OnCalcFftPos() {}
