/*
 * Implements the overrides by three routes: a callback the test has set, a record kept in a public
 * member, or a plain forward through Real(). Quit requests take two of them, being both recorded
 * and passed on. A message box is answered at once and does not reach Real().
 */
#include "support/FakePlatform.h"

#include "docview/CFrameWndHost.h"
#include "docview/CSettingsStore.h"

namespace test {

int FakePlatform::MessageBox(const CString& text)
{
    messages.push_back(text.str());
    return IDOK;
}

int FakePlatform::RunModalDialog(CDialog& dlg) { return modalDialog ? modalDialog(dlg) : Real().RunModalDialog(dlg); }

int FakePlatform::RunFileDialog(CFileDialog& dlg) { return fileDialog ? fileDialog(dlg) : IDCANCEL; }

BOOL FakePlatform::PreparePrinting(CView& view, CPrintInfo* pInfo) { return Real().PreparePrinting(view, pInfo); }

void FakePlatform::RunPrintJob(CView& view, BOOL bPreview) { Real().RunPrintJob(view, bPreview); }

BOOL FakePlatform::PrintSetup() { return Real().PrintSetup(); }

void FakePlatform::PostQuitMessage(int nExitCode)
{
    // Recorded before the forward, so quitCodes already holds the code when Real() acts on it.
    quitCodes.push_back(nExitCode);
    Real().PostQuitMessage(nExitCode);
}

std::unique_ptr<CFrameWndHost> FakePlatform::CreateFrameHost(CFrameWnd& frame, UINT nIDResource)
{
    return Real().CreateFrameHost(frame, nIDResource);
}

std::unique_ptr<CSettingsStore> FakePlatform::OpenSettings(const CString& organization, const CString& application)
{
    return Real().OpenSettings(organization, application);
}

std::optional<bool> FakePlatform::GetIndicatorState(UINT nIndicatorID)
{
    // find leaves the test's map unchanged, where operator[] would insert an entry.
    const auto it = indicatorStates.find(nIndicatorID);
    return it != indicatorStates.end() ? it->second : std::nullopt;
}

} // namespace test
