// A view: draws a document into a device context and takes part in printing.
// A plain object; a window system may attach a peer to it (see CWnd), and the
// platform runs its print jobs (base/CPlatform.h).
#pragma once

#include "docview/CWnd.h"

class CDC;
class CDocument;
class CPrintInfo;

class CView : public CWnd {
public:
    DECLARE_DYNAMIC(CView)

    ~CView() override = default;

    virtual void OnDraw(CDC* pDC) = 0;

    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    // Paints one page; the default draws it through OnDraw.
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);

    // Handlers of the print and print-preview commands.
    void OnFilePrint();
    void OnFilePrintPreview();

    void SetDocument(CDocument* doc) { m_pDocument = doc; }

protected:
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    CDocument* m_pDocument = nullptr;
};
