/*
 * Creates the single document and its frame on the first open, reuses both afterwards and closes
 * them together. OpenDocumentFile builds the pair, lets the document start anew or load, and then
 * updates the frame; title changes travel from the document through this template to the frame.
 * The template owns both objects, and the frame must go before the document it points to.
 */
#include "docview/CSingleDocTemplate.h"

#include "base/AfxRes.h"
#include "base/AfxStrings.h"
#include "docview/CDocument.h"
#include "docview/CFrameWnd.h"
#include "docview/CWinApp.h"

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CCmdTarget)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

BOOL CSingleDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString = AfxExtractSubString(AfxLoadString(m_nIDResource), static_cast<int>(index));
    return rString.IsEmpty() ? FALSE : TRUE;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) const
{
    CString name;
    if (!GetDocString(name, docName))
        name = AfxLoadString(AFX_IDS_UNTITLED);
    pDocument->SetTitle(name);
}

CDocument* CSingleDocTemplate::CreateNewDocument()
{
    std::unique_ptr<CDocument> doc = AfxCreateObject<CDocument>(m_pDocClass);
    if (doc)
        doc->SetDocTemplate(this);
    return doc.release();
}

CFrameWnd* CSingleDocTemplate::CreateNewFrame(CDocument* pDoc)
{
    std::unique_ptr<CFrameWnd> frame = AfxCreateObject<CFrameWnd>(m_pFrameClass);
    CCreateContext context{m_pViewClass, pDoc};
    // On failure the unique_ptr deletes the half-made frame; on success the caller takes
    // ownership.
    if (!frame || !frame->LoadFrame(m_nIDResource, &context))
        return nullptr;
    return frame.release();
}

CSingleDocTemplate::~CSingleDocTemplate() { CloseAllDocuments(); }

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    const bool bCreated = !m_pOnlyDoc;
    if (bCreated) {
        std::unique_ptr<CDocument> doc(CreateNewDocument());
        if (!doc)
            return nullptr;
        std::unique_ptr<CFrameWnd> frame(CreateNewFrame(doc.get()));
        if (!frame)
            return nullptr;
        // Both are stored only once both exist, so a failed creation leaves the template empty and
        // the next call tries again.
        m_pOnlyDoc = std::move(doc);
        m_pFrame = std::move(frame);
    }
    CDocument* doc = m_pOnlyDoc.get();

    BOOL bOk;
    if (lpszPathName == nullptr) {
        // The members are already set here, so the title change reaches the frame.
        SetDefaultTitle(doc);
        bOk = doc->OnNewDocument();
    } else {
        // A failed open leaves a document that already existed as it was.
        bOk = doc->OnOpenDocument(lpszPathName);
        if (bOk)
            doc->SetPathName(lpszPathName);
    }
    if (!bOk) {
        // Only a pair made by this call is discarded; an existing document and its frame stay
        // open.
        if (bCreated)
            CloseAllDocuments();
        return nullptr;
    }

    CWinApp* app = AfxGetApp();
    // Registered only after success: closing the frame of a failed first open then does not count
    // as closing the main window and posts no quit message. A main window that is already set is
    // kept.
    if (bCreated && app != nullptr && app->m_pMainWnd == nullptr)
        app->m_pMainWnd = m_pFrame.get();
    m_pFrame->InitialUpdateFrame(doc, bMakeVisible);
    return doc;
}

void CSingleDocTemplate::CloseDocument(CDocument* pDocument)
{
    // A null pointer or a document that is not this template's own is ignored.
    if (pDocument != nullptr && pDocument == m_pOnlyDoc.get())
        CloseAllDocuments();
}

void CSingleDocTemplate::CloseAllDocuments()
{
    // The frame and its view hold plain pointers to the document, so they are destroyed first.
    // With nothing open, the call has no effect.
    if (m_pFrame) {
        m_pFrame->DestroyWindow();
        m_pFrame.reset();
    }
    m_pOnlyDoc.reset();
}

void CSingleDocTemplate::OnDocumentTitleChanged(CDocument& document)
{
    // Titles set while the pair is still being built are ignored here, as m_pFrame is not yet set;
    // InitialUpdateFrame refreshes the caption later.
    if (m_pFrame && &document == m_pOnlyDoc.get())
        m_pFrame->OnUpdateFrameTitle();
}
