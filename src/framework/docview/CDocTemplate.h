// A document template ties a resource number (menu, accelerators, icon, document
// string) to the run-time classes of a document, its frame and its view.
// CSingleDocTemplate keeps one of each: the first new or open command creates them,
// later ones reuse them.
#pragma once

#include <memory>

#include "base/CCmdTarget.h"
#include "base/CString.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CDocTemplate)

    // The fields of the document string, separated by line feeds.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    UINT GetResourceId() const { return m_nIDResource; }
    const CRuntimeClass* GetDocClass() const { return m_pDocClass; }
    const CRuntimeClass* GetFrameClass() const { return m_pFrameClass; }
    const CRuntimeClass* GetViewClass() const { return m_pViewClass; }
    // FALSE (and rString empty) when the field is empty or missing.
    BOOL GetDocString(CString& rString, DocStringIndex index) const;

    // nullptr path: a new document. nullptr result: it could not be created or opened
    // (the user has been told why).
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void CloseDocument(CDocument* pDocument) = 0;
    virtual void CloseAllDocuments() = 0;
    virtual CDocument* GetOnlyDocument() const = 0;
    // The document's title changed: its frames show it.
    virtual void OnDocumentTitleChanged(CDocument& document) = 0;

    // The document string's name, or the framework's name for an untitled document.
    void SetDefaultTitle(CDocument* pDocument) const;

protected:
    CDocument* CreateNewDocument();
    CFrameWnd* CreateNewFrame(CDocument* pDoc);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    DECLARE_DYNAMIC(CSingleDocTemplate)

    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void CloseDocument(CDocument* pDocument) override;
    void CloseAllDocuments() override;
    CDocument* GetOnlyDocument() const override { return m_pOnlyDoc.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }
    void OnDocumentTitleChanged(CDocument& document) override;

private:
    std::unique_ptr<CDocument> m_pOnlyDoc;
    std::unique_ptr<CFrameWnd> m_pFrame;
};
