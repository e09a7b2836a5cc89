// The tests' one stand-in for the window system. It records message boxes, traces and
// quit requests, answers the file dialog, modal dialogs and lock-key states as a test
// says, and hands everything else (frames, printing, settings) to `real`, a window
// system's platform, when given one; otherwise it does what a program without one does.
// Give it to an application: app.SetPlatform(&platform).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/CPlatform.h"

namespace test {

class FakePlatform : public CPlatform {
public:
    explicit FakePlatform(CPlatform* real = nullptr) : m_pReal(real) {}

    // The file dialog: sets the path and answers; unset, every dialog is cancelled.
    std::function<int(CFileDialog&)> fileDialog;
    // Modal dialogs: unset, the real platform's (or -1 without one).
    std::function<int(CDialog&)> modalDialog;
    // Lock-key states by indicator number; an absent one is unknown.
    std::map<UINT, std::optional<bool>> indicatorStates;

    std::vector<std::string> messages;
    std::string trace;
    std::vector<int> quitCodes;

    int MessageBox(const CString& text) override;
    int RunModalDialog(CDialog& dlg) override;
    int RunFileDialog(CFileDialog& dlg) override;
    BOOL PreparePrinting(CView& view, CPrintInfo* pInfo) override;
    void RunPrintJob(CView& view, BOOL bPreview) override;
    BOOL PrintSetup() override;
    void PostQuitMessage(int nExitCode) override;
    std::unique_ptr<CFrameWndHost> CreateFrameHost(CFrameWnd& frame, UINT nIDResource) override;
    std::unique_ptr<CSettingsStore> OpenSettings(const CString& organization, const CString& application) override;
    void Trace(const char* text) override { trace += text; }
    std::optional<bool> GetIndicatorState(UINT nIndicatorID) override;

private:
    CPlatform& Real() { return m_pReal != nullptr ? *m_pReal : m_headless; }

    CPlatform* m_pReal;
    CPlatform m_headless;
};

} // namespace test
