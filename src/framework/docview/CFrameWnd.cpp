/*
 * Builds a window around one view, keeps its title, bars and message pane current, and takes it
 * down again. LoadFrame must come first: it obtains the host from the platform and stores the
 * document and view class, which OnCreate and CreateView then read. Commands, titles and messages
 * work on the frame's own state, and the host is told only if there is one. DestroyWindow ends the
 * cycle, whether reached from OnClose, a refused creation or the destructor.
 */
#include "docview/CFrameWnd.h"

#include <algorithm>
#include <utility>

#include "base/AfxStrings.h"
#include "base/CPlatform.h"
#include "bars/CControlBar.h"
#include "docview/CSingleDocTemplate.h"
#include "docview/CDocument.h"
#include "bars/CStatusBar.h"
#include "docview/CView.h"
#include "docview/CWinApp.h"
#include "base/AfxRes.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_COMMAND(ID_VIEW_STATUS_BAR, OnViewStatusBar)
    ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolBar)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

// Left to member destruction, the view would go before the host that holds its peer; DestroyWindow
// takes them in the safe order.
CFrameWnd::~CFrameWnd() { DestroyWindow(); }

// An override that returns FALSE stops LoadFrame before a host is made.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CFrameWnd::LoadFrame(UINT nIDResource, CCreateContext* pContext)
{
    if (m_bCreated)
        return FALSE;
    m_strTitle = AfxExtractSubString(AfxLoadString(nIDResource), 0);

    CREATESTRUCT cs;
    cs.style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    cs.lpszName = m_strTitle;
    if (!PreCreateWindow(cs))
        return FALSE;

    m_pHost = AfxGetPlatform().CreateFrameHost(*this, nIDResource);
    // Kept in members because OnCreate passes no context on to CreateView.
    m_pDocument = pContext != nullptr ? pContext->m_pCurrentDoc : nullptr;
    m_pNewViewClass = pContext != nullptr ? pContext->m_pNewViewClass : nullptr;
    // Must be set before OnCreate: DestroyWindow does nothing while this is FALSE, so a refused
    // creation would keep its host.
    m_bCreated = TRUE;
    // The window exists from here on, as it does when WM_CREATE arrives.
    if (OnCreate(&cs) == -1) {
        DestroyWindow();
        return FALSE;
    }
    SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    OnUpdateFrameTitle();
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT)
{
    // A frame made without a view to create has only its bars.
    if (m_pNewViewClass == nullptr)
        return 0;
    return CreateView(nullptr) != nullptr ? 0 : -1;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext)
{
    // LoadFrame's context names the view; a later call may pass its own.
    const CRuntimeClass* viewClass = pContext != nullptr ? pContext->m_pNewViewClass : m_pNewViewClass;
    std::unique_ptr<CView> created = AfxCreateObject<CView>(viewClass);
    if (!created)
        return nullptr;
    // Replaces an earlier view only once the new one exists; a failed creation leaves the old one
    // in place.
    m_pView = std::move(created);
    CView* view = m_pView.get();
    // A context without a document falls back to the frame's, but one without a view class does
    // not fall back to the stored class.
    view->SetDocument(pContext != nullptr && pContext->m_pCurrentDoc != nullptr ? pContext->m_pCurrentDoc : m_pDocument);
    if (m_pHost)
        view->SetPeer(m_pHost->CreateViewPeer(*view));
    return view;
}

void CFrameWnd::DestroyWindow()
{
    if (!m_bCreated)
        return;
    // Cleared before the teardown, so a repeated or nested call returns at once.
    m_bCreated = FALSE;
    m_bVisible = FALSE;
    // The host owns the peer, so the view must let go of it before the host is destroyed.
    if (m_pView)
        m_pView->SetPeer(nullptr);
    m_pHost.reset();
    m_pView.reset();
    m_pDocument = nullptr;
    // Only the main window ends the message loop; closing another frame leaves the program
    // running.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
}

void CFrameWnd::OnClose()
{
    // CloseDocument destroys this frame, so no member may be touched after that call.
    CDocument* doc = m_pDocument;
    if (doc != nullptr && doc->GetDocTemplate() != nullptr)
        doc->GetDocTemplate()->CloseDocument(doc);  // destroys this frame
    else
        DestroyWindow();
}

void CFrameWnd::ShowWindow(int nCmdShow)
{
    m_bVisible = nCmdShow != SW_HIDE ? TRUE : FALSE;
    if (m_pHost)
        m_pHost->ShowWindow(nCmdShow);
}

void CFrameWnd::UpdateWindow()
{
    if (m_pHost)
        m_pHost->UpdateWindow();
}

BOOL CFrameWnd::IsWindowVisible() const { return m_pHost ? m_pHost->IsWindowVisible() : m_bVisible; }

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible)
{
    // A new or reopened document shows the view afresh; the view keeps its own data.
    if (m_pView)
        m_pView->InvalidateRect(nullptr, TRUE);
    OnUpdateFrameTitle();
    if (bMakeVisible && !IsWindowVisible())
        ShowWindow(SW_SHOW);
}

void CFrameWnd::OnUpdateFrameTitle()
{
    // Starts from m_strTitle, which stays unchanged, so repeated calls don't pile up titles:
    // document "Notes" in frame "Editor" gives "Notes - Editor" every time.
    CString text = m_strTitle;
    if (m_pDocument != nullptr && !m_pDocument->GetTitle().IsEmpty())
        text = m_pDocument->GetTitle().str() + " - " + m_strTitle.str();
    m_strWindowText = text;
    if (m_pHost)
        m_pHost->SetWindowText(text);
}

// ---- Commands ----

BOOL CFrameWnd::OnCmdMsg(UINT nID)
{
    if (m_pView && m_pView->OnCmdMsg(nID))
        return TRUE;
    if (m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID))
        return TRUE;
    // Asking first lets a status-bar command without its bar go on to the application instead of
    // the frame's own handler.
    if (HasCommandHandler(nID))
        return CWnd::OnCmdMsg(nID);
    if (CWinApp* app = AfxGetApp())
        return app->OnCmdMsg(nID);
    return FALSE;
}

BOOL CFrameWnd::HasCommandHandler(UINT nID) const
{
    // The status-bar command works only on a bar that exists. The tool-bar command
    // stays enabled without its bar, as a menu item that changes nothing.
    if (nID == ID_VIEW_STATUS_BAR)
        return GetControlBar(nID) != nullptr ? TRUE : FALSE;
    if (nID == ID_VIEW_TOOLBAR)
        return TRUE;
    return CWnd::HasCommandHandler(nID);
}

BOOL CFrameWnd::IsCommandEnabled(UINT nID) const
{
    // Asks the same objects as OnCmdMsg, but runs no handler.
    if (m_pView && m_pView->HasCommandHandler(nID))
        return TRUE;
    if (m_pDocument != nullptr && m_pDocument->HasCommandHandler(nID))
        return TRUE;
    if (HasCommandHandler(nID))
        return TRUE;
    const CWinApp* app = AfxGetApp();
    return app != nullptr && app->HasCommandHandler(nID) ? TRUE : FALSE;
}

BOOL CFrameWnd::IsCommandChecked(UINT nID) const
{
    if (nID != ID_VIEW_STATUS_BAR && nID != ID_VIEW_TOOLBAR)
        return FALSE;
    // The command number doubles as the bar's control id, so a bar with another id is not found
    // here.
    const CControlBar* bar = GetControlBar(nID);
    return bar != nullptr && bar->IsVisible() ? TRUE : FALSE;
}

void CFrameWnd::OnViewStatusBar() { OnBarCheck(ID_VIEW_STATUS_BAR); }
void CFrameWnd::OnViewToolBar() { OnBarCheck(ID_VIEW_TOOLBAR); }

void CFrameWnd::OnBarCheck(UINT nID)
{
    if (CControlBar* bar = GetControlBar(nID))
        ShowControlBar(bar, !bar->IsVisible());
}

// ---- Control bars ----

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // The list doesn't own its bars, and GetControlBar dereferences each entry it passes, so a bar
    // must be removed before it is destroyed.
    if (pBar != nullptr && std::find(m_controlBars.begin(), m_controlBars.end(), pBar) == m_controlBars.end())
        m_controlBars.push_back(pBar);
    RecalcLayout();
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    std::erase(m_controlBars, pBar);
    RecalcLayout();
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    for (CControlBar* bar : m_controlBars)
        if (bar->GetDlgCtrlID() == nID)
            return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow)
{
    if (pBar == nullptr)
        return;
    // Set before the layout, so that the host arranges the bars by their new state.
    pBar->SetVisible(bShow);
    RecalcLayout();
}

void CFrameWnd::RecalcLayout()
{
    if (m_pHost)
        m_pHost->RecalcLayout();
}

// ---- Message pane ----

void CFrameWnd::SetMessageText(const CString& text)
{
    // The message pane is the first pane of the status bar.
    if (auto* bar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR)))
        bar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString text;
    // A notice takes precedence over the idle string; for nID 0 no branch applies and the empty
    // text clears the pane.
    if (nID == AFX_IDS_IDLEMESSAGE && !m_strIdleNotice.IsEmpty())
        text = m_strIdleNotice;
    else if (nID == AFX_IDS_IDLEMESSAGE)
        AfxLoadString(AFX_IDS_IDLEMESSAGE, text);
    else if (nID != 0)
        GetMessageString(nID, text);
    SetMessageText(text);
}

void CFrameWnd::SetIdleNotice(const CString& text)
{
    // Stored first, because the call below reads it back.
    m_strIdleNotice = text;
    SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    // A string "Saves the file\nSave" gives "Saves the file".
    rMessage = AfxExtractSubString(AfxLoadString(nID), 0);
}

// Without this the prompt of the last highlighted item would stay in the pane.
void CFrameWnd::OnExitMenuLoop() { SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE)); }
