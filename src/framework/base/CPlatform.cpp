/*
 * Answers each request as if there were no window system, so callers get a definite result instead
 * of an error. Dialogs and printing report failure or cancel, and settings get an in-memory store.
 */
#include "base/CPlatform.h"

#include <cstdio>

#include "docview/CFrameWndHost.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"

CPlatform::~CPlatform()
{
    // SetPlatform(nullptr) must take the application out of m_apps, or this loop would not end.
    while (!m_apps.empty())
        m_apps.back()->SetPlatform(nullptr);
}

int CPlatform::MessageBox(const CString& text)
{
    std::fprintf(stderr, "%s\n", text.GetString());
    return IDOK;
}

int CPlatform::RunModalDialog(CDialog&) { return -1; }

int CPlatform::RunFileDialog(CFileDialog&) { return IDCANCEL; }

BOOL CPlatform::PreparePrinting(CView&, CPrintInfo*) { return FALSE; }

void CPlatform::RunPrintJob(CView&, BOOL) {}

BOOL CPlatform::PrintSetup() { return FALSE; }

void CPlatform::PostQuitMessage(int) {}

std::unique_ptr<CFrameWndHost> CPlatform::CreateFrameHost(CFrameWnd&, UINT) { return nullptr; }

std::unique_ptr<CSettingsStore> CPlatform::OpenSettings(const CString&, const CString&)
{
    return std::make_unique<CMemorySettingsStore>();
}

void CPlatform::Trace([[maybe_unused]] const char* text)
{
#ifndef NDEBUG
    // fputs adds no line break; the text must bring its own.
    std::fputs(text, stderr);
#endif
}

std::optional<bool> CPlatform::GetIndicatorState(UINT) { return std::nullopt; }
