// A single-document template ties a resource number (menu, accelerators, icon,
// document string) to the run-time classes of a document, its frame and its view,
// and keeps one of each: the first new or open command creates them, later ones
// reuse them.
#pragma once

#include <memory>

#include "base/CCmdTarget.h"
#include "base/CString.h"

class CDocument;
class CFrameWnd;

class CSingleDocTemplate : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CSingleDocTemplate)

    // The fields of the document string, separated by line feeds.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    // FALSE (and rString empty) when the field is empty or missing.
    BOOL GetDocString(CString& rString, DocStringIndex index) const;

    // nullptr path: a new document. nullptr result: it could not be created or opened
    // (the user has been told why).
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE);
    void CloseDocument(CDocument* pDocument);
    // The frame goes first: its view points at the document.
    void CloseAllDocuments();
    CDocument* GetOnlyDocument() const { return m_pOnlyDoc.get(); }
    // The document's title changed: its frame shows it.
    void OnDocumentTitleChanged(CDocument& document);

    // The document string's name, or the framework's name for an untitled document.
    void SetDefaultTitle(CDocument* pDocument) const;

private:
    CDocument* CreateNewDocument();
    CFrameWnd* CreateNewFrame(CDocument* pDoc);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    std::unique_ptr<CDocument> m_pOnlyDoc;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
