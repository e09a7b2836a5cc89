// A frame window: a titled top-level window holding one view and its control bars.
// It routes commands view → document → frame → application and tells which
// commands are enabled: those that some object on that route handles.
#pragma once

#include <memory>
#include <vector>

#include "docview/CFrameWndHost.h"
#include "docview/CREATESTRUCT.h"
#include "docview/CWnd.h"

class CControlBar;
class CDocument;
class CView;

// What the document template hands to a new frame: the view to create and its document.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
};

class CFrameWnd : public CWnd {
public:
    DECLARE_DYNCREATE(CFrameWnd)

    CFrameWnd();
    ~CFrameWnd() override;
    CFrameWnd(const CFrameWnd&) = delete;
    CFrameWnd& operator=(const CFrameWnd&) = delete;

    // Creates the window from resource nIDResource (menu, accelerators, icon, and the
    // title from its document string), then the view through OnCreate.
    virtual BOOL LoadFrame(UINT nIDResource, CCreateContext* pContext = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // 0, or -1 to refuse the window. The base creates the view named by the context.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // The close box and the exit command: closes the document, which destroys the frame.
    virtual void OnClose();
    void DestroyWindow();

    void ShowWindow(int nCmdShow);
    void UpdateWindow();
    BOOL IsWindowVisible() const;
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    // "<document title> - <frame title>", or the frame title alone without a document.
    void OnUpdateFrameTitle();
    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetWindowText() const { return m_strWindowText; }

    CView* GetActiveView() const { return m_pView.get(); }
    CDocument* GetActiveDocument() const { return m_pDocument; }

    // ---- Commands ----
    BOOL OnCmdMsg(UINT nID) override;
    BOOL IsCommandEnabled(UINT nID) const;
    // Whether the command's menu item carries a mark (the status-bar item while the bar shows).
    BOOL IsCommandChecked(UINT nID) const;
    BOOL HasCommandHandler(UINT nID) const override;

    // ---- Control bars ----
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    CControlBar* GetControlBar(UINT nID) const;
    void ShowControlBar(CControlBar* pBar, BOOL bShow);
    void RecalcLayout();

    // ---- Message pane of the status bar ----
    void SetMessageText(const CString& text);
    // The long prompt of command nID; the idle text for AFX_IDS_IDLEMESSAGE; empty for 0.
    void SetMessageText(UINT nID);
    // A notice shown now and wherever the idle text would come back (after a menu's
    // prompts), until another notice or an empty one brings the idle text back.
    void SetIdleNotice(const CString& text);
    const CString& GetIdleNotice() const { return m_strIdleNotice; }
    // The part of string nID before its line feed; empty when there is no such string.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // A menu item was highlighted (0: a pop-up or a separator) / the menu closed.
    void OnMenuSelect(UINT nID) { SetMessageText(nID); }
    void OnExitMenuLoop();

    // The frame's window, made by the platform; nullptr without a window system
    // (everything works, nothing is shown).
    CFrameWndHost* GetHost() const { return m_pHost.get(); }

    void OnViewStatusBar();
    void OnViewToolBar();

protected:
    virtual CView* CreateView(CCreateContext* pContext);

    DECLARE_MESSAGE_MAP()

private:
    void OnBarCheck(UINT nID);

    std::unique_ptr<CFrameWndHost> m_pHost;
    CString m_strIdleNotice;
    std::unique_ptr<CView> m_pView;
    CDocument* m_pDocument = nullptr;
    const CRuntimeClass* m_pNewViewClass = nullptr;
    std::vector<CControlBar*> m_controlBars;
    CString m_strTitle;
    CString m_strWindowText;
    BOOL m_bCreated = FALSE;
    BOOL m_bVisible = FALSE;
};
